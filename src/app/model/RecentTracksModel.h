#pragma once

#include "app/model/RecentTracks.h"
#include "platform/Clock.h"

#include <QAbstractListModel>
#include <QString>

namespace orvanta {

// The recently played list as the popover shows it, kept in a file of the
// data folder. The file is read once at start; an unreadable one is logged
// and the list starts empty (the file is replaced at the next change).
// Changes are written a moment later in one go, so a title and the cover
// that follows it cost one write; the destructor writes what is pending.
class RecentTracksModel final : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        ArtistRole,
        StationTitleRole,
        PlayedAtTextRole,  // local time of day, "21:07"
        ArtworkUrlRole,    // the cover, else the station's picture
        StoreUrlRole,
        CopyTextRole,  // "Artist — Title"
    };
    Q_ENUM(Role)

    // Seconds between a change and its write.
    static constexpr double writeDelay = 2.0;

    // `filePath` empty: nothing is read or written.
    RecentTracksModel(Clock& clock, QString filePath, QObject* parent = nullptr);
    ~RecentTracksModel() override;

    // recent-tracks.json in the data folder.
    static QString defaultFilePath();

    int count() const { return static_cast<int>(tracks_.entries().size()); }
    const RecentTracks& tracks() const { return tracks_; }

    // The track now on air; see RecentTracks::record.
    void record(const RadioTrack& track, const QString& stationId, const QString& stationTitle,
                const std::optional<QUrl>& stationArtwork = std::nullopt);
    Q_INVOKABLE void clear();
    // Writes a pending change now.
    void flush();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    void load();
    void scheduleWrite();

    Clock& clock_;
    QString filePath_;
    RecentTracks tracks_;
    TimerHandle pendingWrite_;
};

}  // namespace orvanta
