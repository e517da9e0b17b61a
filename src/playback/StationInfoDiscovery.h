#pragma once

#include "platform/Cancellation.h"
#include "platform/Clock.h"
#include "platform/Lifetime.h"
#include "platform/Outcome.h"
#include "platform/PreferenceStore.h"
#include "platform/Task.h"
#include "playback/BackgroundTask.h"
#include "stations/PersonalStation.h"
#include "stations/StationGenreEntry.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace orvanta {

// Genres and logos of the personal stations' streams: looked up one station
// at a time in the background, remembered in the preferences, and asked for
// again only once an entry has gone stale.
class StationInfoDiscovery {
public:
    // Genre and logo of a stream.
    using Lookup = std::function<Task<Outcome<StationGenreEntry>>(WebUrl, CancelToken)>;
    // The genre a stream announces.
    using GenreLookup = std::function<Task<Outcome<std::optional<QString>>>(WebUrl, CancelToken)>;

    // Least time between two lookups of the same stream.
    static constexpr double lookupSpacingSeconds = 900.0;

    // Looks up with `lookup`, or else with `genreLookup` (entries without
    // logo); with neither nothing is discovered. `stations` is read before
    // each lookup, so it may change meanwhile; `found` runs after each new
    // entry has been stored.
    StationInfoDiscovery(Clock& clock, PreferenceStore& preferences,
                         const QList<PersonalStation>& stations, Lookup lookup,
                         GenreLookup genreLookup, std::function<void()> found);
    ~StationInfoDiscovery();

    StationInfoDiscovery(const StationInfoDiscovery&) = delete;
    StationInfoDiscovery& operator=(const StationInfoDiscovery&) = delete;

    // The entry stored for a stream address, if any.
    const StationGenreEntry* entry(const WebUrl& address) const;

    // Looks up every personal station that needs it. One discovery runs at a
    // time: a call while one runs waits for it.
    Task<Done> refresh();

private:
    Task<Done> discover(CancelToken token);
    bool needsLookup(const PersonalStation& station) const;
    void store(const QString& address, const StationGenreEntry& entry);

    Clock& clock_;
    PreferenceStore& preferences_;
    const QList<PersonalStation>& stations_;
    Lookup lookup_;
    const bool discoversLogos_;
    std::function<void()> found_;

    StationGenreEntries entries_;
    QMap<QString, QDateTime> attempts_;
    BackgroundTask<Done> task_;

    Lifetime lifetime_;
};

}  // namespace orvanta
