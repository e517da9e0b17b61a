/*
 * Runs the demo broadcast on loopback with nginx over TLS as the front door. nginx serves the
 * catalog file, the now-playing files, the images, covers and HLS segments, and relays each
 * non-HLS mount to icecast. Every other path goes to a small in-process HTTP responder standing in
 * for the cover-search and directory hosts. startFrontDoor must run first: it picks icecast's port
 * and writes it into the nginx relays. startProgrammes then starts icecast on that port, one
 * ffmpeg source per programme, and a single-shot timer per programme that advances the track.
 * sources_ and onAir_ follow demoProgrammes() order.
 */
#include "DemoBroadcast.h"

#include "TestCertificates.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTcpSocket>
#include <QUrlQuery>

#include <sys/prctl.h>

#include <csignal>
#include <cstdio>

namespace orvanta::demo {

namespace {

// The cover search and station information hosts; all answered here, so
// that nothing the demo shows leaves this computer.
const QStringList searchHostVariables = {
    "ORVANTA_ITUNES_URL",          "ORVANTA_DEEZER_URL",         "ORVANTA_MUSICBRAINZ_URL",
    "ORVANTA_COVERART_URL",        "ORVANTA_TAVR_URL",           "ORVANTA_LOUNGE_URL",
    "ORVANTA_STATION_DETAILS_URL", "ORVANTA_STATION_IMAGES_URL", "ORVANTA_BROADCASTER_STREAM_URL",
    "ORVANTA_DIRECTORY_URL",
};

// The station directory's answer: the demo's programmes whose title or
// genre holds the name searched for, and one old plain-HTTP station, so that the panel's
// search shows results (and a refused one) without the internet.
QByteArray directoryAnswer(const QUrl& origin, const QString& name) {
    QJsonArray stations;
    int number = 0;
    auto add = [&](const QString& title, const QString& url, const QString& favicon,
                   const QString& tags, const QString& codec, int bitrate, bool hls) {
        // Every station offered is counted, matched or not, so a station's uuid does not depend on
        // the search. The old plain-HTTP station follows the five programmes and always gets
        // number 6.
        ++number;
        // This is a case-insensitive substring test on the title or the tags. A blank name matches
        // every station, since every string contains the empty string.
        if (!title.contains(name.trimmed(), Qt::CaseInsensitive) &&
            !tags.contains(name.trimmed(), Qt::CaseInsensitive))
            return;
        stations.append(QJsonObject{
            {"stationuuid",
             QStringLiteral("0d3e7c1b-0000-4000-8000-%1").arg(number, 12, 10, QLatin1Char('0'))},
            {"name", title},
            {"url_resolved", url},
            {"favicon", favicon},
            {"tags", tags},
            {"countrycode", "UA"},
            {"codec", codec},
            {"bitrate", bitrate},
            {"hls", hls ? 1 : 0}});
    };
    const QString base = origin.toString(QUrl::StripTrailingSlash);
    for (const DemoProgramme& programme : demoProgrammes()) {
        const bool isHls = programme.format == QLatin1String("hls");
        // The programme's subtitle serves as its tags. The codec is the format upper-cased, so
        // "HLS" for the HLS programme, which also reports bitrate 0 and hls 1.
        add(programme.title, base + programme.mount,
            base + QStringLiteral("/images/radio/%1.jpg").arg(programme.id), programme.subtitle,
            programme.format.toUpper(), isHls ? 0 : 128, isHls);
    }
    add(QStringLiteral("Радіо Музика (стара адреса)"),
        QStringLiteral("http://127.0.0.1:9/live.mp3"), QString(), QStringLiteral("музика,архів"),
        QStringLiteral("MP3"), 64, false);
    return QJsonDocument(stations).toJson(QJsonDocument::Compact);
}

// Any code other than 200 is reported as 404. answer only ever passes 200 or 404.
QString httpStatus(int code) {
    return code == 200 ? QStringLiteral("200 OK") : QStringLiteral("404 Not Found");
}

}  // namespace

// A securely seeded generator makes title intervals and listener counts differ from run to run.
DemoBroadcast::DemoBroadcast(QString mediaFolder, QObject* parent)
    : QObject(parent),
      mediaFolder_(std::move(mediaFolder)),
      random_(QRandomGenerator::securelySeeded()) {}

DemoBroadcast::~DemoBroadcast() {
    // Each source gets SIGTERM and up to 3 s to end before the members holding icecast and nginx
    // are destroyed.
    for (auto& source : sources_) {
        source->terminate();
        source->waitForFinished(3000);
    }
}

bool DemoBroadcast::startFrontDoor() {
    // The server listens on a free loopback port. nginx's catch-all proxy_pass is pointed at that
    // port below.
    if (!searchHost_.listen(QHostAddress::LocalHost))
        return false;
    // One signal may cover several pending connections, so all of them are drained.
    connect(&searchHost_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = searchHost_.nextPendingConnection())
            answer(socket);
    });
    QString relays;
    for (const DemoProgramme& programme : demoProgrammes()) {
        if (programme.format == QLatin1String("hls"))
            continue;
        // Both addresses of a house programme reach its mount.
        relays += QStringLiteral("location = %1 { {{RELAY}} }\n").arg(programme.mount);
        if (programme.inCatalog)
            relays += QStringLiteral("location = /%1 { {{RELAY}} }\n").arg(programme.id);
        relays.replace(QStringLiteral("{{RELAY}}"),
                       QStringLiteral("{{RELAY_%1}}").arg(programme.mount));
    }
    test::NginxServer::Options options;
    // The exact /api/v1/stations path is answered from catalog.json. Other /api/ paths are the
    // files writeRoot puts under the root. Any path that matches nothing falls through to
    // searchHost_, whose port fills %1.
    options.tlsServerConfig = QStringLiteral(R"(
        add_header Cache-Control no-cache;
        location = /api/v1/stations { default_type application/json; alias {{ROOT}}/catalog.json; }
        location /api/ { default_type application/json; }
        location /images/ { }
        location /covers/ { }
        location /hls/ { }
        location / { proxy_pass http://127.0.0.1:%1; }
    )")
                                  .arg(searchHost_.serverPort()) +
                              relays;
    // The relays wait for icecast's port, chosen now and used once it starts.
    const quint16 icecastPort = test::freeLoopbackPort();
    // HLS programmes have no placeholder, so their replace changes nothing.
    for (const DemoProgramme& programme : demoProgrammes())
        options.tlsServerConfig.replace(QStringLiteral("{{RELAY_%1}}").arg(programme.mount),
                                        test::NginxServer::relayTo(icecastPort, programme.mount));
    icecastPort_ = icecastPort;
    QDir().mkpath(nginx_.root());
    // These symbolic links into the media folder let nginx serve the pictures prepareDemoMedia
    // made without copying them.
    for (const QString& folder : {QStringLiteral("images"), QStringLiteral("covers")})
        QFile::link(QDir(mediaFolder_).filePath(folder), QDir(nginx_.root()).filePath(folder));
    if (!nginx_.start(options))
        return false;
    // The catalog is written once nginx is up, with stream URLs built from its origin.
    writeRoot(QStringLiteral("catalog.json"), catalogDocument(origin()));
    return true;
}

