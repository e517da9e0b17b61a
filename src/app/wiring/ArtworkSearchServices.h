#pragma once

#include "artwork/LoungePlaylistArtwork.h"
#include "artwork/MusicBrainzArtwork.h"
#include "artwork/TrackArtworkSearch.h"
#include "nowplaying/TavrMetadata.h"
#include "platform/Clock.h"
#include "platform/HttpSession.h"
#include "playback/PlaybackCoordinator.h"

#include <QString>

#include <memory>

namespace orvanta {

class ArtworkLoader;

// The outside sources of now-playing data and covers, each with its own
// HTTP session and time-outs, over the deployment's hosts: the radio group's
// feed, the lounge playlist, MusicBrainz with the Cover Art Archive and the
// shared track artwork search (its images checked by `loader`).
struct ArtworkSearchServices {
    // `clock` paces the services and dates the cache; `networkClock` runs
    // the sessions' time-outs.
    ArtworkSearchServices(Clock& clock, ArtworkLoader& loader, QString cacheFile,
                          Clock& networkClock = Clock::system());

    HttpSession catalogSession;
    HttpSession musicBrainzSession;
    HttpSession loungeSession;
    HttpSession feedSession;
    TavrMetadata feed;
    MusicBrainzArtwork musicBrainz;
    LoungePlaylistArtwork lounge;
    TrackArtworkSearch search;
};

// The lookup cache file in the application's data folder.
QString artworkLookupFile();

// The coordinator's hooks over these services: the cover search, the
// outside now-playing ids and the reset of remembered misses.
void installArtworkHooks(PlaybackCoordinator::Options& options, ArtworkSearchServices& services);

}  // namespace orvanta
