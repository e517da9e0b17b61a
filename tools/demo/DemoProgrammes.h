#pragma once

#include "DemoSynth.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace orvanta::demo {

// An invented track of a demo playlist.
struct DemoTrack {
    QString artist;
    QString title;
    QString album;

    friend bool operator==(const DemoTrack&, const DemoTrack&) = default;
};

// How a programme's in-band titles reach the listener: as sent, or damaged
// the way real stations damage them (UTF-8 read as Latin-1, or a title sent
// in Windows-1251 bytes), so that the title repair has work to do.
enum class TitleDamage { None, Latin1Mojibake, Windows1251Bytes };

// One programme of the demo broadcast.
struct DemoProgramme {
    QString id;     // catalog station id; also the mount's name
    QString title;  // catalog title
    QString subtitle;
    QString mount;   // icecast mount, e.g. "/worship.mp3"
    QString format;  // "mp3", "aac" or "hls"
    bool inCatalog = true;
    DemoTune tune;
    QList<DemoTrack> playlist;
    // Every how many titles one is sent damaged (0: never).
    int damageEvery = 0;
    TitleDamage damage = TitleDamage::None;
};

// The house programmes of the catalog (worship, ukraine, lounge) and two
// programmes for personal stations (one AAC stream, one HLS stream).
const QList<DemoProgramme>& demoProgrammes();

// The in-band title of the `index`th track of a programme as icecast is to
// receive it: "Artist - Title", damaged when its turn comes. The bytes are
// what goes into the stream.
QByteArray inBandTitle(const DemoProgramme& programme, int index);

// The catalog document listing the catalog programmes at `origin`.
QByteArray catalogDocument(const QUrl& origin);

// A now-playing snapshot of `track` on air since `since`, valid until `until`.
QByteArray nowPlayingSnapshot(const QString& stationId, const DemoTrack& track, const QUrl& cover,
                              int listeners, const QDateTime& since, const QDateTime& until);

// Where an invented track is: its programme and place in the playlist.
struct DemoTrackPlace {
    const DemoProgramme* programme = nullptr;
    int index = -1;
};

// The invented track a MusicBrainz recording query asks for (its artist and
// its title key both in the query), if any.
std::optional<DemoTrackPlace> findTrack(const QString& recordingQuery);

// A MusicBrainz recording search answer: the track as an official album
// release whose group id names its place, or no recordings.
QByteArray recordingSearchAnswer(const std::optional<DemoTrackPlace>& place);

// The place a release group id of recordingSearchAnswer names.
std::optional<DemoTrackPlace> placeOfReleaseGroup(const QString& groupId);

// A Cover Art Archive answer: one approved front cover at `cover`.
QByteArray coverArchiveAnswer(const QUrl& cover);

// The file name of a track's cover, e.g. "covers/ukraine-3.jpg".
QString coverPath(const QString& programmeId, int index);

}  // namespace orvanta::demo
