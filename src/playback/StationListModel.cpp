/*
 * Qt list model holding a copy of a station list and exposing station fields as roles to views.
 * setStations diffs the new list against the rows in two passes: removeVanished drops the surplus
 * occurrences of each id, then placeRow goes through the target positions and moves, inserts or
 * updates one row at a time, each change wrapped in the matching begin/end calls.
 */
#include "playback/StationListModel.h"

#include <QMap>

namespace orvanta {

StationListModel::StationListModel(QObject* parent) : QAbstractListModel(parent) {}

Station StationListModel::at(int row) const {
    // An index outside the list gives a default-constructed Station, not an error.
    return row >= 0 && row < stations_.size() ? stations_[row] : Station();
}

int StationListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: no item has children.
    return parent.isValid() ? 0 : count();
}

QVariant StationListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= stations_.size())
        return {};
    const Station& station = stations_[index.row()];
    switch (role) {
        case Qt::DisplayRole:
        case TitleRole:
            return station.title;
        case IdRole:
            return station.id;
        case SubtitleRole:
            // A station without a subtitle shows an empty string.
            return station.displaySubtitle().value_or(QString());
        case IsPersonalRole:
            return station.isPersonal();
        case IsPlayableRole:
            return station.isPlayable();
        case StreamUrlRole:
            // A missing stream, artwork or share address becomes an empty QUrl.
            return station.stream ? station.stream->url.toQUrl() : QUrl();
        case ArtworkUrlRole:
            return station.artworkUrl ? station.artworkUrl->toQUrl() : QUrl();
        case ShareUrlRole:
            return station.shareUrl ? station.shareUrl->toQUrl() : QUrl();
        case StationRole:
            return QVariant::fromValue(station);
        default:
            return {};
    }
}

QHash<int, QByteArray> StationListModel::roleNames() const {
    return {
        {IdRole, "stationId"},          {TitleRole, "title"},
        {SubtitleRole, "subtitle"},     {IsPersonalRole, "isPersonal"},
        {IsPlayableRole, "isPlayable"}, {StreamUrlRole, "streamUrl"},
        {ArtworkUrlRole, "artworkUrl"}, {ShareUrlRole, "shareUrl"},
        {StationRole, "station"},
    };
}

void StationListModel::setStations(const QList<Station>& target) {
    if (stations_ == target)
        return;
    const qsizetype countBefore = stations_.size();
    // After this pass every remaining row is wanted by the target, so placeRow only needs to move,
    // insert or update. Example: rows A,B,C and target C,A: B goes, then C moves from row 1 to row
    // 0, A is already in place, and the count changes from 3 to 2.
    removeVanished(target);
    for (qsizetype row = 0; row < target.size(); ++row)
        placeRow(row, target[row]);
    if (stations_.size() > target.size()) {
        // Unreachable while removal counts occurrences; kept so the rows can
        // never outnumber the list.
        beginRemoveRows({}, static_cast<int>(target.size()), count() - 1);
        stations_.resize(target.size());
        endRemoveRows();
    }
    if (stations_.size() != countBefore)
        emit countChanged();
}

void StationListModel::removeVanished(const QList<Station>& target) {
    QMap<QString, qsizetype> wanted;
    for (const Station& station : target)
        ++wanted[station.id];
    // Occurrences beyond the wanted number go, counted from the top, so the
    // rows that stay are the first ones of each id.
    QList<bool> keep(stations_.size(), false);
    for (qsizetype row = 0; row < stations_.size(); ++row) {
        // operator[] adds a zero count for ids missing from the target, so their rows are not
        // kept.
        qsizetype& left = wanted[stations_[row].id];
        keep[row] = left > 0;
        if (left > 0)
            --left;
    }
    // Bottom up, one signal per run of neighbouring rows.
    for (qsizetype last = stations_.size() - 1; last >= 0; --last) {
        if (keep[last])
            continue;
        qsizetype first = last;
        // Widens the run upward across neighbouring rows that also go.
        while (first > 0 && !keep[first - 1])
            --first;
        beginRemoveRows({}, static_cast<int>(first), static_cast<int>(last));
        stations_.remove(first, last - first + 1);
        endRemoveRows();
        // The outer loop's decrement then continues just above the removed run.
        last = first;
    }
}

void StationListModel::placeRow(qsizetype row, const Station& wanted) {
    if (row >= stations_.size() || stations_[row].id != wanted.id) {
        qsizetype from = -1;
        // Only rows below are searched, since rows above are already placed.
        for (qsizetype later = row + 1; later < stations_.size(); ++later) {
            if (stations_[later].id == wanted.id) {
                from = later;
                break;
            }
        }
        if (from < 0) {
            beginInsertRows({}, static_cast<int>(row), static_cast<int>(row));
            stations_.insert(row, wanted);
            endInsertRows();
            return;
        }
        beginMoveRows({}, static_cast<int>(from), static_cast<int>(from), {},
                      static_cast<int>(row));
        stations_.move(from, row);
        endMoveRows();
    }
    // The same id can come with changed fields; a whole-value comparison decides whether this one
    // row signals dataChanged.
    if (stations_[row] == wanted)
        return;
    stations_[row] = wanted;
    const QModelIndex changed = index(static_cast<int>(row));
    emit dataChanged(changed, changed);
}

}  // namespace orvanta
