/*
 * A Qt list model over a `RecentTracks` value, filled from `filePath_` in the constructor and
 * written back through one delayed write. `record` works on a copy, so rows change only between
 * the begin and end notifications that fit the kind of change. Each change calls `scheduleWrite`,
 * which arms at most one clock callback; `flush` writes the whole encoded list atomically and also
 * runs from the destructor.
 */
#include "app/model/RecentTracksModel.h"

#include "platform/Folders.h"
#include "platform/Logging.h"

#include <QFileInfo>
#include <QTimeZone>

namespace orvanta {

RecentTracksModel::RecentTracksModel(Clock& clock, QString filePath, QObject* parent)
    : QAbstractListModel(parent), clock_(clock), filePath_(std::move(filePath)) {
    // Loading here fills the rows before any view can attach, so no notifications are needed.
    load();
}

RecentTracksModel::~RecentTracksModel() {
    // A change made less than `writeDelay` before destruction is written here rather than lost.
    flush();
}

QString RecentTracksModel::defaultFilePath() {
    return Folders::dataFolder() + QStringLiteral("/recent-tracks.json");
}

void RecentTracksModel::load() {
    // A missing file is the first-run case and is not logged as a warning.
    if (filePath_.isEmpty() || !QFileInfo::exists(filePath_))
        return;
    const Outcome<QByteArray> bytes = Folders::readWhole(filePath_, RecentTracks::maxFileBytes);
    // A read failure is carried into the same outcome type, so both kinds of failure reach the one
    // warning below.
    Outcome<RecentTracks> read =
        bytes ? RecentTracks::decode(bytes.value()) : Outcome<RecentTracks>(bytes.failure());
    if (!read) {
        qCWarning(lcApp).noquote()
            << "Recently played list not read; starting empty:" << read.failure().message;
        return;
    }
    tracks_ = std::move(read).value();
}

void RecentTracksModel::record(const RadioTrack& track, const QString& stationId,
                               const QString& stationTitle,
                               const std::optional<QUrl>& stationArtwork) {
    const qsizetype before = tracks_.entries().size();
    // `tracks_` stays unchanged until the matching begin call has been made.
    RecentTracks next = tracks_;
    const RecentTracks::Change change =
        next.record(track, stationId, stationTitle, clock_.wallNow(), stationArtwork);
    if (change == RecentTracks::Change::none)
        return;
    if (change == RecentTracks::Change::merged) {
        tracks_ = std::move(next);
        emit dataChanged(index(0), index(0));
    } else {
        // At capacity an add inserts row 0 and drops the last row, so the model is reset instead.
        // The count stays at 50, so `countChanged` is not emitted.
        if (before == RecentTracks::capacity) {
            // The oldest falls off as the newest comes in.
            beginResetModel();
            tracks_ = std::move(next);
            endResetModel();
        } else {
            beginInsertRows({}, 0, 0);
            tracks_ = std::move(next);
            endInsertRows();
            emit countChanged();
        }
    }
    scheduleWrite();
}

void RecentTracksModel::clear() {
    if (tracks_.entries().isEmpty())
        return;
    beginResetModel();
    tracks_.clear();
    endResetModel();
    emit countChanged();
    scheduleWrite();
}

void RecentTracksModel::scheduleWrite() {
    // A change made while a write is pending joins it, because `flush` encodes `tracks_` as it is
    // when it runs. For example, a title at 0 s and its cover at 1 s share the write at 2 s.
    if (filePath_.isEmpty() || pendingWrite_)
        return;
    pendingWrite_ = clock_.schedule(writeDelay, [this] { flush(); });
}

void RecentTracksModel::flush() {
    if (!pendingWrite_)
        return;
    // Emptying the handle before writing lets the next change arm a new write and makes a second
    // `flush` do nothing.
    pendingWrite_.reset();
    const Outcome<Done> written = Folders::writeAtomically(filePath_, tracks_.encode());
    // A failed write is only logged. The list stays in memory and the next change tries again.
    if (!written) {
        qCWarning(lcApp).noquote()
            << "Recently played list not saved:" << written.failure().message;
    }
}

int RecentTracksModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant RecentTracksModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const RecentTrack& entry = tracks_.entries().at(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case TitleRole:
            return entry.title;
        case ArtistRole:
            return entry.artist.value_or(QString());
        case StationTitleRole:
            return entry.stationTitle;
        case PlayedAtTextRole:
            // Stored in UTC, the time is shown as local time of day.
            return entry.playedAt.toLocalTime().toString(QStringLiteral("HH:mm"));
        case ArtworkUrlRole:
            return entry.pictureUrl().value_or(QUrl());
        case StoreUrlRole:
            return entry.storeUrl.value_or(QUrl());
        case CopyTextRole:
            return entry.copyText();
        default:
            return {};
    }
}

QHash<int, QByteArray> RecentTracksModel::roleNames() const {
    return {
        {TitleRole, "title"},
        {ArtistRole, "artist"},
        {StationTitleRole, "stationTitle"},
        {PlayedAtTextRole, "playedAtText"},
        {ArtworkUrlRole, "artworkUrl"},
        {StoreUrlRole, "storeUrl"},
        {CopyTextRole, "copyText"},
    };
}

}  // namespace orvanta
