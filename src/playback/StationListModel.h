#pragma once

#include "stations/Station.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariant>

namespace orvanta {

// A list of stations as views read it: one row per station, identified by
// its id. It is fed whole lists and turns each into the smallest set of row
// changes it can find (removals, moves, insertions, single-row updates), so
// a view keeps its scroll position, selection and delegates across catalog
// refreshes, and an unchanged list costs no signal at all.
class StationListModel final : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        SubtitleRole,
        IsPersonalRole,
        IsPlayableRole,
        StreamUrlRole,
        ArtworkUrlRole,
        ShareUrlRole,
        StationRole,  // the whole Station value
    };
    Q_ENUM(Role)

    explicit StationListModel(QObject* parent = nullptr);

    int count() const { return static_cast<int>(stations_.size()); }
    const QList<Station>& stations() const { return stations_; }
    // The station of `row`; an empty one outside the list.
    Q_INVOKABLE orvanta::Station at(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Makes the rows equal to `stations`. Rows are matched by station id; a
    // station listed twice is matched occurrence by occurrence.
    void setStations(const QList<Station>& stations);

signals:
    void countChanged();

private:
    void removeVanished(const QList<Station>& target);
    void placeRow(qsizetype row, const Station& wanted);

    QList<Station> stations_;
};

}  // namespace orvanta
