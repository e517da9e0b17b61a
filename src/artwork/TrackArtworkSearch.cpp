/*
 * Finds a cover for a playing track that arrived without one. artwork() screens the track, then
 * lookup() answers from cache_ or races one child search per catalog. Each child runs a
 * catalog-specific flow and validates the image it found. When both catalogs miss, lookup() asks
 * the archive search or MusicBrainz. artwork() then tries the lounge playlist for a lounge
 * station, and finally repeats lookup() with an edit-stripped title under its own key. Hits and
 * misses are cached with different lifetimes, a found answer rewrites the cache file read at
 * construction, and every coroutine ties itself to lifetime_ on entry.
 */
#include "artwork/TrackArtworkSearch.h"

#include "artwork/DeezerTrack.h"
#include "artwork/LoungePlaylist.h"
#include "artwork/LoungePlaylistArtwork.h"
#include "artwork/MatchingText.h"
#include "artwork/MusicBrainzArtwork.h"
#include "artwork/ResultPicking.h"
#include "platform/Folders.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <memory>
#include <vector>

namespace orvanta {

namespace {

using namespace Qt::Literals::StringLiterals;
using namespace CatalogMatching;
using Results = QList<CatalogMatching::Result>;

// The words that join performers; the first performer stands before them.
const QRegularExpression performerJoin(u"\\s+(?:&|та|and|vs\\.?|versus|feat\\.?|ft\\.?)\\s+"_s,
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::UseUnicodePropertiesOption);

// Maps each Deezer track, in order, to a catalog Result so Deezer hits go through the same picking
// code as Apple results; an empty list gives an empty list.
Results converted(const QList<DeezerTrack>& tracks) {
    Results results;
    for (const DeezerTrack& track : tracks)
        results.append(Result::fromDeezer(track));
    return results;
}

// Maps this class's own catalog choice onto the matching-library catalog; uneditedFlow passes
// whether its catalog is apple.
CatalogMatching::Catalog matchingCatalog(bool apple) {
    return apple ? CatalogMatching::Catalog::apple : CatalogMatching::Catalog::deezer;
}

}  // namespace

// The cache file is loaded before any lookup, so remembered answers already serve the first
// artwork() call.
TrackArtworkSearch::TrackArtworkSearch(Services services, Clock& clock)
    : services_(std::move(services)), clock_(clock) {
    readFile();
}

TrackArtworkSearch::~TrackArtworkSearch() {
    // Ends lifetime_, to which every coroutine of this class tied itself on entry, before the
    // members are destroyed.
    lifetime_.end();
}

void TrackArtworkSearch::forgetMisses() {
    // Removes only entries whose value has no track; found answers keep their expiry, and the
    // cache file is not rewritten.
    cache_.removeIf([](const auto& entry) { return !entry.value().track.has_value(); });
}

Task<TrackArtworkSearch::Answer> TrackArtworkSearch::artwork(RadioTrack track,
                                                             std::optional<QUrl> stationStream,
                                                             CancelToken token) {
    co_await tieTo(lifetime_);
    // A track that already carries an artwork address needs no search and comes back unchanged.
    if (track.artworkUrl)
        co_return Track(track);
    const std::optional<QString> artist = track.displayArtist();
    const std::optional<QString> title = track.displayTitle();
    // Missing texts, texts longer than longestArtist (160) or longestTitle (200), or an artist
    // that yields no keys give an empty Track, a miss rather than a failure, and nothing is
    // cached.
    if (!artist || !title || artist->size() > longestArtist || title->size() > longestTitle ||
        artistKeys(*artist).empty())
        co_return Track();
    const QString key = ArtworkLookupCache::key(track).value_or(QString());

    Task<Answer> looking = lookup(track, key, false, token);
    const Answer found = co_await looking;
    // Only a miss goes on to the fallbacks; a hit or a cancelled lookup is returned at once.
    if (!found || *found)
        co_return found;

    // The lounge playlist is tried only when the stream address is known, the lounge service is
    // set and the address is recognized as the lounge station.
    if (stationStream && !token.isCancelled() && services_.lounge &&
        LoungePlaylist::isLoungeStation(*stationStream)) {
        Task<QList<QUrl>> listing = services_.lounge->candidates(track, token);
        const QList<QUrl> candidates = co_await listing;
        for (const QUrl& candidate : candidates) {
            if (token.isCancelled())
                co_return Cancelled{};
            // Candidates are checked in the order given; the first one whose image validates
            // becomes the artwork, a failed check moves on to the next one, and cancellation ends
            // the search.
            Task<Outcome<Done>> checking = services_.validateImage(candidate, token);
            const Outcome<Done> checked = co_await checking;
            if (checked.cancelled() || token.isCancelled())
                co_return Cancelled{};
            if (checked.ok()) {
                RadioTrack answer = track;
                answer.artworkUrl = candidate;
                co_return Track(answer);
            }
        }
    }
    if (token.isCancelled())
        co_return Cancelled{};
    // When editStrippedTitle yields a title, a second lookup runs in unedited mode under a key
    // prefixed with "original|", so its result is cached apart from the miss already recorded
    // under the plain key.
    if (editStrippedTitle(*title)) {
        Task<Answer> original = lookup(track, u"original|"_s + key, true, token);
        co_return co_await original;
    }
    // Reached after a miss with no lounge cover and no strippable title.
    co_return Track();
}

// Answers from cache_ while an entry is live; otherwise it races both catalogs, falls back to the
// archive search, and records the outcome under key unless cancelled.
Task<TrackArtworkSearch::Answer> TrackArtworkSearch::lookup(RadioTrack track, QString key,
                                                            bool unedited, CancelToken token) {
    co_await tieTo(lifetime_);
    // An entry counts only until its expiry; a live cached miss returns an empty Track without any
    // search.
    if (auto cached = cache_.constFind(key);
        cached != cache_.constEnd() && cached->expires > clock_.wallNow()) {
        if (!cached->track)
            co_return Track();
        // A cached hit is rebuilt around the current track. The title always comes from the track.
        // The artist comes from the catalog only when the track's artist is truncated, and the
        // album only when the track has none. Artwork and store address always come from the
        // catalog.
        RadioTrack answer;
        answer.title = track.title;
        answer.artist = track.artistTruncation() ? cached->track->artist : track.artist;
        answer.album = track.album ? track.album : cached->track->album;
        answer.artworkUrl = cached->track->artworkUrl;
        answer.storeURL = cached->track->storeURL;
        co_return Track(answer);
    }

    // The two catalogs race; the first checked image wins and the other
    // search is stopped.
    CancelSource appleSource = CancelSource::linkedTo(token);
    // Both sources are linked to the caller's token, and each child gets its own source, so the
    // winner can stop just the loser's search.
    CancelSource deezerSource = CancelSource::linkedTo(token);
    // Shared with the completion callbacks; its front is the index of the child that finished
    // first.
    auto finished = std::make_shared<std::vector<int>>();
    Completion<Done> firstDone;
    Task<Outcome<ChildOutcome>> children[2] = {
        child(track, Catalog::apple, unedited, appleSource.token()),
        child(track, Catalog::deezer, unedited, deezerSource.token()),
    };
    // Both children report here whatever their outcome; index 0 is the Apple search and 1 the
    // Deezer search, as in the children array.
    for (int index : {0, 1}) {
        children[index].then(static_cast<QObject*>(nullptr),
                             [finished, firstDone, index](const Outcome<ChildOutcome>&) {
                                 finished->push_back(index);
                                 firstDone.complete(Done{});
                             });
    }
    // Resumes once either child has finished; the other may still be running.
    co_await firstDone.task();

    Track answer;
    bool anyFailed = false;
    const int first = finished->front();
    const Outcome<ChildOutcome> firstOutcome = children[first].result();
    // A first child with a checked cover wins and the other catalog is cancelled. For example, if
    // Deezer (index 1) finishes first with a cover, first is 1 and appleSource is cancelled.
    if (firstOutcome.ok() && firstOutcome->track) {
        answer = firstOutcome->track;
        (first == 0 ? deezerSource : appleSource).cancel();
    } else {
        // Otherwise the other child (index 1 - first) is awaited. anyFailed notes whether a search
        // or image check failed; a cancelled first child adds nothing, and the second child's
        // failure counts only when it brought no answer.
        if (firstOutcome.ok())
            anyFailed = firstOutcome->failed;
        const Outcome<ChildOutcome> second = co_await children[1 - first];
        if (second.ok()) {
            answer = second->track;
            anyFailed = anyFailed || (!answer && second->failed);
        }
    }

    // The fallback runs only in normal mode after both catalogs missed; archiveSearch, when set,
    // is used instead of MusicBrainz.
    if (!answer && !unedited && !token.isCancelled() &&
        (services_.archiveSearch || services_.musicBrainz)) {
        Task<Answer> archive = services_.archiveSearch
                                   ? services_.archiveSearch(track, token)
                                   : services_.musicBrainz->findArtwork(track, token);
        const Answer archived = co_await archive;
        if (archived.failed())
            anyFailed = true;
        // The archive's cover is accepted only if its image validates; a failing check sets
        // anyFailed, so the miss is kept 60 s instead of 900 s.
        if (archived.ok() && *archived && (*archived)->artworkUrl) {
            Task<Outcome<Done>> checking = services_.validateImage(*(*archived)->artworkUrl, token);
            const Outcome<Done> checked = co_await checking;
            if (checked.ok())
                answer = *archived;
            else if (checked.failed())
                anyFailed = true;
        }
    }
    // A cancelled lookup returns before record, so cancellation never caches a miss.
    if (token.isCancelled())
        co_return Cancelled{};
    record(key, answer, anyFailed);
    co_return answer;
}

// A cancelled flow or check stays Cancelled, and a failed search or failed check becomes failed
// with no track. A result without artwork becomes an empty outcome; only a validated cover comes
// back as a track.
Task<Outcome<TrackArtworkSearch::ChildOutcome>> TrackArtworkSearch::child(RadioTrack track,
                                                                          Catalog catalog,
                                                                          bool unedited,
                                                                          CancelToken token) {
    co_await tieTo(lifetime_);
    // Unedited mode uses uneditedFlow for either catalog. Otherwise Apple uses appleFlow, and
    // Deezer uses the deezerSearch replacement when set, else deezerFlow.
    Task<Answer> flow = unedited                    ? uneditedFlow(track, catalog, token)
                        : catalog == Catalog::apple ? appleFlow(track, token)
                        : services_.deezerSearch    ? services_.deezerSearch(track, token)
                                                    : deezerFlow(track, token);
    const Answer found = co_await flow;
    if (found.cancelled() || token.isCancelled())
        co_return Cancelled{};
    if (found.failed())
        co_return ChildOutcome{std::nullopt, true};
    if (!*found || !(*found)->artworkUrl)
        co_return ChildOutcome{};
    Task<Outcome<Done>> checking = services_.validateImage(*(*found)->artworkUrl, token);
    const Outcome<Done> checked = co_await checking;
    if (checked.cancelled() || token.isCancelled())
        co_return Cancelled{};
    if (checked.failed())
        co_return ChildOutcome{std::nullopt, true};
    co_return ChildOutcome{*found, false};
}

Task<TrackArtworkSearch::Answer> TrackArtworkSearch::appleFlow(RadioTrack track,
                                                               CancelToken token) {
    co_await tieTo(lifetime_);
    const QString title = track.displayTitle().value_or(QString());
    QString performers = track.displayArtist().value_or(QString());
    // Each joining word becomes "|", so section 0 is the first performer: "A feat. B & C" becomes
    // "A|B|C", and the first query is "A " followed by the title key.
    performers.replace(performerJoin, u"|"_s);
    const QString firstPerformer = performers.section(u'|', 0, 0);

    // The first query pairs the first performer with the title key; when nothing is picked, a
    // second query by title key alone follows.
    Task<Outcome<Results>> searching = searchApple(firstPerformer + u' ' + titleKey(title), token);
    const Outcome<Results> results = co_await searching;
    // A failed or cancelled search ends the flow with that outcome, carried over to the Track
    // answer type.
    if (!results)
        co_return results.propagate<Track>();
    if (Track picked = pickResult(*results, track, CatalogMatching::Catalog::apple))
        co_return picked;
    if (token.isCancelled())
        co_return Cancelled{};
    Task<Outcome<Results>> searchingTitle = searchApple(titleKey(title), token);
    const Outcome<Results> titleResults = co_await searchingTitle;
    if (!titleResults)
        co_return titleResults.propagate<Track>();
    co_return pickResult(*titleResults, track, CatalogMatching::Catalog::apple);
}

Task<TrackArtworkSearch::Answer> TrackArtworkSearch::deezerFlow(RadioTrack track,
                                                                CancelToken token) {
    co_await tieTo(lifetime_);
    const std::optional<QString> artist = track.displayArtist();
    const std::optional<QString> title = track.displayTitle();
    if (!artist || !title)
        co_return Track();
    // All performers go into the first query, joined by spaces, before the title key.
    const QStringList performers = splitArtists(*artist);
    const auto deezer = CatalogMatching::Catalog::deezer;

    Task<Outcome<QList<DeezerTrack>>> searching =
        searchDeezer(performers.join(u' ') + u' ' + titleKey(*title), token);
    const Outcome<QList<DeezerTrack>> tracks = co_await searching;
    if (!tracks)
        co_return tracks.propagate<Track>();
    if (Track picked = pickResult(converted(*tracks), track, deezer))
        co_return picked;

    // With one performer, a title-only search follows. Its results are picked directly only when
    // the track's artist is truncated; otherwise only a cross-script match of the artist is
    // accepted.
    if (performers.size() < 2) {
        Task<Outcome<Results>> searchingTitle = search(Catalog::deezer, titleKey(*title), token);
        const Outcome<Results> titleResults = co_await searchingTitle;
        if (!titleResults)
            co_return titleResults.propagate<Track>();
        if (track.artistTruncation())
            co_return pickResult(*titleResults, track, deezer);
        if (std::optional<Result> match = crossScriptMatch(*titleResults, track, deezer))
            co_return pickResult({*match}, track, deezer);
        co_return Track();
    }

    // A search lists one main performer per track, so the other performers
    // are only in the full track: fetch it for the entries of the song by
    // one of the performers.
    QList<KeySet> performerKeys;
    // One key set per performer; each result's main artist must equal one of these sets as a
    // whole.
    for (const QString& performer : performers)
        performerKeys.append(artistKeys(performer));
    QList<qint64> ids;
    for (const DeezerTrack& candidate : *tracks) {
        const QString candidateTitle = candidate.title.value_or(QString());
        const QString mainArtist =
            candidate.artist ? candidate.artist->name.value_or(QString()) : QString();
        // A result is kept only with an id and within five times the searched limits (1000 title,
        // 800 artist characters). Its title must match and be compatible with the searched one,
        // and its main artist's keys must equal one performer's keys.
        if (!candidate.id || candidateTitle.size() > longestTitle * 5 ||
            mainArtist.size() > longestArtist * 5 || !titleMatches(candidateTitle, *title) ||
            !titleCompatible(candidateTitle, *title) ||
            !performerKeys.contains(artistKeys(mainArtist)))
            continue;
        ids.append(*candidate.id);
        // At most three full tracks are fetched per lookup.
        if (ids.size() == 3)
            break;
    }
    for (qint64 id : ids) {
        QUrl address = services_.deezerOrigin;
        // The full track is read from the Deezer origin at /track/<id>; for example id 42 gives
        // the path /track/42.
        address.setPath(u"/track/"_s + QString::number(id));
        Task<Outcome<QByteArray>> getting = deezerGet(address, token);
        const Outcome<QByteArray> body = co_await getting;
        // A failed fetch or an undecodable body ends the flow with a failure rather than trying
        // the next id.
        if (!body)
            co_return body.propagate<Track>();
        const QJsonDocument document = QJsonDocument::fromJson(*body);
        if (!document.isObject())
            co_return Failure::decoding(u"The Deezer track is not a JSON object."_s);
        const Outcome<DeezerTrack> full = DeezerTrack::fromJson(document.object());
        if (!full)
            co_return full.failure();
        // Each full track is picked on its own; the first one picked is the answer.
        if (Track picked = pickResult({Result::fromDeezer(*full)}, track, deezer))
            co_return picked;
    }
    co_return Track();
}

// Searches one catalog with the edit-stripped title, first alone and then with each performer in
// front, and returns the first result pickUnedited accepts.
Task<TrackArtworkSearch::Answer> TrackArtworkSearch::uneditedFlow(RadioTrack track, Catalog catalog,
                                                                  CancelToken token) {
    co_await tieTo(lifetime_);
    const std::optional<QString> title = track.displayTitle();
    const std::optional<QString> artist = track.displayArtist();
    const std::optional<QString> stripped = title ? editStrippedTitle(*title) : std::nullopt;
    if (!stripped || !artist)
        co_return Track();
    // The stripped title alone is always searched first; a performer term already listed is not
    // searched twice.
    QStringList terms{*stripped};
    for (const QString& performer : splitArtists(*artist)) {
        const QString term = performer + u' ' + *stripped;
        if (!terms.contains(term))
            terms.append(term);
    }
    for (const QString& term : terms) {
        if (token.isCancelled())
            co_return Cancelled{};
        Task<Outcome<Results>> searching = search(catalog, term, token);
        const Outcome<Results> results = co_await searching;
        if (!results)
            co_return results.propagate<Track>();
        if (Track picked =
                pickUnedited(*results, track, matchingCatalog(catalog == Catalog::apple)))
            co_return picked;
    }
    co_return Track();
}

// Runs one query on either catalog and returns the shared Result form; Deezer tracks are
// converted, and a Deezer failure is carried over as a Results failure.
Task<Outcome<Results>> TrackArtworkSearch::search(Catalog catalog, QString term,
                                                  CancelToken token) {
    co_await tieTo(lifetime_);
    if (catalog == Catalog::apple) {
        Task<Outcome<Results>> searching = searchApple(term, token);
        co_return co_await searching;
    }
    Task<Outcome<QList<DeezerTrack>>> searching = searchDeezer(term, token);
    const Outcome<QList<DeezerTrack>> tracks = co_await searching;
    if (!tracks)
        co_return tracks.propagate<Results>();
    co_return converted(*tracks);
}

void TrackArtworkSearch::record(const QString& key, const Track& answer, bool anyFailed) {
    const QDateTime now = clock_.wallNow();
    // When 200 entries are held, expired ones are dropped first; if it is still full, the whole
    // cache is emptied, so after this insert at most cacheCapacity entries remain.
    if (cache_.size() >= cacheCapacity) {
        cache_.removeIf([&now](const auto& entry) { return entry.value().expires <= now; });
        if (cache_.size() >= cacheCapacity)
            cache_.clear();
    }
    // An answer lives 604800 s (7 days) and a miss 900 s, or 60 s when a request failed; for
    // example, a failed miss expires at now plus 60000 ms.
    const double lifetime = answer ? answerSeconds : anyFailed ? failedMissSeconds : missSeconds;
    cache_.insert(key, ArtworkLookupCache::Cached{answer, now.addMSecs(qint64(lifetime * 1000))});
    // Only a found answer triggers a rewrite, and only when a file path is set; misses alone never
    // cause a write.
    if (answer && !services_.cacheFile.isEmpty())
        writeFile();
}

void TrackArtworkSearch::readFile() {
    const QString& path = services_.cacheFile;
    const QFileInfo info(path);
    // With no path, no file or a file over maximumFileBytes, the cache simply starts empty; the
    // same limit also bounds the read itself.
    if (path.isEmpty() || !info.exists() || info.size() > ArtworkLookupCache::maximumFileBytes)
        return;
    const Outcome<QByteArray> bytes =
        Folders::readWhole(path, ArtworkLookupCache::maximumFileBytes);
    if (!bytes)
        return;
    Outcome<ArtworkLookupCache::Entries> entries =
        ArtworkLookupCache::decodeFile(*bytes, clock_.wallNow());
    if (entries) {
        cache_ = std::move(entries).value();
        return;
    }
    // Kept aside for a look later; the next answer starts a new file.
    const QString aside = path + u".unreadable"_s;
    // Any earlier aside copy is removed first, because QFile::rename does not replace an existing
    // file.
    QFile::remove(aside);
    QFile::rename(path, aside);
}

// Rewrites the whole file atomically from cache_; a failed write is ignored and the memory cache
// stays as is.
void TrackArtworkSearch::writeFile() {
    (void)Folders::writeAtomically(services_.cacheFile,
                                   ArtworkLookupCache::encodeFile(cache_, clock_.wallNow()));
}

}  // namespace orvanta
