#pragma once

#include "DemoProgrammes.h"
#include "IcecastServer.h"
#include "TestServer.h"

#include <QList>
#include <QObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>

#include <memory>
#include <vector>

namespace orvanta::demo {

// The demo broadcast on loopback: icecast with a looping programme per
// mount, nginx over TLS in front of it as the catalog server and image host
// (the catalog document, now-playing snapshots, station pictures, covers, a
// live HLS stream), and the answers of the cover search hosts for the
// invented tracks. Titles change every 20 to 40 seconds.
class DemoBroadcast : public QObject {
public:
    explicit DemoBroadcast(QString mediaFolder, QObject* parent = nullptr);
    ~DemoBroadcast() override;

    // Brings up nginx; from then on `environment` is known. Quick.
    bool startFrontDoor();
    // Brings up icecast, the programmes and the title changes.
    bool startProgrammes();

    // Puts `title` on air on a programme and keeps it there (for pictures
    // of a given title).
    bool setTitle(const QString& programmeId, const QString& title);

    // For long runs: titles change every `seconds` instead of every 20 to 40.
    void setTitleInterval(int seconds) { titleSeconds_ = seconds; }
    // Stops every icecast source and starts it again, as a broadcaster's
    // encoder restart does: listeners of the mounts are cut off.
    bool restartSources();

    // NAME=VALUE lines that point the program at the demo.
    QStringList environment() const;
    QUrl origin() const { return nginx_.httpsUrl(QString()); }

private:
    struct OnAir {
        const DemoProgramme* programme = nullptr;
        int index = -1;
        QTimer timer;
    };

    void nextTrack(OnAir& onAir);
    std::unique_ptr<QProcess> startSource(const DemoProgramme& programme);
    void writeRoot(const QString& relativePath, const QByteArray& content) const;
    void answer(QTcpSocket* socket);
    QByteArray answerFor(const QUrl& request) const;
    QUrl coverUrl(const QString& programmeId, int index) const;

    QString mediaFolder_;
    test::NginxServer nginx_;
    test::IcecastServer icecast_;
    QTcpServer searchHost_;
    quint16 icecastPort_ = 0;
    std::vector<std::unique_ptr<QProcess>> sources_;
    std::vector<std::unique_ptr<OnAir>> onAir_;
    QRandomGenerator random_;
    int titleSeconds_ = 0;
};

}  // namespace orvanta::demo
