/*
 * Checks the StationPresentation functions that turn a Station into a genre line, artwork URL,
 * quality line and status text, and that reorder a list. Stations come from stationAt, which sets
 * a fixed title, an optional subtitle and an id, and gives an audio/mpeg stream at 128 kbps only
 * when an address is given. catalog builds addresses on Deployment's catalog host, so the
 * catalog-only rules apply to them. Most checks are tables of inputs paired with expected outputs,
 * and nothing needs a GUI.
 */
#include "app/model/StationPresentation.h"
#include "platform/Deployment.h"

#include <QTest>

using namespace orvanta;
using namespace Qt::StringLiterals;
namespace SP = orvanta::StationPresentation;

namespace {

// An empty address leaves stream unset, which is how the no-stream cases are built.
Station stationAt(const QString& address, std::optional<QString> subtitle = {},
                  const QString& id = u"x"_s) {
    Station station;
    station.id = id;
    station.title = u"Станція"_s;
    station.subtitle = std::move(subtitle);
    if (!address.isEmpty())
        station.stream = Station::Stream{*WebUrl::parse(address), u"audio/mpeg"_s, 128};
    return station;
}

// Follows whatever host Deployment reports, so the rows stay on the catalog host.
QString catalog(const QString& path) {
    return u"https://"_s + Deployment::catalogHost() + path;
}

}  // namespace

