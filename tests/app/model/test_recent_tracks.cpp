/*
 * Tests the recently played list. RecentTracks records a track against a station and reports
 * whether it added a new entry, merged into an existing one or ignored the track. It keeps a
 * bounded list, newest first, and encodes to and decodes from a stored form that refuses damaged
 * input. RecentTracksModel wraps that list with a clock and a file. It delays writing until
 * writeDelay has passed on the clock, and writes any pending change when it is destroyed.
 * ManualClock moves time only when the test advances it, and TemporaryHome gives each test a
 * scratch home folder.
 */
#include "ManualClock.h"
#include "TemporaryHome.h"
#include "app/model/RecentTracks.h"
#include "app/model/RecentTracksModel.h"
#include "platform/Folders.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

namespace {

// Builds a RadioTrack with the title first and the artist second. An empty artist becomes no
// artist at all, the third field is always empty, and the artwork and store links pass through
// unchanged.
RadioTrack track(const QString& artist, const QString& title,
                 std::optional<QUrl> artwork = std::nullopt,
                 std::optional<QUrl> store = std::nullopt) {
    return RadioTrack{title, artist.isEmpty() ? std::nullopt : std::optional(artist), std::nullopt,
                      std::move(artwork), std::move(store)};
}

// A fixed UTC moment used as the play time, so the stored times compare exactly.
const QDateTime nine(QDate(2026, 12, 13), QTime(21, 0), QTimeZone::utc());

// Collects each entry's copyText in list order, which is newest first: "59" is first in the
// fifty-entry test. copyText joins the artist and title with " — ", or gives the title alone when
// there is no artist.
QStringList titles(const RecentTracks& tracks) {
    QStringList shown;
    for (const RecentTrack& entry : tracks.entries())
        shown.append(entry.copyText());
    return shown;
}

}  // namespace

class RecentTracksTest : public QObject {
    Q_OBJECT

private slots:
    void repeatedTitlesAreOneEntryThatGainsItsCover() {
        RecentTracks tracks;
        using Change = RecentTracks::Change;
        // The first record of a song on station "a" adds an entry.
        QCOMPARE(tracks.record(track(u"Артист"_s, u"Пісня"_s), u"a"_s, u"Альфа"_s, nine),
                 Change::added);
        // The station repeats the title, in other letters' case too.
        QCOMPARE(tracks.record(track(u"Артист"_s, u"Пісня"_s), u"a"_s, u"Альфа"_s, nine.addSecs(5)),
                 Change::none);
        // An artist and title that differ only in letter case still match the existing entry. That
        // entry keeps its first play time, as the check on playedAt below shows.
        QCOMPARE(tracks.record(track(u"АРТИСТ"_s, u"пісня"_s), u"a"_s, u"Альфа"_s, nine),
                 Change::none);
        // The cover search finds a cover and a store page.
        const QUrl cover(u"https://covers.example/1.jpg"_s);
        const QUrl store(u"https://music.example/track/1"_s);
        // The same song arriving with a cover and a store link fills in those links on the
        // existing entry instead of adding a second one.
        QCOMPARE(tracks.record(track(u"Артист"_s, u"Пісня"_s, cover, store), u"a"_s, u"Альфа"_s,
                               nine.addSecs(9)),
                 Change::merged);
        QCOMPARE(tracks.entries().size(), 1);
        // The merge kept the original time nine, not nine plus nine seconds.
        QCOMPARE(tracks.entries()[0].playedAt, nine);
        QCOMPARE(tracks.entries()[0].artworkUrl, cover);
        QCOMPARE(tracks.entries()[0].storeUrl, store);

        // The same song on another station, and a later return of the
        // first song, are new entries.
        tracks.record(track(u"Артист"_s, u"Пісня"_s), u"b"_s, u"Бета"_s, nine);
        // A different song on station b comes between the two plays of the first song on b.
        tracks.record(track(u"Інший"_s, u"Друга"_s), u"b"_s, u"Бета"_s, nine);
        tracks.record(track(u"Артист"_s, u"Пісня"_s), u"b"_s, u"Бета"_s, nine);
        // Newest first: the second play on b, then the other song, then the first play on b, then
        // the original play on a. A repeat becomes a new entry after another song has come
        // between, or when it is on another station.
        QCOMPARE(titles(tracks), (QStringList{u"Артист — Пісня"_s, u"Інший — Друга"_s,
                                              u"Артист — Пісня"_s, u"Артист — Пісня"_s}));
    }

    void titlesWithoutASongAreNotRecorded() {
        RecentTracks tracks;
        using Change = RecentTracks::Change;
        // A title of spaces only, with no artist, is not recorded.
        QCOMPARE(tracks.record(track({}, u"  "_s), u"a"_s, u"Альфа"_s, nine), Change::none);
        // A stream that announces only its own name.
        QCOMPARE(tracks.record(track({}, u"Альфа"_s), u"a"_s, u"Альфа"_s, nine), Change::none);
        // Any other title without an artist is added, and copyText is the title alone.
        QCOMPARE(tracks.record(track({}, u"Лише назва"_s), u"a"_s, u"Альфа"_s, nine),
                 Change::added);
        QCOMPARE(tracks.entries()[0].copyText(), u"Лише назва"_s);
        // Links only to web pages.
        tracks.record(
            track(u"X"_s, u"Y"_s, QUrl(u"file:///etc/passwd"_s), QUrl(u"javascript:alert(1)"_s)),
            u"a"_s, u"Альфа"_s, nine);
        // Entry 0 is the X — Y track just recorded. Its file: and javascript: links were both
        // dropped, so both fields are empty.
        QVERIFY(!tracks.entries()[0].artworkUrl);
        QVERIFY(!tracks.entries()[0].storeUrl);
    }

