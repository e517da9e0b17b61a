/*
 * Finds genres, and logos when a full lookup is given, for the stream addresses of the personal
 * stations, and caches them in the preferences. The constructor loads the stored entries and, when
 * only a genre lookup is given, wraps it into a full lookup. refresh runs discover as one
 * background task, or waits for the one already running. discover keeps asking for the first
 * station that needsLookup accepts, recording each attempt first. store prunes the cache to the
 * present stations, writes it, then calls found_.
 */
#include "playback/StationInfoDiscovery.h"

#include <QSet>

#include <algorithm>

namespace orvanta {

namespace {

// A genre-only lookup as a genre entry: dated when the answer came, no logo,
// and marked as not having looked for one.
Task<Outcome<StationGenreEntry>> genreEntryFromLookup(StationInfoDiscovery::GenreLookup genreLookup,
                                                      Clock* clock, WebUrl address,
                                                      CancelToken token) {
    // A failed genre lookup is passed on unchanged, so discover stores nothing for it.
    const Outcome<std::optional<QString>> genre = co_await genreLookup(address, token);
    if (!genre.ok())
        co_return genre.propagate<StationGenreEntry>();
    StationGenreEntry entry;
    entry.genre = *genre;
    entry.checkedAt = clock->wallNow();
    co_return entry;
}

}  // namespace

StationInfoDiscovery::StationInfoDiscovery(Clock& clock, PreferenceStore& preferences,
                                           const QList<PersonalStation>& stations, Lookup lookup,
                                           GenreLookup genreLookup, std::function<void()> found)
    : clock_(clock),
      preferences_(preferences),
      stations_(stations),
      lookup_(std::move(lookup)),
      discoversLogos_(static_cast<bool>(lookup_)),
      found_(std::move(found)),
      entries_(readStationGenres(preferences)) {
    if (!lookup_ && genreLookup) {
        // The clock goes in as a pointer to the referenced Clock, because a lambda held in a
        // std::function needs a copyable capture.
        lookup_ = [genreLookup = std::move(genreLookup), clock = &clock_](WebUrl address,
                                                                          CancelToken token) {
            return genreEntryFromLookup(genreLookup, clock, std::move(address), std::move(token));
        };
    }
}

StationInfoDiscovery::~StationInfoDiscovery() {
    lifetime_.end();
    task_.cancelAndClear();
}

const StationGenreEntry* StationInfoDiscovery::entry(const WebUrl& address) const {
    const auto found = entries_.constFind(address.text());
    // Null when nothing is stored under the address text; the pointer refers into entries_, which
    // store changes.
    return found == entries_.constEnd() ? nullptr : &*found;
}

Task<Done> StationInfoDiscovery::refresh() {
    co_await tieTo(lifetime_);
    // With neither kind of lookup, refresh finishes at once.
    if (!lookup_)
        co_return Done{};
    if (task_.isRunning()) {
        // The handle is copied before waiting, because the caller that started the run may reset
        // task_ when it finishes.
        const Task<Done> running = task_.task;
        co_await running;
        co_return Done{};
    }
    task_.restart([this](CancelToken token) { return discover(std::move(token)); });
    const Task<Done> running = task_.task;
    if (running.isValid())
        co_await running;
    // A finished task is dropped so the next refresh starts a new discovery.
    if (task_.exists() && !task_.isRunning())
        task_ = {};
    co_return Done{};
}

Task<Done> StationInfoDiscovery::discover(CancelToken token) {
    co_await tieTo(lifetime_);
    // stations_ is searched from the start on each pass, because it refers to the owner's list,
    // which may change while a lookup is awaited.
    while (!token.isCancelled()) {
        const auto next =
            std::find_if(stations_.cbegin(), stations_.cend(),
                         [this](const PersonalStation& station) { return needsLookup(station); });
        if (next == stations_.cend())
            break;
        // Copied because the iterator may no longer be valid once the list changes during the
        // await.
        const WebUrl address = next->url;
        // Recorded before asking, so a station whose lookup fails waits out
        // the spacing while the others go on.
        attempts_.insert(address.text(), clock_.wallNow());
        const Outcome<StationGenreEntry> found = co_await lookup_(address, token);
        if (token.isCancelled() || found.cancelled())
            break;
        // Failures are not stored; the recorded attempt keeps that station from being asked again
        // until the spacing has passed.
        if (found.ok())
            store(address.text(), *found);
    }
    co_return Done{};
}

bool StationInfoDiscovery::needsLookup(const PersonalStation& station) const {
    const QString key = station.url.text();
    const QDateTime now = clock_.wallNow();
    const auto stored = entries_.constFind(key);
    // A fresh entry is enough unless logos are discovered, in which case it must also have checked
    // for a logo.
    if (stored != entries_.constEnd() && isFresh(*stored, now) &&
        (!discoversLogos_ || stored->checkedLogo == true)) {
        return false;
    }
    const auto attempt = attempts_.constFind(key);
    const qint64 spacingMs = static_cast<qint64>(lookupSpacingSeconds * 1000.0);
    // Spacing is 900 s, which is 900000 ms. With an attempt made at t=0, a check at t=600 s gives
    // 600000 and is refused; a check at t=900 s gives 900000 and looks up again. Within a single
    // discover run, a station just tried is therefore passed over, so the loop ends after each
    // station is tried once.
    return attempt == attempts_.constEnd() || attempt->msecsTo(now) >= spacingMs;
}

void StationInfoDiscovery::store(const QString& address, const StationGenreEntry& entry) {
    entries_.insert(address, entry);
    // Entries of streams no personal station plays any more are dropped, so
    // the stored cache does not grow with every address ever listened to.
    QSet<QString> addresses;
    for (const PersonalStation& station : stations_)
        addresses.insert(station.url.text());
    // Applies to the new entry too, if its station was removed during the lookup.
    entries_.removeIf([&](const auto& kept) { return !addresses.contains(kept.key()); });
    writeStationGenres(preferences_, entries_);
    if (found_)
        found_();
}

}  // namespace orvanta
