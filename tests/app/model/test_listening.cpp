/*
 * Exercises the listening behaviour around a playing station: pausing when the machine sleeps and
 * resuming on wake, the sleep timer's fade, the list of songs heard, and song notifications. Each
 * test builds a `Listening` scene, then drives it through the harness's fake sleep watcher, fake
 * clock and fake engine reports, calling `h.settle()` after events that only take effect on a
 * later turn of the event loop. Preferences stored in the harness outlive `h.make()`, so
 * rebuilding the model shows what was persisted.
 */
#include "ModelHarness.h"
#include "app/model/ListeningBinding.h"
#include "app/model/RadioModel.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

namespace {

// A model with two stations, playing the first.
struct Listening {
    // The harness is owned by the scene, so every object the tests reach through `h` lives as long
    // as the scene.
    ModelHarness h;
    // `before` runs after the stations are stored but before the model is made, so a test can
    // change the harness that the model starts from.
    explicit Listening(std::function<void(ModelHarness&)> before = {}) {
        // Marked as seeded, so the start adds no house stations and the list is exactly alpha then
        // beta.
        h.markSeeded();
        h.storePersonal({alpha, beta});
        if (before)
            before(h);
        h.make();
        // Toggling playback with nothing yet playing starts the first station, alpha; `sound()`
        // then reports that audio is heard.
        h.m().togglePlayback();
        sound();
    }
    // Each report carries the generation read at the moment of the call, so it matches the
    // playback started last.
    void sound() { h.engine->report(EngineEvent::playing(), h.c().state().generation); }
    // Sends only the raw stream title, with the other song fields left empty, so any artist and
    // title split is left to the model.
    void title(const QString& streamTitle) {
        h.engine->report(EngineEvent::metadata(StreamSongFields{streamTitle, {}, {}}),
                         h.c().state().generation);
    }
    ListeningBinding& l() { return *h.m().listening(); }
};

}  // namespace