bool DemoBroadcast::startProgrammes() {
    // Only non-HLS programmes get an icecast mount. The HLS programme is served as files from
    // nginx's root.
    QStringList mounts;
    for (const DemoProgramme& programme : demoProgrammes()) {
        if (programme.format != QLatin1String("hls"))
            mounts.append(programme.mount);
    }
    // icecastPort_ is the port set in startFrontDoor, which must already have run.
    if (!icecast_.startServer(mounts, icecastPort_))
        return false;
    // sources_ gets one entry per programme, HLS included, so it stays aligned index for index
    // with demoProgrammes(). Sources started before a failure stay in sources_ and are stopped by
    // the destructor.
    for (const DemoProgramme& programme : demoProgrammes()) {
        auto source = startSource(programme);
        if (!source)
            return false;
        sources_.push_back(std::move(source));
    }
    // The sources connect side by side; each mount is waited for once all run.
    std::size_t next = 0;
    for (const DemoProgramme& programme : demoProgrammes()) {
        if (programme.format != QLatin1String("hls") &&
            !icecast_.waitForMount(programme.mount, *sources_.at(next)))
            return false;
        ++next;
    }
    for (const DemoProgramme& programme : demoProgrammes()) {
        // OnAir sits on the heap, so the raw pointer captured by the timer's lambda stays valid
        // while onAir_ grows. Its index starts at -1.
        auto onAir = std::make_unique<OnAir>();
        onAir->programme = &programme;
        onAir->timer.setSingleShot(true);
        OnAir* raw = onAir.get();
        connect(&onAir->timer, &QTimer::timeout, this, [this, raw] { nextTrack(*raw); });
        onAir_.push_back(std::move(onAir));
        // The direct call puts the first title on air at once (index -1 becomes 0) and arms the
        // timer.
        nextTrack(*raw);
    }
    return true;
}