    void theListKeepsTheNewestFifty() {
        RecentTracks tracks;
        // Sixty records with distinct titles and rising times. The list keeps only capacity
        // entries: the newest is "59" and the oldest kept is "10", since 60 − 50 = 10.
        for (int i = 0; i < 60; ++i)
            tracks.record(track(u"A"_s, QString::number(i)), u"a"_s, u"Альфа"_s, nine.addSecs(i));
        QCOMPARE(tracks.entries().size(), RecentTracks::capacity);
        QCOMPARE(tracks.entries().first().title, u"59"_s);
        QCOMPARE(tracks.entries().last().title, u"10"_s);
    }

    void storedFormRoundTripsAndRefusesDamage() {
        RecentTracks tracks;
        tracks.record(track(u"Артист"_s, u"Пісня"_s, QUrl(u"https://c.example/1.jpg"_s),
                            QUrl(u"https://s.example/1"_s)),
                      u"a"_s, u"Альфа"_s, nine);
        const QUrl stationPicture(u"https://images.example/radio/b.jpg"_s);
        // The sixth argument is the station's picture, which is used when the track brings no
        // cover.
        tracks.record(track({}, u"Без виконавця"_s), u"b"_s, u"Бета"_s, nine.addSecs(200),
                      stationPicture);
        // Without a cover the station's picture is shown.
        QCOMPARE(tracks.entries()[0].pictureUrl(), stationPicture);
        // The older entry has its own cover, so pictureUrl returns that cover.
        QCOMPARE(tracks.entries()[1].pictureUrl(), QUrl(u"https://c.example/1.jpg"_s));
        // Encoding and then decoding gives back entries equal to the originals.
        const Outcome<RecentTracks> back = RecentTracks::decode(tracks.encode());
        QVERIFY(back);
        QCOMPARE(back.value().entries(), tracks.entries());

        // Inputs that must all fail to decode: empty bytes, truncated JSON, an object instead of
        // an array, an entry without playedAt, an unreadable playedAt, an out-of-range number, and
        // one byte more than maxFileBytes.
        const QList<QByteArray> damaged{
            "",
            "{",
            "{}",
            R"([{"stationId":"a","stationTitle":"A","title":"T"}])",
            R"([{"playedAt":"yesterday","stationId":"a","stationTitle":"A","title":"T"}])",
            R"([{"playedAt":1e300,"stationId":"a","stationTitle":"A","title":"T"}])",
            QByteArray(RecentTracks::maxFileBytes + 1, ' '),
        };
        // The failure message shows at most the first 80 bytes of the input.
        for (const QByteArray& bytes : damaged)
            QVERIFY2(!RecentTracks::decode(bytes), bytes.left(80).constData());
    }

    void theListIsKeptInItsFileWrittenOnceAfterABurst() {
        TemporaryHome home;
        ManualClock clock;
        const QString file = RecentTracksModel::defaultFilePath();
        {
            RecentTracksModel model(clock, file);
            QSignalSpy count(&model, &RecentTracksModel::countChanged);
            model.record(track(u"Артист"_s, u"Пісня"_s), u"a"_s, u"Альфа"_s);
            // The repeat with a cover merges into the existing entry. There is still one row, and
            // countChanged fired only for the first record.
            model.record(track(u"Артист"_s, u"Пісня"_s, QUrl(u"https://c.example/1.jpg"_s)), u"a"_s,
                         u"Альфа"_s);
            QCOMPARE(model.rowCount(), 1);
            QCOMPARE(count.count(), 1);
            // Nothing is written before the delay has passed on the manual clock. Advancing the
            // clock by writeDelay then causes a single write for both records.
            QVERIFY(!QFile::exists(file));
            clock.advance(RecentTracksModel::writeDelay);
            QVERIFY(QFile::exists(file));
            const QModelIndex top = model.index(0);
            QCOMPARE(top.data(RecentTracksModel::CopyTextRole).toString(), u"Артист — Пісня"_s);
            QCOMPARE(top.data(RecentTracksModel::StationTitleRole).toString(), u"Альфа"_s);
            QCOMPARE(top.data(RecentTracksModel::ArtworkUrlRole).toUrl(),
                     QUrl(u"https://c.example/1.jpg"_s));
            // A change not yet written goes out when the program ends.
            model.record(track(u"Інший"_s, u"Друга"_s), u"a"_s, u"Альфа"_s);
        }
        // The last record was still pending when the model left scope at the closing brace. Its
        // destruction wrote it, so the reopened model has two rows with the newest song at row 0.
        RecentTracksModel again(clock, file);
        QCOMPARE(again.rowCount(), 2);
        QCOMPARE(again.index(0).data(RecentTracksModel::TitleRole).toString(), u"Друга"_s);
    }

    void aDamagedFileStartsAnEmptyListWithALogLine() {
        TemporaryHome home;
        ManualClock clock;
        const QString file = RecentTracksModel::defaultFilePath();
        // An entry whose title is a number makes the whole file unreadable. The model logs the
        // warning and starts with an empty list.
        QVERIFY(Folders::writeAtomically(file, "[{\"title\": 5}]"));
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(u"Recently played list not read; starting empty"_s));
        RecentTracksModel model(clock, file);
        QCOMPARE(model.rowCount(), 0);
        model.record(track(u"Артист"_s, u"Пісня"_s), u"a"_s, u"Альфа"_s);
        // flush writes at once without advancing the clock. The file then decodes, so the damaged
        // content has been replaced.
        model.flush();
        QVERIFY(RecentTracks::decode(Folders::readWhole(file).value()));
    }
};

QTEST_GUILESS_MAIN(RecentTracksTest)
#include "test_recent_tracks.moc"
