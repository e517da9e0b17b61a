#pragma once

#include "artwork/ArtworkLookupCache.h"
#include "artwork/CatalogResult.h"
#include "artwork/DeezerTrack.h"
#include "nowplaying/RadioTrack.h"
#include "platform/Cancellation.h"
#include "platform/Clock.h"
#include "platform/HttpFetch.h"
#include "platform/Lifetime.h"
#include "platform/Outcome.h"
#include "platform/Task.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace orvanta {

class LoungePlaylistArtwork;
class MusicBrainzArtwork;

// The cover (and catalog page) of the track on air when its source gave
// none: the iTunes Search API and the Deezer API at the same time (the first
// checked image wins), then the lounge station's playlist, then MusicBrainz
// with the Cover Art Archive. Each catalog is paced across all lookups
// (3.2 s for iTunes, 0.8 s for Deezer). Answers are remembered for 7 days
// (also in a file), misses for 15 minutes (1 minute when a request failed).
// Used on the thread that made it.
class TrackArtworkSearch {
public:
    using Track = std::optional<RadioTrack>;
    using Answer = Outcome<Track>;
    // Checks that an address serves a usable image.
    using ImageValidator = std::function<Task<Outcome<Done>>(QUrl, CancelToken)>;
    using AppleSearch =
        std::function<Task<Outcome<QList<CatalogMatching::Result>>>(QString, CancelToken)>;
    using TrackSearch = std::function<Task<Answer>(RadioTrack, CancelToken)>;

    static constexpr double appleSpacing = 3.2;
    static constexpr double deezerSpacing = 0.8;
    static constexpr double requestTimeout = 7.0;
    static constexpr double resourceTimeout = 10.0;
    static constexpr qint64 maximumBodyBytes = 1'048'576;
    static constexpr double answerSeconds = 604'800;
    static constexpr double missSeconds = 900;
    static constexpr double failedMissSeconds = 60;
    static constexpr int cacheCapacity = 200;
    // Longest artist and title searched; longer texts are not song names.
    static constexpr qsizetype longestArtist = 160;
    static constexpr qsizetype longestTitle = 200;

    struct Services {
        HttpFetch fetch;
        ImageValidator validateImage;
        QUrl itunesOrigin;
        QUrl deezerOrigin;
        // The fallbacks; either may be absent.
        MusicBrainzArtwork* musicBrainz = nullptr;
        LoungePlaylistArtwork* lounge = nullptr;
        // Where answers are kept; empty: in memory only.
        QString cacheFile;
        // Replacements of a catalog's whole search, for tests.
        AppleSearch appleSearch;
        TrackSearch deezerSearch;
        TrackSearch archiveSearch;
    };

    // Reads the cache file (a file that does not decode is kept aside as
    // "<name>.unreadable" and the search starts empty).
    TrackArtworkSearch(Services services, Clock& clock);
    ~TrackArtworkSearch();

    // The track with its cover, page and sometimes album; nothing when no
    // cover was found. A track with a cover comes back as it is. Never fails;
    // cancellation is its own outcome and records nothing.
    Task<Answer> artwork(RadioTrack track, std::optional<QUrl> stationStream,
                         CancelToken token = {});
    // Drops the remembered misses (not the file).
    void forgetMisses();

    const ArtworkLookupCache::Entries& cache() const { return cache_; }
    // How many requests each catalog has been sent.
    int appleRequests() const { return appleRequests_; }
    int deezerRequests() const { return deezerRequests_; }

private:
    struct ChildOutcome {
        Track track;
        bool failed = false;
    };
    enum class Catalog { apple, deezer };

    Task<Answer> lookup(RadioTrack track, QString key, bool unedited, CancelToken token);
    Task<Outcome<ChildOutcome>> child(RadioTrack track, Catalog catalog, bool unedited,
                                      CancelToken token);
    Task<Answer> appleFlow(RadioTrack track, CancelToken token);
    Task<Answer> deezerFlow(RadioTrack track, CancelToken token);
    Task<Answer> uneditedFlow(RadioTrack track, Catalog catalog, CancelToken token);
    Task<Outcome<QList<CatalogMatching::Result>>> searchApple(QString term, CancelToken token);
    Task<Outcome<QList<DeezerTrack>>> searchDeezer(QString term, CancelToken token);
    Task<Outcome<QByteArray>> deezerGet(QUrl url, CancelToken token);
    Task<Outcome<Done>> waitForTurn(double& nextRequest, CancelToken token);
    Task<Outcome<QList<CatalogMatching::Result>>> search(Catalog catalog, QString term,
                                                         CancelToken token);

    void record(const QString& key, const Track& answer, bool anyFailed);
    void readFile();
    void writeFile();

    Services services_;
    Clock& clock_;
    ArtworkLookupCache::Entries cache_;
    double nextRequest_ = -1e300;
    double nextDeezerRequest_ = -1e300;
    int appleRequests_ = 0;
    int deezerRequests_ = 0;
    Lifetime lifetime_;
};

}  // namespace orvanta
