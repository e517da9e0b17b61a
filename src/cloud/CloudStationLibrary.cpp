/*
 * Keeps the personal station list in step with one library record in the store. sync() starts or
 * joins a single runLoop, which repeats runPass while again_ is set. Each pass fetches the
 * record's tag and archive, merges against the last checkpoint, uploads when the merge changed the
 * server's list, then applies the result locally and saves a new checkpoint. Failures are stored
 * in preferences; transient cloud codes schedule a retry, and record-changed conflicts are retried
 * at once a limited number of times. Polling compares the store's tag with the checkpoint and
 * syncs on a difference.
 */
#include "cloud/CloudStationLibrary.h"

#include "cloud/CloudErrors.h"
#include "cloud/LibraryMerge.h"
#include "platform/Folders.h"
#include "platform/Logging.h"

#include <QFileInfo>
#include <QSet>

namespace orvanta {

namespace {

// Transient cloud codes that a later retry may cure; network-unavailable, authentication,
// missing-item and zone-not-found codes and all non-cloud failures are not retried automatically.
bool isRetriedLater(const Failure& failure) {
    if (failure.domain != ErrorDomain::cloud)
        return false;
    switch (failure.code) {
        case CloudError::networkFailure:
        case CloudError::serviceUnavailable:
        case CloudError::requestRateLimited:
        case CloudError::serverRecordChanged:
        case CloudError::zoneBusy:
            return true;
        default:
            return false;
    }
}

// The photos a merged list needs: the archive's copy, else this computer's
// file. A name that is no photo file name has no file and is skipped.
Outcome<QMap<QString, QByteArray>> photosFor(const QList<PersonalStation>& stations,
                                             const QMap<QString, QByteArray>& archivePhotos,
                                             const PhotoFileAddress& photoFileAddress) {
    QMap<QString, QByteArray> photos;
    for (const PersonalStation& station : stations) {
        // Each photo name is handled once, and stations without a photo are skipped.
        if (!station.artworkFilename || photos.contains(*station.artworkFilename))
            continue;
        const QString& name = *station.artworkFilename;
        if (const auto stored = archivePhotos.constFind(name); stored != archivePhotos.cend()) {
            photos.insert(name, *stored);
            continue;
        }
        const std::optional<QUrl> address = photoFileAddress(name);
        if (!address)
            continue;
        Outcome<QByteArray> bytes =
            Folders::readWhole(address->toLocalFile(), StationLibraryArchive::maximumPhotoBytes);
        // A photo file that cannot be read fails the whole collection, so no archive is built with
        // a photo left out.
        if (!bytes.ok())
            return bytes.propagate<QMap<QString, QByteArray>>();
        photos.insert(name, *bytes);
    }
    return photos;
}

// Writes only photos with no local file yet, so an existing file is never overwritten; a name with
// no file address counts as a corrupt library.
Outcome<Done> writeMissingPhotos(const QMap<QString, QByteArray>& photos,
                                 const PhotoFileAddress& photoFileAddress) {
    for (auto it = photos.cbegin(); it != photos.cend(); ++it) {
        const std::optional<QUrl> address = photoFileAddress(it.key());
        if (!address)
            return libraryFileFailure(FileError::fileReadCorruptFile,
                                      QStringLiteral("A photo name is not a photo file name."));
        const QString path = address->toLocalFile();
        if (QFileInfo::exists(path))
            continue;
        // The folder is created before the atomic write into it.
        if (Outcome<Done> made = Folders::createFolder(QFileInfo(path).absolutePath()); !made)
            return made;
        if (Outcome<Done> written = Folders::writeAtomically(path, it.value()); !written)
            return written;
    }
    return Done{};
}

}  // namespace

CloudStationLibrary::CloudStationLibrary(StationListHost& host, PreferenceStore& preferences,
                                         Clock& clock, PhotoFileAddress photoFileAddress,
                                         QObject* parent)
    : QObject(parent),
      host_(host),
      preferences_(preferences),
      clock_(clock),
      photoFileAddress_(std::move(photoFileAddress)) {}

// Also cancels a pending retry sleep, so its coroutine never calls sync() afterwards.
CloudStationLibrary::~CloudStationLibrary() {
    lifetime_.end();
    if (retry_)
        retry_->cancel();
}

// Forgets the account name and the prepared state so the next pass reads and prepares again; a
// pass already running sees this through accountChanged and applies nothing.
void CloudStationLibrary::setStore(std::shared_ptr<LibraryRecordStore> store) {
    store_ = std::move(store);
    account_.reset();
    configured_ = false;
}

Task<Outcome<Done>> CloudStationLibrary::sync() {
    // Setting again_ first means a call during a running loop makes that loop run one more pass,
    // and the caller gets the running task.
    again_ = true;
    if (task_)
        return *task_;
    // Starting now replaces any scheduled retry.
    if (retry_) {
        retry_->cancel();
        retry_.reset();
    }
    retryPending_ = false;
    retryDelay_.reset();
    task_ = runLoop();
    Task<Outcome<Done>> running = *task_;
    // A loop with nothing to do ends before it could be stored.
    if (running.isDone())
        task_.reset();
    return running;
}

Task<Outcome<Done>> CloudStationLibrary::runLoop() {
    co_await tieTo(lifetime_);
    // Counts immediate record-changed retries within this loop only; each new loop starts again at
    // zero.
    int conflicts = 0;
    while (again_) {
        again_ = false;
        if (!store_)
            break;  // no account: nothing to sync with, and nothing wrong
        Task<Outcome<Done>> pass = runPass(lifetime_.token());
        const Outcome<Done> result = co_await pass;
        // Cancellation ends the loop without recording anything.
        if (result.cancelled())
            break;
        // Success clears the stored error and stamps the pass time in UTC, ISO format.
        if (result.ok()) {
            lastFailure_.reset();
            preferences_.remove(lastCloudErrorCodePreferenceKey);
            preferences_.remove(lastCloudErrorMessagePreferenceKey);
            preferences_.setText(lastCloudSyncPreferenceKey,
                                 clock_.wallNow().toUTC().toString(Qt::ISODate));
        } else {
            handleFailure(result.failure(), conflicts);
        }
        // Emitted after each pass that was not cancelled, whether it succeeded or not.
        emit passEnded();
    }
    // Clearing task_ lets the next sync() start a new loop.
    task_.reset();
    co_return Done{};
}

void CloudStationLibrary::handleFailure(const Failure& failure, int& conflicts) {
    // A conflict below immediateConflictRetries only sets again_, so another pass runs at once and
    // nothing is recorded; once the limit is reached, the next conflict is recorded and, being
    // transient, scheduled for a later retry.
    if (isCloudFailure(failure, CloudError::serverRecordChanged) &&
        conflicts < immediateConflictRetries) {
        ++conflicts;
        again_ = true;
        return;
    }
    lastFailure_ = failure;
    if (failure.domain == ErrorDomain::cloud) {
        preferences_.setInteger(lastCloudErrorCodePreferenceKey, failure.code);
        preferences_.setText(lastCloudErrorMessagePreferenceKey, failure.message);
        qCCritical(lcCloudStations, "CloudKit sync error code: %ld", failure.code);
        // A missing zone marks the store unprepared, so the next pass prepares it again.
        if (failure.code == CloudError::zoneNotFound)
            configured_ = false;
    }
    qCCritical(lcCloudStations, "Station sync pending: %s", qPrintable(failure.describe()));
    // The delay is the server's retryAfter or defaultRetryDelay, never less than
    // minimumRetryDelay.
    if (isRetriedLater(failure))
        scheduleRetry(std::max(failure.retryAfter.value_or(defaultRetryDelay), minimumRetryDelay));
}

void CloudStationLibrary::scheduleRetry(double delay) {
    // Only one retry waits at a time: a new schedule cancels the previous sleep.
    if (retry_)
        retry_->cancel();
    retry_ = std::make_unique<CancelSource>();
    retryPending_ = true;
    retryDelay_ = delay;
    detach(retryAfter(delay, retry_->token()));
}

Task<Outcome<Done>> CloudStationLibrary::retryAfter(double delay, CancelToken token) {
    co_await tieTo(lifetime_);
    Task<Outcome<Done>> sleeping = clock_.sleep(delay, token);
    const Outcome<Done> slept = co_await sleeping;
    // A cancelled or failed sleep ends without syncing.
    if (!slept.ok())
        co_return slept;
    retryPending_ = false;
    retryDelay_.reset();
    detach(sync());
    co_return Done{};
}

void CloudStationLibrary::startPolling() {
    if (pollTimer_)
        return;
    // Starts once; later calls do nothing, and each tick launches an independent poll.
    pollTimer_ = std::make_unique<RepeatingTimer>(clock_, pollInterval, [this] { detach(poll()); });
    pollTimer_->start();
}

Task<Outcome<Done>> CloudStationLibrary::poll() {
    co_await tieTo(lifetime_);
    std::shared_ptr<LibraryRecordStore> store = store_;
    // Nothing to poll without a store, and a running loop reads the store itself.
    if (!store || task_)
        co_return Done{};
    std::optional<LibraryCheckpoint> checkpoint;
    if (const std::optional<QByteArray> data = preferences_.data(cloudCheckpointPreferenceKey)) {
        // A checkpoint that does not decode counts as absent here, which triggers a sync whose
        // pass then reports the decoding failure.
        if (Outcome<LibraryCheckpoint> decoded = LibraryCheckpoint::decode(*data); decoded.ok())
            checkpoint = *decoded;
    }
    Task<Outcome<QString>> fetching = store->fetchTag(lifetime_.token());
    const Outcome<QString> tag = co_await fetching;
    if (tag.cancelled())
        co_return Cancelled{};
    // A failing poll waits for the next one: passes report the failures.
    const bool missing = tag.failed() && isCloudFailure(tag.failure(), CloudError::unknownItem);
    // Syncs when the record does not exist yet, or when the tag was fetched and there is no
    // checkpoint, the checkpoint is another account's, or its tag differs.
    if (missing || (tag.ok() && (!checkpoint || checkpoint->account != store->account() ||
                                 checkpoint->tag != *tag)))
        detach(sync());
    co_return Done{};
}

Task<Outcome<Done>> CloudStationLibrary::runPass(CancelToken token) {
    co_await tieTo(lifetime_);
    std::shared_ptr<LibraryRecordStore> store = store_;
    // The account is read once and kept until setStore resets it; passAccount holds the value this
    // pass started with.
    if (!account_)
        account_ = store->account();
    const QString passAccount = *account_;
    // True when setStore ran meanwhile (account forgotten or store replaced) or the account
    // differs; checked before merging and before applying anything.
    auto accountChanged = [&] { return !account_ || *account_ != passAccount || store_ != store; };

    std::optional<LibraryCheckpoint> checkpoint;
    if (const std::optional<QByteArray> data = preferences_.data(cloudCheckpointPreferenceKey)) {
        Outcome<LibraryCheckpoint> decoded = LibraryCheckpoint::decode(*data);
        // Unlike in poll, a checkpoint that does not decode fails the pass.
        if (!decoded.ok())
            co_return decoded.propagate<Done>();
        checkpoint = *decoded;
        // Another account's checkpoint is never merged or replaced.
        if (checkpoint->account != passAccount)
            co_return Done{};
    }

    // Prepares once per store, and again after a zone-not-found failure.
    if (!configured_) {
        Task<Outcome<Done>> preparing = store->prepare(token);
        const Outcome<Done> prepared = co_await preparing;
        if (!prepared.ok())
            co_return prepared;
        configured_ = true;
    }

    // The record is created when no computer has made it yet; the first
    // save then only succeeds while there still is none.
    bool creating = false;
    Task<Outcome<QString>> fetchingTag = store->fetchTag(token);
    const Outcome<QString> tag = co_await fetchingTag;
    if (!tag.ok()) {
        // Only an unknown-item failure means the record is missing; any other failure or a
        // cancellation ends the pass.
        if (!tag.failed() || !isCloudFailure(tag.failure(), CloudError::unknownItem))
            co_return tag.propagate<Done>();
        creating = true;
    }

    // Neither side changed since the checkpoint: same tag and same local list.
    if (!creating && checkpoint && checkpoint->tag == *tag &&
        host_.personalStations() == checkpoint->stations)
        co_return Done{};

    StationLibraryArchive archive;
    std::optional<QString> recordTag;
    if (!creating) {
        Task<Outcome<LibraryRecord>> fetchingRecord = store->fetchRecord(token);
        const Outcome<LibraryRecord> record = co_await fetchingRecord;
        if (!record.ok()) {
            // The record vanished between the tag and record fetches; the pass ends quietly, and
            // the next poll sees the missing record and syncs.
            if (record.failed() && isCloudFailure(record.failure(), CloudError::unknownItem))
                co_return Done{};
            co_return record.propagate<Done>();
        }
        Outcome<StationLibraryArchive> decoded = StationLibraryArchive::decode(record->archive);
        if (!decoded.ok())
            co_return decoded.propagate<Done>();
        // The downloaded archive is validated before any of it is merged.
        const Outcome<Done> valid = validateArchive(decoded->version, decoded->stations,
                                                    decoded->photos, photoFileAddress_);
        if (!valid.ok())
            co_return valid;
        archive = std::move(*decoded);
        recordTag = record->tag;
    }

    if (accountChanged())
        co_return Done{};

    const QList<PersonalStation> before = host_.personalStations();
    QList<PersonalStation> merged;
    // A new record starts from the local list. With no checkpoint, the server list is kept and
    // only local stations that are not stored seeds are appended. Otherwise a three-way merge
    // against the checkpoint's list decides.
    if (creating) {
        // Nothing to merge with: the library starts as this computer's list.
        if (before.isEmpty())
            co_return Done{};
        merged = appendUnmatched({}, before);
    } else if (!checkpoint) {
        QList<PersonalStation> seeds;
        if (const std::optional<QByteArray> data =
                preferences_.data(firstLaunchSeedsPreferenceKey)) {
            Outcome<QList<PersonalStation>> decoded = PersonalStation::decodeList(*data);
            if (!decoded.ok())
                co_return decoded.propagate<Done>();
            seeds = *decoded;
        }
        // Local stations equal to a stored seed are left out; only the others are added to the
        // server's list.
        QList<PersonalStation> extras;
        for (const PersonalStation& station : before) {
            if (!seeds.contains(station))
                extras.append(station);
        }
        merged = appendUnmatched(archive.stations, extras);
    } else {
        merged = mergeThreeWay(checkpoint->stations, before, archive.stations);
    }

    Outcome<QMap<QString, QByteArray>> photos =
        photosFor(merged, archive.photos, photoFileAddress_);
    if (!photos.ok())
        co_return photos.propagate<Done>();

    // Uploads only when the record is new or the merge changed the server's list; the archive is
    // written as version 1 and limited to maximumArchiveBytes.
    if (creating || merged != archive.stations) {
        const Outcome<Done> valid = validateArchive(1, merged, *photos, photoFileAddress_);
        if (!valid.ok())
            co_return valid;
        StationLibraryArchive upload{1, merged, *photos};
        const QByteArray bytes = upload.encode();
        if (bytes.size() > StationLibraryArchive::maximumArchiveBytes)
            co_return libraryFileFailure(
                FileError::fileWriteUnknown,
                QStringLiteral("The station library would be larger than %1 bytes.")
                    .arg(StationLibraryArchive::maximumArchiveBytes));
        // A new record is saved with no tag; an update passes the tag fetched with the record.
        Task<Outcome<std::optional<QString>>> saving =
            store->save(bytes, creating ? std::nullopt : recordTag, token);
        const Outcome<std::optional<QString>> saved = co_await saving;
        if (!saved.ok())
            co_return saved.propagate<Done>();
        // The tag the store returns, possibly none, becomes the checkpoint's tag.
        recordTag = *saved;
    }

    // Finish.
    if (accountChanged())
        co_return Done{};
    // Photos are written locally only after a successful upload, and only those not already on
    // disk.
    if (const Outcome<Done> written = writeMissingPhotos(*photos, photoFileAddress_); !written)
        co_return written;
    // The local list is read again because it may have changed during the awaits.
    const QList<PersonalStation> now = host_.personalStations();
    QList<PersonalStation> final = merged;
    if (now != before) {
        // Edits made while the pass waited go on top of the merged list.
        final =
            mergeThreeWay(adoptIDs(before, before, merged), adoptIDs(now, before, merged), merged);
    }
    // The checkpoint stores merged, the list agreed with the server, not final, so edits layered
    // on top still count as local changes in the next pass.
    const LibraryCheckpoint next{passAccount, recordTag, merged};
    const QByteArray checkpointData = next.encode();
    host_.applyLibraryStations(final);
    preferences_.setData(cloudCheckpointPreferenceKey, checkpointData);
    preferences_.remove(firstLaunchSeedsPreferenceKey);
    // When local edits were layered on, another pass uploads them.
    if (final != merged)
        again_ = true;
    co_return Done{};
}

}  // namespace orvanta
