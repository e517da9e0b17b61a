#pragma once

#include "app/model/PictureStore.h"
#include "app/system/MediaSession.h"
#include "platform/Clock.h"
#include "playback/PhotoStore.h"
#include "playback/PlaybackCoordinator.h"
#include "playback/PlaybackEngine.h"
#include "playback/StationServing.h"

#include <functional>
#include <memory>
#include <vector>

namespace orvanta {

// What the application model is built over. The program passes the system's
// services (SystemServices.h); tests pass stand-ins. The model owns all of it.
struct RadioServices {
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
    // The cloud station library; empty: none.
    PlaybackCoordinator::LibraryMaker makeLibrary;
    // Made only when the model binds system services; either may give null
    // (no desktop bus), and the model then runs without it.
    std::function<std::unique_ptr<MediaSession>()> makeMediaSession;
    std::function<std::unique_ptr<SleepWatch>()> makeSleepWatch;
    // What the services above use and must outlive them (the HTTP client,
    // the image loader); released after everything else.
    std::vector<std::shared_ptr<void>> backing;
};

}  // namespace orvanta
