#pragma once

#include "playback/PlaybackCoordinator.h"

#include <QObject>
#include <QString>
#include <QUrl>

namespace orvanta {

// "Імпортувати станції…" and "Експортувати станції…": the personal stations
// read from or written to a playlist file the listener chose, and what came
// of it for the window to show. Main thread only.
class StationFiles final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY resultChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY resultChanged)
    Q_PROPERTY(QString details READ details NOTIFY resultChanged)

public:
    explicit StationFiles(PlaybackCoordinator& coordinator, QObject* parent = nullptr)
        : QObject(parent), coordinator_(coordinator) {}

    // What the last import or export was, its outcome in a line, and the
    // entries it passed over with their reasons (one a line).
    const QString& title() const { return title_; }
    const QString& summary() const { return summary_; }
    const QString& details() const { return details_; }

    // `file` is a local file address, as file dialogs give it.
    Q_INVOKABLE void importFrom(const QUrl& file);
    Q_INVOKABLE void exportTo(const QUrl& file);

signals:
    void resultChanged();

private:
    void show(const QString& title, const QString& summary, const QString& details = {});

    PlaybackCoordinator& coordinator_;
    QString title_;
    QString summary_;
    QString details_;
};

}  // namespace orvanta