std::unique_ptr<QProcess> DemoBroadcast::startSource(const DemoProgramme& programme) {
    // Only mp3 reads the .mp3 file; aac and hls both read the .aac. -stream_loop -1 loops the file
    // without end, and copy passes the audio through without re-encoding.
    const bool mp3 = programme.format == QLatin1String("mp3");
    const QString file = QDir(mediaFolder_).filePath(programme.id + (mp3 ? ".mp3" : ".aac"));
    const QStringList input = {"-stream_loop", "-1", "-i", file, "-c:a", "copy"};
    // Icecast sources get the content type and container that match the format.
    if (programme.format != QLatin1String("hls"))
        return icecast_.startSourceFor(
            programme.mount, input,
            mp3 ? QStringLiteral("audio/mpeg") : QStringLiteral("audio/aac"),
            mp3 ? QStringLiteral("mp3") : QStringLiteral("adts"), false);
    // A live HLS stream: a sliding window of segments, old ones deleted.
    QDir(nginx_.root()).mkpath(QStringLiteral("hls"));
    auto process = std::make_unique<QProcess>();
    // PR_SET_PDEATHSIG makes the kernel send ffmpeg SIGTERM when its parent dies, so a killed demo
    // leaves no encoder running.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // -re reads at the native rate, so the live window advances in real time. Four-second segments
    // with a list of five keep about 20 s, and delete_segments removes older segment files.
    process->start(QStringLiteral("ffmpeg"),
                   QStringList{"-hide_banner", "-loglevel", "error", "-re"} + input +
                       QStringList{"-f", "hls", "-hls_time", "4", "-hls_list_size", "5",
                                   "-hls_flags", "delete_segments",
                                   QDir(nginx_.root()).filePath("hls/" + programme.id + ".m3u8")});
    // This waits only for the process to start, not for the first segment.
    if (!process->waitForStarted(5000))
        return nullptr;
    return process;
}

bool DemoBroadcast::restartSources() {
    // next advances for HLS programmes too, keeping it aligned with sources_. The HLS source is
    // left running.
    std::size_t next = 0;
    for (const DemoProgramme& programme : demoProgrammes()) {
        auto& source = sources_.at(next++);
        if (programme.format == QLatin1String("hls"))
            continue;
        // The old source is stopped before the new one connects, so the mount is free for it.
        source->terminate();
        source->waitForFinished(3000);
        source = startSource(programme);
        // A failure returns at once and leaves later programmes' sources as they were.
        if (!source || !icecast_.waitForMount(programme.mount, *source))
            return false;
    }
    // A new source starts without a title: put the current one back.
    for (auto& onAir : onAir_) {
        // index is the track nginx last announced, so the title comes back without moving the
        // playlist or its timer.
        if (onAir->programme->format != QLatin1String("hls"))
            icecast_.setTitleOf(onAir->programme->mount,
                                QString::fromUtf8(inBandTitle(*onAir->programme, onAir->index)));
    }
    return true;
}

void DemoBroadcast::nextTrack(OnAir& onAir) {
    const DemoProgramme& programme = *onAir.programme;
    // The index wraps around: lounge's five tracks go 4 → 0, and the first call moves -1 to 0.
    onAir.index = (onAir.index + 1) % static_cast<int>(programme.playlist.size());
    // bounded(21) gives 0 to 20, so without a set interval a title stays 20 to 40 seconds
    // inclusive.
    const int seconds =
        titleSeconds_ > 0 ? titleSeconds_ : 20 + static_cast<int>(random_.bounded(21));
    onAir.timer.start(seconds * 1000);
    // HLS programmes only rearm their timer. They get no in-band title and no snapshot.
    if (programme.format == QLatin1String("hls"))
        return;
    icecast_.setTitleOf(programme.mount, QString::fromUtf8(inBandTitle(programme, onAir.index)));
    // Programmes outside the catalog have no now-playing file.
    if (!programme.inCatalog)
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The snapshot expires 5 s after the next change is due, so a valid one is always on disk. The
    // listener count runs from 120 to 519.
    writeRoot(QStringLiteral("api/v1/stations/%1/now-playing").arg(programme.id),
              nowPlayingSnapshot(programme.id, programme.playlist.at(onAir.index),
                                 coverUrl(programme.id, onAir.index),
                                 120 + static_cast<int>(random_.bounded(400)), now,
                                 now.addSecs(seconds + 5)));
}

bool DemoBroadcast::setTitle(const QString& programmeId, const QString& title) {
    for (auto& onAir : onAir_) {
        if (onAir->programme->id == programmeId) {
            // With the timer stopped the title stays until another call. An unknown id returns
            // false.
            onAir->timer.stop();
            return icecast_.setTitleOf(onAir->programme->mount, title);
        }
    }
    return false;
}

QUrl DemoBroadcast::coverUrl(const QString& programmeId, int index) const {
    return nginx_.httpsUrl(QLatin1Char('/') + coverPath(programmeId, index));
}