class StationPresentationTest : public QObject {
    Q_OBJECT

private slots:
    void genreLines_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("featured");
        // A catalog path with a house genre gives a fixed line and is featured, with no subtitle
        // needed.
        QTest::newRow("worship") << catalog(u"/worship"_s) << QString() << u"x"_s
                                 << u"Християнська музика"_s << true;
        QTest::newRow("ukraine") << catalog(u"/ukraine"_s) << QString() << u"x"_s
                                 << u"Українська музика"_s << true;
        // The house path is taken after the ".mp3" form is mapped to the plain one.
        QTest::newRow("lounge.mp3") << catalog(u"/lounge.mp3"_s) << QString() << u"x"_s
                                    << u"Музика для відпочинку"_s << true;
        // A catalog path without a house genre falls back to the subtitle and is not featured.
        QTest::newRow("other catalog path")
            << catalog(u"/spotify.mp3"_s) << u"Spotify"_s << u"x"_s << u"Spotify"_s << false;
        // The personal:1 id gives the own-station line, even with no subtitle and an ordinary
        // address.
        QTest::newRow("own station") << u"https://radio.example/live"_s << QString()
                                     << u"personal:1"_s << u"Власна станція"_s << false;
        // With no subtitle and an ordinary id, a non-catalog address gets the generic line.
        QTest::newRow("nothing to say") << u"https://radio.example/live"_s << QString() << u"x"_s
                                        << u"Інтернет-радіо"_s << false;
        // Without a stream the subtitle is shown as it is.
        QTest::newRow("no stream") << QString() << u"Новини"_s << u"x"_s << u"Новини"_s << false;
    }
    void genreLines() {
        QFETCH(QString, address);
        QFETCH(QString, subtitle);
        QFETCH(QString, id);
        QFETCH(QString, line);
        QFETCH(bool, featured);
        // An empty subtitle column is turned into nullopt, so no row tests an empty-string
        // subtitle.
        const Station station = stationAt(
            address, subtitle.isEmpty() ? std::nullopt : std::optional<QString>(subtitle), id);
        QCOMPARE(SP::genreLine(station), line);
        QCOMPARE(SP::isFeatured(station), featured);
    }

    void genreLineWithoutAStation() {
        // With no station at all the line is in English, not in the language of the other lines.
        QCOMPARE(SP::genreLine(std::nullopt), u"Personal Internet Radio"_s);
    }

    void statusTexts() {
        // Connecting, buffering and reconnecting share one text, so the user sees no difference
        // between them.
        const QList<std::pair<PlaybackPhase, QString>> table{
            {PlaybackPhase::idle, u"Готовий до ефіру"_s},
            {PlaybackPhase::connecting, u"Підключення…"_s},
            {PlaybackPhase::buffering, u"Підключення…"_s},
            {PlaybackPhase::reconnecting, u"Підключення…"_s},
            {PlaybackPhase::playing, u"Прямий ефір"_s},
            {PlaybackPhase::paused, u"Пауза"_s},
            {PlaybackPhase::interrupted, u"Перервано"_s},
            {PlaybackPhase::failed, u"Немає зв’язку"_s},
        };
        for (const auto& [phase, text] : table)
            QCOMPARE(SP::statusText(phase), text);
    }

    void stationPictures() {
        // A catalog station's picture is named after its path with .mp3 dropped, so /lounge.mp3
        // gives /images/radio/lounge.jpg on the image origin; /jazz and non-catalog addresses get
        // no picture.
        Station own = stationAt(catalog(u"/lounge.mp3"_s));
        QUrl expected = Deployment::imageOrigin();
        expected.setPath(u"/images/radio/lounge.jpg"_s);
        QCOMPARE(SP::stationArtworkURL(own), expected);
        expected.setPath(u"/images/radio/spotify.jpg"_s);
        QCOMPARE(SP::stationArtworkURL(stationAt(catalog(u"/spotify.mp3"_s))), expected);
        QCOMPARE(SP::stationArtworkURL(stationAt(catalog(u"/jazz"_s))), std::nullopt);
        QCOMPARE(SP::stationArtworkURL(stationAt(u"https://radio.example/live"_s)), std::nullopt);
        // An artwork URL set on the station itself wins over the catalog picture.
        own.artworkUrl = WebUrl::parse(u"https://images.example/own.png"_s);
        QCOMPARE(SP::stationArtworkURL(own), QUrl(u"https://images.example/own.png"_s));
    }

    void qualityLines() {
        // Only audio/mpeg is named as MP3, and audio/aac gets the generic audio label; without a
        // bitrate, or without a station, the line falls back to one fixed text.
        Station station = stationAt(u"https://radio.example/live"_s);
        station.stream->bitrateKbps = 128;
        station.stream->mimeType = u"audio/aac"_s;
        QCOMPARE(SP::qualityLine(station), u"128 кбіт/с · Аудіо"_s);
        station.stream->mimeType = u"audio/mpeg"_s;
        QCOMPARE(SP::qualityLine(station), u"128 кбіт/с · MP3"_s);
        station.stream->bitrateKbps.reset();
        QCOMPARE(SP::qualityLine(station), u"Онлайн-радіо"_s);
        QCOMPARE(SP::qualityLine(std::nullopt), u"Онлайн-радіо"_s);
    }

    void listMoves_data() {
        QTest::addColumn<QList<int>>("offsets");
        QTest::addColumn<int>("destination");
        // A destination counts positions in the original list, from 0 to its size, and the moved
        // items go in before that position.
        QTest::addColumn<QStringList>("result");  // empty: refused
        QTest::newRow("first to the end")
            << QList<int>{0} << 4 << QStringList{u"b"_s, u"c"_s, u"d"_s, u"a"_s};
        QTest::newRow("last to the front")
            << QList<int>{3} << 0 << QStringList{u"d"_s, u"a"_s, u"b"_s, u"c"_s};
        QTest::newRow("onto its own place")
            << QList<int>{1} << 1 << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
        // Destination 2 is the place just after b, so b stays where it is.
        QTest::newRow("just after itself")
            << QList<int>{1} << 2 << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
        // Moved items keep their list order, not the order of offsets: a and d leave, b and c
        // remain, and both go in before c, giving b a d c.
        QTest::newRow("two keep their order")
            << QList<int>{3, 0} << 2 << QStringList{u"b"_s, u"a"_s, u"d"_s, u"c"_s};
        // Offsets outside 0 to 3 and a destination above 4 are refused with nullopt.
        QTest::newRow("offset out of range") << QList<int>{4} << 0 << QStringList{};
        QTest::newRow("negative offset") << QList<int>{-1} << 0 << QStringList{};
        QTest::newRow("destination out of range") << QList<int>{0} << 5 << QStringList{};
    }
    void listMoves() {
        QFETCH(QList<int>, offsets);
        QFETCH(int, destination);
        QFETCH(QStringList, result);
        const QStringList order{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
        const std::optional<QStringList> moved = SP::movedOrder(order, offsets, destination);
        // An empty expected list encodes a refusal, so no row expects an empty result.
        if (result.isEmpty())
            QVERIFY(!moved);
        else
            QCOMPARE(moved, result);
    }
};

QTEST_GUILESS_MAIN(StationPresentationTest)
#include "test_station_presentation.moc"
