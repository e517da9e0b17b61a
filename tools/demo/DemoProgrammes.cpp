/*
 * Defines the demo's fixed programmes and builds every document the demo serves about them. These
 * are the in-band titles (some deliberately mis-encoded), the station catalog, now-playing
 * snapshots, and MusicBrainz-style recording-search and Cover Art Archive answers. The programme
 * list is built once into a function-local static, so DemoTrackPlace pointers into it stay valid
 * for the whole run. Search answers link back to tracks through name-based UUIDs. findTrack turns
 * a query into a place, recordingSearchAnswer names that place's release group, and
 * placeOfReleaseGroup maps the id back to the place whose cover the caller serves.
 */
#include "DemoProgrammes.h"

#include "artwork/MatchingText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringEncoder>
#include <QUuid>

namespace orvanta::demo {

namespace {

DemoTune tune(double bpm, QList<QList<int>> chords, bool drums, int notesPerBeat,
              std::uint32_t seed) {
    DemoTune result;
    result.beatsPerMinute = bpm;
    result.chords = std::move(chords);
    result.hasDrums = drums;
    result.arpeggioNotesPerBeat = notesPerBeat;
    result.seed = seed;
    return result;
}

// The order of appends is the order of the catalog, of the directory and of every search.
QList<DemoProgramme> makeProgrammes() {
    QList<DemoProgramme> programmes;
    programmes.append(
        {QStringLiteral("worship"),
         QStringLiteral("Worship"),
         QStringLiteral("Християнська музика"),
         QStringLiteral("/worship.mp3"),
         QStringLiteral("mp3"),
         true,
         tune(72, {{-7, -3, 0}, {-10, -7, -3}, {-14, -10, -7}, {-12, -8, -5}}, false, 2, 11),
         {{QStringLiteral("Світлана Мирна"), QStringLiteral("Тихе світло"),
           QStringLiteral("Ранкова молитва")},
          {QStringLiteral("The Harbour Choir"), QStringLiteral("Still Waters"),
           QStringLiteral("Harbour Songs")},
          {QStringLiteral("Гурт Джерело"), QStringLiteral("Хвала на світанку"),
           QStringLiteral("Джерело")},
          {QStringLiteral("Anna Lowell"), QStringLiteral("Open Sky"), QStringLiteral("Open Sky")},
          {QStringLiteral("Хор Благовіст"), QStringLiteral("Осанна"),
           QStringLiteral("Святкові співи")}},
         0,
         TitleDamage::None});
    // Every second title, at indexes 0, 2 and 4, goes out as its Windows-1251 bytes read as
    // Latin-1.
    programmes.append(
        {QStringLiteral("ukraine"),
         QStringLiteral("Українські хіти"),
         QStringLiteral("Українська музика"),
         QStringLiteral("/ukraine.mp3"),
         QStringLiteral("mp3"),
         true,
         tune(104, {{-12, -9, -5}, {-7, -4, 0}, {-14, -10, -7}, {-9, -5, -2}}, true, 4, 23),
         {{QStringLiteral("Карпатський вітер"), QStringLiteral("Полонина"),
           QStringLiteral("Гори кличуть")},
          {QStringLiteral("Оксана Дніпрова"), QStringLiteral("Зоряна ніч над Києвом"),
           QStringLiteral("Місто")},
          {QStringLiteral("Чорноморці"), QStringLiteral("Хвиля"), QStringLiteral("Море")},
          {QStringLiteral("Ярослав Левчук"), QStringLiteral("Ти моя весна"),
           QStringLiteral("Ти моя весна")},
          {QStringLiteral("Гурт Соняшник"), QStringLiteral("Жовте поле"), QStringLiteral("Степ")},
          {QStringLiteral("Марічка Гай"), QStringLiteral("Ґанок і ґердан"),
           QStringLiteral("Ґанок")}},
         2,
         TitleDamage::Windows1251Bytes});
    // Even indexes are sent UTF-8 read as Latin-1. The ASCII-only first title comes through
    // unchanged.
    programmes.append(
        {QStringLiteral("lounge"),
         QStringLiteral("Lounge Music"),
         QStringLiteral("Музика для відпочинку"),
         QStringLiteral("/lounge.mp3"),
         QStringLiteral("mp3"),
         true,
         tune(88, {{-7, -4, 0, 3}, {-14, -10, -7, -4}, {-9, -5, -2, 2}, {-12, -9, -5, -2}}, true, 2,
              37),
         {{QStringLiteral("Velvet Harbour"), QStringLiteral("Late Train to Lviv"),
           QStringLiteral("Night Lines")},
          {QStringLiteral("Mira Sol"), QStringLiteral("Amber Room"), QStringLiteral("Amber Room")},
          {QStringLiteral("Тарас Оса"), QStringLiteral("Кава о півночі"),
           QStringLiteral("Нічні розмови")},
          {QStringLiteral("The Quiet Owls"), QStringLiteral("Slow Tide"),
           QStringLiteral("Slow Tide")},
          {QStringLiteral("Лаунж Ензо"), QStringLiteral("Дощ на Подолі"), QStringLiteral("Поділ")}},
         2,
         TitleDamage::Latin1Mojibake});
    // Not in the catalog, this programme has no /<id> relay and no now-playing file. It is offered
    // only through ORVANTA_DEMO_STREAM_AAC.
    programmes.append(
        {QStringLiteral("night-city"),
         QStringLiteral("Нічне місто"),
         QString(),
         QStringLiteral("/night-city.aac"),
         QStringLiteral("aac"),
         false,
         tune(92, {{-5, -2, 2}, {-9, -5, -2}, {-14, -10, -7}, {-10, -7, -3}}, true, 2, 41),
         {{QStringLiteral("Neon Rivers"), QStringLiteral("City Lights"),
           QStringLiteral("After Hours")},
          {QStringLiteral("Дарка Вись"), QStringLiteral("Ліхтарі"), QStringLiteral("Ліхтарі")},
          {QStringLiteral("Neon Rivers"), QStringLiteral("Midnight Tram"),
           QStringLiteral("After Hours")}},
         0,
         TitleDamage::None});
    // The mount is the path of the playlist ffmpeg writes under nginx's hls folder. There is no
    // icecast mount and no in-band title.
    programmes.append(
        {QStringLiteral("mountain-morning"),
         QStringLiteral("Гірський ранок"),
         QString(),
         QStringLiteral("/hls/mountain-morning.m3u8"),
         QStringLiteral("hls"),
         false,
         tune(80, {{-4, 0, 3}, {-11, -7, -4}, {-9, -6, -2}, {-16, -12, -9}}, false, 2, 53),
         {{QStringLiteral("Трембіта"), QStringLiteral("Ранок у горах"),
           QStringLiteral("Верховина")}},
         0,
         TitleDamage::None});
    return programmes;
}

// MusicBrainz names release groups by UUID: a name-based one per place.
QString releaseGroupId(const DemoTrackPlace& place) {
    // A fixed namespace gives the same UUID for the same "<id>/<index>", e.g. "worship/0", in
    // every run, in the test and in the server alike.
    static const QUuid demoNamespace(QStringLiteral("{6b1e2298-0b5e-4c1a-9a57-2f0c3d4e5a61}"));
    return QUuid::createUuidV5(demoNamespace,
                               QStringLiteral("%1/%2").arg(place.programme->id).arg(place.index))
        .toString(QUuid::WithoutBraces);
}

QString damaged(const QString& text, TitleDamage damage) {
    switch (damage) {
        case TitleDamage::None:
            return text;
        case TitleDamage::Latin1Mojibake:
            // Each UTF-8 byte becomes one Latin-1 character, so every Cyrillic letter turns into
            // two characters.
            return QString::fromLatin1(text.toUtf8());
        case TitleDamage::Windows1251Bytes: {
            // Each Cyrillic letter becomes one byte, read back as one Latin-1 character. If Qt
            // lacks the codec or the encoding yields nothing, the text goes out undamaged.
            QStringEncoder encoder("windows-1251");
            const QByteArray bytes =
                encoder.isValid() ? QByteArray(encoder.encode(text)) : QByteArray();
            return bytes.isEmpty() ? text : QString::fromLatin1(bytes);
        }
    }
    return text;
}

QString isoDate(const QDateTime& time) {
    // The result is ISO 8601 in UTC with milliseconds, ending in Z.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

}  // namespace

const QList<DemoProgramme>& demoProgrammes() {
    // Built once on first call, with thread-safe static initialisation. Every reference and
    // pointer into it stays valid until exit.
    static const QList<DemoProgramme> programmes = makeProgrammes();
    return programmes;
}

QByteArray inBandTitle(const DemoProgramme& programme, int index) {
    // The track uses the index modulo the playlist size, but the damage test uses the raw index.
    // In lounge, index 5 picks track 0 undamaged, while index 0 is damaged.
    const DemoTrack& track = programme.playlist.at(index % programme.playlist.size());
    const QString text = track.artist + QStringLiteral(" - ") + track.title;
    const bool damage = programme.damageEvery > 0 && index % programme.damageEvery == 0;
    // Damaged text is still encoded as UTF-8, so the bytes sent are valid UTF-8 of the mis-read
    // text.
    return (damage ? damaged(text, programme.damage) : text).toUtf8();
}

QByteArray catalogDocument(const QUrl& origin) {
    QJsonArray stations;
    // sortOrder runs 10, 20, 30 over the catalog programmes in order.
    qint64 order = 10;
    for (const DemoProgramme& programme : demoProgrammes()) {
        if (!programme.inCatalog)
            continue;
        QUrl stream = origin;
        // The stream path is /<id>, which nginx relays to the mount. The mime type and bitrate are
        // fixed, since all catalog programmes are mp3.
        stream.setPath(QLatin1Char('/') + programme.id);
        stations.append(QJsonObject{
            {QStringLiteral("id"), programme.id},
            {QStringLiteral("title"), programme.title},
            {QStringLiteral("subtitle"), programme.subtitle},
            {QStringLiteral("sortOrder"), order},
            {QStringLiteral("isVisible"), true},
            {QStringLiteral("isEnabled"), true},
            {QStringLiteral("stream"),
             QJsonObject{{QStringLiteral("url"), stream.toString()},
                         {QStringLiteral("mimeType"), QStringLiteral("audio/mpeg")},
                         {QStringLiteral("bitrateKbps"), 128}}},
        });
        order += 10;
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("schemaVersion"), 1},
                                     {QStringLiteral("stations"), stations}})
        .toJson(QJsonDocument::Compact);
}

