/*
 * Checks the demo's material against the program's own readers. Each programme's tune must render
 * to the expected number of samples at a moderate loudness. Every in-band title, damaged or not,
 * must decode back to its playlist artist and title. The catalog and a now-playing snapshot must
 * decode. The cover-search answers must lead from each track's query to its release group and
 * cover. Every slot walks demoProgrammes() and passes the generated bytes straight to the
 * decoders, so any drift between the demo and the program fails here.
 */
#include "DemoProgrammes.h"
#include "DemoSynth.h"
#include "artwork/MusicBrainzAnswers.h"
#include "nowplaying/APIJSON.h"
#include "nowplaying/NowPlayingSnapshot.h"
#include "nowplaying/RadioTrack.h"
#include "stations/CatalogDecoding.h"

#include <QTest>

#include <algorithm>
#include <cmath>

using namespace orvanta;
using namespace orvanta::demo;

// The demo's material read by the program's own decoders: what the demo
// serves must be what the program accepts, and its damaged titles must be
// ones the title repair mends.
class DemoProgrammesTest : public QObject {
    Q_OBJECT

private slots:
    void tunesAreMusicInRangeAndOfTheirLength() {
        for (const DemoProgramme& programme : demoProgrammes()) {
            // Rendering at 8000 Hz keeps the test quick. The expected size is the duration times
            // the rate, floored, times two values per frame: a 40.3 s tune gives 322400 frames, so
            // 644800 floats.
            const std::vector<float> samples = renderTune(programme.tune, 8000);
            QCOMPARE(static_cast<double>(samples.size()),
                     std::floor(tuneSeconds(programme.tune) * 8000) * 2);
            double energy = 0;
            float peak = 0;
            for (float sample : samples) {
                energy += double(sample) * sample;
                peak = std::max(peak, std::abs(sample));
            }
            // The RMS runs over every value of both channels. The bounds 0.05 to 0.7 reject a
            // near-silent tune and one pushed close to full scale, and the peak must stay within
            // 1.0, the full scale of float samples.
            const double rms = std::sqrt(energy / samples.size());
            QVERIFY2(peak <= 1.0f, qPrintable(programme.id));
            QVERIFY2(rms > 0.05 && rms < 0.7,
                     qPrintable(programme.id + " " + QString::number(rms)));
            QVERIFY(tuneSeconds(programme.tune) > 30);
        }
    }

    void damagedTitlesAreRepairedToTheOriginals() {
        int damaged = 0;
        for (const DemoProgramme& programme : demoProgrammes()) {
            for (int i = 0; i < programme.playlist.size(); ++i) {
                // inBandTitle returns bytes. Reading them as UTF-8 gives the text a stream-title
                // reader would get.
                const QString sent = QString::fromUtf8(inBandTitle(programme, i));
                const DemoTrack& original = programme.playlist.at(i);
                // A title that no longer contains the plain title counts as damaged. Identical
                // damaged text would not be counted.
                if (!sent.contains(original.title))
                    ++damaged;
                const std::optional<RadioTrack> track = RadioTrack::fromStreamTitle(sent);
                QVERIFY2(track, qPrintable(sent));
                // Whatever the damage, the repair must give back exactly the playlist's artist and
                // title.
                QCOMPARE(track->displayArtist().value_or(QString()), original.artist);
                QCOMPARE(track->displayTitle().value_or(QString()), original.title);
            }
        }
        // Only even indexes of ukraine and lounge are damaged. Latin-1 mojibake leaves an
        // ASCII-only title such as lounge's first unchanged, so ukraine's 0, 2, 4 and lounge's 2
        // and 4 give five.
        QVERIFY(damaged >= 4);
    }

    void theCatalogAndSnapshotsDecode() {
        const QUrl origin(QStringLiteral("https://127.0.0.1:8443"));
        // The origin is only written into the document; nothing is contacted.
        const Outcome<StationCatalog> catalog = decodeCatalog(catalogDocument(origin));
        QVERIFY(!catalog.failed());
        QStringList paths;
        for (const Station& station : catalog.value().stations) {
            QVERIFY(station.isPlayable());
            paths.append(station.stream->url.toQUrl().path());
        }
        // catalogDocument builds the paths as /<id> in programme order. night-city and
        // mountain-morning are absent because they are not in the catalog.
        QCOMPARE(paths, (QStringList{"/worship", "/ukraine", "/lounge"}));

        const QDateTime now = QDateTime::currentDateTimeUtc();
        const DemoTrack& track = demoProgrammes().first().playlist.first();
        // The snapshot is valid from now to 30 s later, so asking at `now` falls inside that
        // window and must yield the first track and the count 200.
        const Outcome<NowPlayingSnapshot> snapshot = APIJSON::decode<NowPlayingSnapshot>(
            nowPlayingSnapshot("worship", track, QUrl("https://127.0.0.1:8443/covers/w.jpg"), 200,
                               now, now.addSecs(30)));
        QVERIFY(!snapshot.failed());
        QCOMPARE(snapshot.value().currentTrack(now)->title, track.title);
        QCOMPARE(snapshot.value().currentListenerCount(now), std::optional<qint64>(200));
    }

    // The cover search's own query and answer readers find each invented
    // track's cover, and nothing for a track the demo does not play.
    void musicBrainzAndTheCoverArchiveKnowTheInventedTracks() {
        const QUrl origin(QStringLiteral("https://127.0.0.1:8443"));
        for (const DemoProgramme& programme : demoProgrammes()) {
            for (int i = 0; i < programme.playlist.size(); ++i) {
                const DemoTrack& track = programme.playlist.at(i);
                // searchQuery is the program's own query builder. findTrack must map its output
                // back to this very programme and index, so the quoting of title key and artist
                // has to match on both sides.
                const auto place =
                    findTrack(MusicBrainzAnswers::searchQuery(track.title, track.artist));
                QVERIFY2(place && place->programme == &programme && place->index == i,
                         qPrintable(track.title));
                // The answer holds one recording with one official release, so ranking must give a
                // single candidate whose group id leads back to the same place.
                const auto candidates = MusicBrainzAnswers::rankRecordings(
                    recordingSearchAnswer(place), track.title, track.artist);
                QVERIFY(!candidates.failed());
                QCOMPARE(candidates.value().size(), 1);
                const auto found = placeOfReleaseGroup(candidates.value().first().groupId);
                QVERIFY(found && found->programme == &programme && found->index == i);
                // The cover is resolved against the origin, which is also passed to chooseCover as
                // the configured host, so the answer's image must be accepted as it stands.
                const QUrl cover = origin.resolved(QUrl("/" + coverPath(programme.id, i)));
                QCOMPARE(MusicBrainzAnswers::chooseCover(coverArchiveAnswer(cover), origin).value(),
                         std::optional<QUrl>(cover));
            }
        }
        // An unknown track has no place, and an answer with no recordings must rank to an empty
        // list rather than fail.
        QVERIFY(!findTrack(MusicBrainzAnswers::searchQuery("Unknown Title", "Unknown Artist")));
        QVERIFY(MusicBrainzAnswers::rankRecordings(recordingSearchAnswer(std::nullopt), "A", "B")
                    .value()
                    .isEmpty());
    }
};

QTEST_GUILESS_MAIN(DemoProgrammesTest)
#include "test_demo_programmes.moc"
