#pragma once

#include "app/model/PictureStore.h"
#include "app/system/MediaSession.h"
#include "directory/DirectoryClient.h"
#include "platform/Cancellation.h"
#include "platform/Clock.h"
#include "platform/Outcome.h"
#include "platform/Task.h"
#include "playback/PhotoStore.h"
#include "playback/PlaybackCoordinator.h"
#include "playback/PlaybackEngine.h"
#include "playback/StationServing.h"
#include "stations/WebUrl.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <vector>

namespace orvanta {

// What the application model is built over. The program passes the system's
// services (SystemServices.h); tests pass stand-ins. The model owns all of it.
struct RadioServices {
    // A picture file's bytes as the JPEG the photo store keeps.
    using PhotoPreparation = std::function<Task<Outcome<QByteArray>>(QByteArray, CancelToken)>;
    // Whether an address answers as a stream, giving the stream that plays
    // for it (the address itself, or the stream of the playlist it links
    // to); a failure's message is what the listener reads.
    using StreamCheck = std::function<Task<Outcome<WebUrl>>(WebUrl, CancelToken)>;

    Clock* clock = &Clock::system();
    std::unique_ptr<PlaybackEngine> engine;
    std::unique_ptr<StationServing> catalog;
    std::unique_ptr<PhotoStore> photos;
    // Where pictures come from (the image loader in the program).
    PictureStore::ImageLoad loadImage;
    // Covers loaded ahead of their showing; optional.
    PlaybackCoordinator::ImagePrefetch imagePrefetch;
    // The network watch; empty: the system's.
    PlaybackCoordinator::NetworkWatchMaker makeNetworkWatch;
    // The coordinator's hooks: cover search, station info discovery, the
    // outside now-playing ids. Every one may be left empty.
    PlaybackCoordinator::Options coordinatorOptions;
    // The cloud station library; empty: none.
    PlaybackCoordinator::LibraryMaker makeLibrary;
    // What the station editor runs on a chosen photo and on an address
    // before saving it. Without a preparation no photo can be chosen;
    // without a check addresses are saved unchecked.
    PhotoPreparation preparePhoto;
    StreamCheck checkStream;
    // The public station directory the station panel searches; empty: the
    // panel has no search.
    std::shared_ptr<DirectoryClient> directory;
    // Asked when an existing station is edited, to show the stream its
    // address plays beneath it; optional (nothing is shown without it).
    StreamCheck lookUpStream;
    // Made only when the model binds system services; either may give null
    // (no desktop bus), and the model then runs without it.
    std::function<std::unique_ptr<MediaSession>()> makeMediaSession;
    std::function<std::unique_ptr<SleepWatch>()> makeSleepWatch;
    // Song notifications; made with the others, may give null.
    std::function<std::unique_ptr<SongNotifier>()> makeSongNotifier;
    // Where the recently played list is kept; empty: it is not kept.
    QString recentTracksFile;
    // What the services above use and must outlive them (the HTTP client,
    // the image loader); released after everything else.
    std::vector<std::shared_ptr<void>> backing;
};

}  // namespace orvanta