QByteArray nowPlayingSnapshot(const QString& stationId, const DemoTrack& track, const QUrl& cover,
                              int listeners, const QDateTime& since, const QDateTime& until) {
    QJsonObject trackObject{{QStringLiteral("title"), track.title},
                            {QStringLiteral("artist"), track.artist},
                            {QStringLiteral("album"), track.album}};
    // An invalid cover URL leaves artworkUrl out.
    if (cover.isValid())
        trackObject.insert(QStringLiteral("artworkUrl"), cover.toString());
    const QJsonObject snapshot{
        {QStringLiteral("stationId"), stationId},
        {QStringLiteral("eventId"),
         stationId + QLatin1Char('-') + QString::number(since.toSecsSinceEpoch())},
        {QStringLiteral("observedAt"), isoDate(since)},
        {QStringLiteral("expiresAt"), isoDate(until)},
        {QStringLiteral("status"), QStringLiteral("current")},
        {QStringLiteral("track"), trackObject},
        {QStringLiteral("listeners"),
         QJsonObject{{QStringLiteral("count"), listeners},
                     {QStringLiteral("status"), QStringLiteral("current")},
                     {QStringLiteral("observedAt"), isoDate(since)},
                     {QStringLiteral("expiresAt"), isoDate(until)}}},
    };
    return QJsonDocument(snapshot).toJson(QJsonDocument::Compact);
}

