#pragma once

#include "cloud/LibraryCheckpoint.h"
#include "cloud/LibraryRecordStore.h"
#include "cloud/StationLibraryArchive.h"
#include "platform/Clock.h"
#include "platform/Lifetime.h"
#include "platform/PreferenceStore.h"
#include "playback/StationLibrarySync.h"
#include "stations/PersonalStation.h"

#include <QDateTime>
#include <QList>
#include <QObject>

#include <memory>
#include <optional>

namespace orvanta {

inline const QString lastCloudErrorCodePreferenceKey =
    QStringLiteral("personalStations.lastCloudErrorCode");
inline const QString lastCloudErrorMessagePreferenceKey =
    QStringLiteral("personalStations.lastCloudErrorMessage");
inline const QString firstLaunchSeedsPreferenceKey =
    QStringLiteral("personalStations.firstLaunchSeeds");
// Wall-clock time (ISO 8601, UTC) of the last pass that ended well.
inline const QString lastCloudSyncPreferenceKey = QStringLiteral("cloud.lastSync.v1");

// The personal-station list the library keeps in step: the coordinator in
// the program.
class StationListHost {
public:
    virtual ~StationListHost() = default;
    virtual QList<PersonalStation> personalStations() const = 0;
    // Replaces the local list with a merged one; never asks to sync back.
    virtual void applyLibraryStations(const QList<PersonalStation>& stations) = 0;
};

// Keeps the personal stations and their photos the same on all of the
// listener's computers through one record of a per-user store, merging three
// ways against a checkpoint of the last successful pass. Runs on the thread
// that made it; every pass is a coroutine tied to the library's life.
class CloudStationLibrary final : public QObject, public StationLibrarySync {
    Q_OBJECT

public:
    static constexpr int immediateConflictRetries = 4;
    static constexpr double defaultRetryDelay = 60.0;
    static constexpr double minimumRetryDelay = 10.0;
    static constexpr double pollInterval = 60.0;

    CloudStationLibrary(StationListHost& host, PreferenceStore& preferences, Clock& clock,
                        PhotoFileAddress photoFileAddress, QObject* parent = nullptr);
    ~CloudStationLibrary() override;

    // The store of the listener's account; null when none is configured
    // (a sync then ends at once). Another store is an account change: the
    // next pass reads the account again and prepares the folders again; the
    // caller asks for that pass.
    void setStore(std::shared_ptr<LibraryRecordStore> store);
    bool hasStore() const { return store_ != nullptr; }

    Task<Outcome<Done>> sync() override;

    // Asks the store for the record's change tag every pollInterval seconds
    // and syncs when it differs from the checkpoint's: the store sends no
    // change notifications.
    void startPolling();
    Task<Outcome<Done>> poll();

    bool isSyncing() const { return task_.has_value(); }
    // Why the last pass failed; none after a pass that ended well.
    const std::optional<Failure>& lastFailure() const { return lastFailure_; }
    bool hasScheduledRetry() const { return retryPending_; }
    std::optional<double> scheduledRetryDelay() const { return retryDelay_; }

signals:
    // A pass ended (well or not); the dialog reads the preference keys again.
    void passEnded();

private:
    Task<Outcome<Done>> runLoop();
    Task<Outcome<Done>> runPass(CancelToken token);
    void handleFailure(const Failure& failure, int& conflicts);
    void scheduleRetry(double delay);
    Task<Outcome<Done>> retryAfter(double delay, CancelToken token);

    StationListHost& host_;
    PreferenceStore& preferences_;
    Clock& clock_;
    PhotoFileAddress photoFileAddress_;
    std::shared_ptr<LibraryRecordStore> store_;
    std::optional<Task<Outcome<Done>>> task_;
    std::unique_ptr<CancelSource> retry_;
    bool retryPending_ = false;
    std::optional<double> retryDelay_;
    bool again_ = false;
    std::optional<Failure> lastFailure_;
    std::optional<QString> account_;
    bool configured_ = false;
    std::unique_ptr<RepeatingTimer> pollTimer_;
    Lifetime lifetime_;
};

}  // namespace orvanta