class ListeningTest : public QObject {
    Q_OBJECT

private slots:
    // Each row names what happens between the sleep and the wake; only the row where nothing
    // happens expects playback to come back.
    void wakingResumesOnlyAPauseTheSleepMade_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("resumes");
        QTest::newRow("nothing") << u""_s << true;
        QTest::newRow("the preference is off") << u"preference off"_s << false;
        QTest::newRow("the listener played and paused") << u"play and pause"_s << false;
        QTest::newRow("the listener paused again") << u"pause"_s << false;
        QTest::newRow("another station was chosen") << u"select"_s << false;
        QTest::newRow("a sleep timer was running") << u"timer"_s << false;
        QTest::newRow("it was paused before the sleep") << u"paused before"_s << false;
    }
    void wakingResumesOnlyAPauseTheSleepMade() {
        QFETCH(QString, meanwhile);
        QFETCH(bool, resumes);
        Listening s;
        ModelHarness& h = s.h;
        // Resuming after sleep is on by default.
        QCOMPARE(s.l().resumesAfterSleep(), true);
        // The timer and the earlier pause are set up before the sleep, so the sleep itself makes
        // no pause of its own to undo.
        if (meanwhile == u"timer"_s)
            h.m().sleepTimer()->start(30);
        if (meanwhile == u"paused before"_s)
            h.c().pause(PauseReason::user);
        // The sleep takes effect only once the event loop turns, hence the settle before checking
        // the state.
        h.sleepWatch->sleep();
        h.settle();
        QCOMPARE(h.c().state().phase, PlaybackPhase::paused);
        QCOMPARE(h.c().state().pauseReason, PauseReason::user);
        // The sleep ends a running timer.
        QVERIFY(!h.m().sleepTimer()->isActive());

        // These steps come after the sleep: each one leaves the listener, not the sleep, as the
        // cause of the current state.
        if (meanwhile == u"preference off"_s)
            s.l().setResumesAfterSleep(false);
        if (meanwhile == u"play and pause"_s) {
            h.c().play();
            h.c().pause(PauseReason::user);
        }
        if (meanwhile == u"pause"_s)
            h.c().pause(PauseReason::user);
        if (meanwhile == u"select"_s) {
            h.c().select(beta.stationId());
            h.c().pause(PauseReason::user);
        }
        // The number of plays is taken here so that exactly one new play can be counted on a
        // resume, and none otherwise.
        const qsizetype playsBefore = h.engine->plays.size();
        h.sleepWatch->wake();
        h.settle();
        QCOMPARE(h.c().state().wantsPlayback, resumes);
        // When it resumes, the play goes to alpha, the station that was on before the sleep.
        QCOMPARE(h.engine->plays.size(), playsBefore + (resumes ? 1 : 0));
        if (resumes)
            QCOMPARE(h.engine->plays.last().url, alpha.url.text());

        // A wake is used once: a second one without a sleep changes nothing.
        h.c().pause(PauseReason::user);
        h.sleepWatch->wake();
        h.settle();
        QVERIFY(!h.c().state().wantsPlayback);
    }

    // The model is made twice over the same harness preferences, so the second model reads back
    // what the first stored.
    void theResumePreferenceIsKept() {
        ModelHarness h;
        h.markSeeded();
        h.make();
        h.m().listening()->setResumesAfterSleep(false);
        h.m().listening()->setNotifiesSongs(true);
        // The preference is written at once, not only when the model is rebuilt.
        QCOMPARE(h.preferences.boolean(ListeningBinding::resumesAfterSleepKey), false);
        h.make();
        QCOMPARE(h.m().listening()->resumesAfterSleep(), false);
        QCOMPARE(h.m().listening()->notifiesSongs(), true);
    }

    // Two sleep notices before a single wake: the second must not overwrite the record that the
    // first one made the pause, or the wake would not resume.
    void aSecondSleepNoticeKeepsTheFirstPause() {
        Listening s;
        ModelHarness& h = s.h;
        h.sleepWatch->sleep();
        h.sleepWatch->sleep();
        h.settle();
        h.sleepWatch->wake();
        h.settle();
        QVERIFY(h.c().state().wantsPlayback);
    }

    // The timer is started with 15, and the clock is advanced by 15 × 60 − 5 = 895 seconds, so the
    // timer runs in minutes and this is five seconds before its end.
    void theSleepTimerFadesThenPausesAndGivesTheVolumeBack() {
        Listening s;
        ModelHarness& h = s.h;
        h.m().setVolume(0.8);
        h.m().sleepTimer()->start(15);
        h.clock.advance(15 * 60.0 - 5.0);
        // At that point the engine plays at a quarter of the chosen volume: 0.8 × 0.25 = 0.2,
        // within 0.001.
        QVERIFY(std::abs(h.engine->volume() - 0.8f * 0.25f) < 1e-3);
        // The listener's volume itself is untouched.
        QCOMPARE(h.m().volume(), 0.8);
        QCOMPARE(h.preferences.number(RadioModel::volumeKey), 0.8);
        // The last five seconds end the timer: playback is paused as if by the listener, and the
        // engine gets the full 0.8 back.
        h.clock.advance(5.0);
        QCOMPARE(h.c().state().phase, PlaybackPhase::paused);
        QCOMPARE(h.c().state().pauseReason, PauseReason::user);
        QCOMPARE(h.engine->volume(), 0.8f);
        QVERIFY(!h.m().sleepTimer()->isActive());
    }

    void playedSongsAreListedOnce() {
        Listening s;
        ModelHarness& h = s.h;
        RecentTracksModel& recent = *h.m().recentTracks();
        s.title(u"Океан Ельзи - Обійми"_s);
        // The same title twice in a row makes one entry; the one-second advance before the next
        // title keeps the entries at different times.
        s.title(u"Океан Ельзи - Обійми"_s);
        h.clock.advance(1.0);
        s.title(u"Бумбокс - Вахтерам"_s);
        QCOMPARE(recent.rowCount(), 2);
        // Row 0 is the newest song, and its copy text joins artist and title with an em dash where
        // the stream used a plain hyphen.
        QCOMPARE(recent.index(0).data(RecentTracksModel::CopyTextRole).toString(),
                 u"Бумбокс — Вахтерам"_s);
        QCOMPARE(recent.index(1).data(RecentTracksModel::StationTitleRole).toString(), alpha.title);
        // Nothing is heard while paused.
        h.c().pause(PauseReason::user);
        s.title(u"Хтось - Щось"_s);
        QCOMPARE(recent.rowCount(), 2);
    }

    // `focused` is captured by reference, so flipping it later changes what the focus check
    // reports for the rest of the test.
    void aNewSongIsToldOnceWhileTheWindowIsElsewhere() {
        bool focused = false;
        Listening s;
        ModelHarness& h = s.h;
        s.l().setFocusCheck([&focused] { return focused; });
        s.title(u"Артист - Пісня"_s);
        // With notifications off, a full delay passes and nothing is told.
        h.clock.advance(ListeningBinding::notificationDelay);
        // Off until the listener turns it on.
        QCOMPARE(h.notifier->songs.size(), 0);

        s.l().setNotifiesSongs(true);
        s.title(u"Артист - Перша"_s);
        s.title(u"Артист - Друга"_s);
        // Half a second short of the delay after the second title, still nothing is told; the
        // first title was replaced before its delay ran out.
        h.clock.advance(ListeningBinding::notificationDelay - 0.5);
        QCOMPARE(h.notifier->songs.size(), 0);
        h.clock.advance(0.5);
        // Only the song still on air is told.
        QCOMPARE(h.notifier->songs.size(), 1);
        const SongNotifier::Song& told = h.notifier->songs.last();
        QCOMPARE(told.title, u"Друга"_s);
        QCOMPARE(told.artist, u"Артист"_s);
        QCOMPARE(told.station, alpha.title);
        // The picture is compared by cache key, so it must be the same image as the model's
        // current artwork, not just an equal one.
        QCOMPARE(told.picture.cacheKey(), h.m().artworkImage().cacheKey());

        // The same song again is not told twice.
        s.title(u"Артист - Друга"_s);
        // The repeated title arrives after the song was told; a full delay later the count is
        // still one.
        h.clock.advance(ListeningBinding::notificationDelay);
        QCOMPARE(h.notifier->songs.size(), 1);

        // Looking at the window: nothing is told.
        focused = true;
        // With the window focused, a new song is never told, even after the whole delay.
        s.title(u"Артист - Третя"_s);
        h.clock.advance(ListeningBinding::notificationDelay);
        QCOMPARE(h.notifier->songs.size(), 1);

        focused = false;
        s.title(u"Артист - Четверта"_s);
        h.clock.advance(ListeningBinding::notificationDelay);
        QCOMPARE(h.notifier->songs.size(), 2);
    }
};

QTEST_MAIN(ListeningTest)
#include "test_listening.moc"