std::optional<DemoTrackPlace> findTrack(const QString& recordingQuery) {
    for (const DemoProgramme& programme : demoProgrammes()) {
        for (int i = 0; i < programme.playlist.size(); ++i) {
            const DemoTrack& track = programme.playlist.at(i);
            // The search sends the title as the matching's title key, the
            // artist as the listener reads it.
            if (recordingQuery.contains(
                    QStringLiteral("\"%1\"").arg(CatalogMatching::titleKey(track.title))) &&
                recordingQuery.contains(QStringLiteral("\"%1\"").arg(track.artist)))
                return DemoTrackPlace{&programme, i};
        }
    }
    return std::nullopt;
}

QByteArray recordingSearchAnswer(const std::optional<DemoTrackPlace>& place) {
    QJsonArray recordings;
    // Without a place the answer has count 0 and no recordings.
    if (place) {
        const DemoTrack& track = place->programme->playlist.at(place->index);
        const QJsonObject group{
            {QStringLiteral("id"), releaseGroupId(*place)},
            {QStringLiteral("title"), track.album},
            {QStringLiteral("primary-type"), QStringLiteral("Album")},
        };
        recordings.append(QJsonObject{
            {QStringLiteral("id"), QStringLiteral("recording-%1").arg(place->index)},
            {QStringLiteral("title"), track.title},
            {QStringLiteral("artist-credit"),
             QJsonArray{QJsonObject{{QStringLiteral("name"), track.artist}}}},
            {QStringLiteral("releases"),
             QJsonArray{QJsonObject{{QStringLiteral("status"), QStringLiteral("Official")},
                                    {QStringLiteral("title"), track.album},
                                    {QStringLiteral("release-group"), group}}}},
        });
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("count"), recordings.size()},
                                     {QStringLiteral("offset"), 0},
                                     {QStringLiteral("recordings"), recordings}})
        .toJson(QJsonDocument::Compact);
}

std::optional<DemoTrackPlace> placeOfReleaseGroup(const QString& groupId) {
    for (const DemoProgramme& programme : demoProgrammes()) {
        for (int i = 0; i < programme.playlist.size(); ++i) {
            // Each candidate's UUID is recomputed and compared; an unknown id gives no place.
            if (releaseGroupId({&programme, i}) == groupId)
                return DemoTrackPlace{&programme, i};
        }
    }
    return std::nullopt;
}

QByteArray coverArchiveAnswer(const QUrl& cover) {
    // The same URL serves as the image and both thumbnails, so any size chosen leads to the demo's
    // cover.
    const QJsonObject image{
        {QStringLiteral("front"), true},
        {QStringLiteral("approved"), true},
        {QStringLiteral("image"), cover.toString()},
        {QStringLiteral("thumbnails"), QJsonObject{{QStringLiteral("500"), cover.toString()},
                                                   {QStringLiteral("large"), cover.toString()}}},
    };
    return QJsonDocument(QJsonObject{{QStringLiteral("images"), QJsonArray{image}}})
        .toJson(QJsonDocument::Compact);
}

QString coverPath(const QString& programmeId, int index) {
    // The path has no leading slash, e.g. "covers/lounge-2.jpg". DemoMedia joins it to the folder,
    // and the URL builders add "/".
    return QStringLiteral("covers/%1-%2.jpg").arg(programmeId).arg(index);
}

}  // namespace orvanta::demo