void DemoBroadcast::writeRoot(const QString& relativePath, const QByteArray& content) const {
    const QString path = QDir(nginx_.root()).filePath(relativePath);
    QDir().mkpath(QFileInfo(path).path());
    // QSaveFile writes to a temporary file and renames it on commit, so a client polling the file
    // never reads half a snapshot. If open fails, the old file stays.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(content);
        file.commit();
    }
}

void DemoBroadcast::answer(QTcpSocket* socket) {
    // The socket deletes itself once the connection closes, whichever side closes it.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        // peek leaves the bytes in the buffer. Answering waits until the blank line ending the
        // header block is within the first 16384 bytes.
        const QByteArray head = socket->peek(16384);
        if (!head.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
        // The rest of the request, including any body, is discarded unread.
        socket->readAll();
        const QUrl request =
            requestLine.size() >= 2
                ? QUrl(QStringLiteral("https://demo") + QString::fromLatin1(requestLine.at(1)))
                : QUrl();
        const QByteArray body = answerFor(request);
        // Only a null body, meaning no route matched, becomes 404. An empty body that is not null
        // would be sent as 200.
        const int code = body.isNull() ? 404 : 200;
        socket->write(QStringLiteral("HTTP/1.0 %1\r\nContent-Type: application/json\r\n"
                                     "Content-Length: %2\r\nConnection: close\r\n\r\n")
                          .arg(httpStatus(code))
                          .arg(body.size())
                          .toLatin1() +
                      body);
        // disconnectFromHost waits until the pending reply has been written before closing, as
        // Connection: close promises.
        socket->disconnectFromHost();
    });
}

// What the cover search hosts say about the invented tracks. The music
// catalogs' covers count only from their own image hosts, which the demo
// cannot be, so those two know nothing; MusicBrainz finds the invented
// tracks, and the Cover Art Archive (whose images the program takes from
// its configured host) has their covers.
QByteArray DemoBroadcast::answerFor(const QUrl& request) const {
    const QUrlQuery query(request);
    const QString path = request.path();
    // The two /search variants, with and without term, get empty answers in two different shapes.
    if (path == QLatin1String("/search") && query.hasQueryItem(QStringLiteral("term")))
        return QByteArrayLiteral("{\"resultCount\":0,\"results\":[]}");
    if (path == QLatin1String("/search"))
        return QByteArrayLiteral("{\"data\":[],\"total\":0}");
    // The directory's station URLs are built on the nginx origin, so they go through the TLS front
    // door.
    if (path == QLatin1String("/json/stations/search"))
        return directoryAnswer(nginx_.httpsUrl(QString()),
                               query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded));
    // Any /json/url/ request is acknowledged with ok true.
    if (path.startsWith(QLatin1String("/json/url/")))
        return QByteArrayLiteral("{\"ok\":true}");
    if (path.startsWith(QLatin1String("/ws/2/recording")))
        return recordingSearchAnswer(
            findTrack(query.queryItemValue(QStringLiteral("query"), QUrl::FullyDecoded)));
    if (path.startsWith(QLatin1String("/release-group/"))) {
        // "/release-group/<id>/…" splits on '/' into "", "release-group", "<id>". An unknown id
        // falls through to the null body and so to a 404.
        if (const auto place = placeOfReleaseGroup(path.section(QLatin1Char('/'), 2, 2)))
            return coverArchiveAnswer(coverUrl(place->programme->id, place->index));
    }
    return QByteArray();
}

QStringList DemoBroadcast::environment() const {
    // Every host variable gets this same origin, so each service is answered through the nginx
    // front door.
    const QString origin = nginx_.httpsUrl(QString()).toString();
    QStringList lines = {
        QStringLiteral("ORVANTA_CATALOG_URL=") + origin,
        QStringLiteral("ORVANTA_IMAGE_URL=") + origin,
        QStringLiteral("ORVANTA_CA_FILE=") + test::TestCertificates::instance().caFile,
    };
    for (const QString& name : searchHostVariables)
        lines.append(name + QLatin1Char('=') + origin);
    // Each programme outside the catalog is offered under its format. Here that yields
    // ORVANTA_DEMO_STREAM_AAC=<origin>/night-city.aac and
    // ORVANTA_DEMO_STREAM_HLS=<origin>/hls/mountain-morning.m3u8.
    for (const DemoProgramme& programme : demoProgrammes()) {
        if (!programme.inCatalog)
            lines.append(QStringLiteral("ORVANTA_DEMO_STREAM_%1=%2%3")
                             .arg(programme.format.toUpper(), origin, programme.mount));
    }
    return lines;
}

}  // namespace orvanta::demo
