/*
 * Tests RadioPlaybackEngine with a hand-driven FakePlayer and a resolver that parks each request
 * in pendingResolve_ until the test answers it, all on a ManualClock. makeEngine wires the
 * engine's player factory, resolver and event sink to the test's fields; init clears them and
 * builds a fresh engine before each test, and cleanup destroys it. A typical test calls play with
 * a generation, completes the resolve, fires the fake player's callbacks and checks the events and
 * generations in sent_. Addresses on the catalog port take the live path and stall at a silent
 * peer until the test drops the connection or advances the clock.
 */
#include "ManualClock.h"
#include "SilentUpstream.h"
#include "TestServer.h"
#include "engine/RadioPlaybackEngine.h"
#include "platform/Deployment.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace orvanta;
using orvanta::test::ManualClock;
using TimeControl = PlatformPlayer::TimeControl;

Q_DECLARE_METATYPE(orvanta::StreamSongFields)

namespace {

// A platform player the test drives by hand.
class FakePlayer final : public PlatformPlayer {
public:
    // Appends each call to the shared log, so tests can check the order of tap, attach and play.
    explicit FakePlayer(QStringList* log) : log_(log) {}
    void setCallbacks(Callbacks callbacks) override { callbacks_ = std::move(callbacks); }
    void attach(const QUrl& url) override { *log_ << "attach " + url.toString(); }
    void play() override { *log_ << "play"; }
    // Logs and returns to paused without reporting the change through the callbacks.
    void clear() override {
        *log_ << "clear";
        control_ = TimeControl::paused;
    }
    TimeControl timeControl() const override { return control_; }
    float volume() const override { return volume_; }
    void setVolume(float volume) override { volume_ = volume; }
    bool isMuted() const override { return muted_; }
    void setMuted(bool muted) override { muted_ = muted; }
    // Returns tap_, so a test can make installing the tap fail.
    bool installSpectrumTap(std::shared_ptr<AudioSpectrumBuffer>) override {
        *log_ << "tap";
        return tap_;
    }

    // Sets the state and, if the engine installed a time-control callback, reports it to the
    // engine.
    void setTimeControl(TimeControl control) {
        control_ = control;
        if (callbacks_.timeControlChanged)
            callbacks_.timeControlChanged(control);
    }
    // Public so tests can fire the callbacks the engine installed, in place of a real player's
    // reports.
    Callbacks callbacks_;
    bool tap_ = true;

private:
    QStringList* log_;
    TimeControl control_ = TimeControl::paused;
    float volume_ = 1.0f;
    bool muted_ = false;
};

// One event the engine sent, with the generation it tagged it with.
struct Sent {
    EngineEvent event;
    qint64 generation;
};

// Dereferences the parse result unchecked, so only valid addresses may be passed.
WebUrl address(const QString& text) {
    return *WebUrl::parse(text);
}

}  // namespace

class PlaybackEngineTest : public QObject {
    Q_OBJECT

private:
    ManualClock clock_;
    QStringList log_;
    QList<Sent> sent_;
    // Points at the latest player the factory made; the engine owns it.
    FakePlayer* player_ = nullptr;
    int playersMade_ = 0;
    // Holds the completion of the latest resolve, so a test can answer it or leave it open.
    std::optional<Completion<Outcome<WebUrl>>> pendingResolve_;
    // Every address the resolver was asked for, in order; empty means the platform path was never
    // reached.
    QList<QString> resolved_;
    std::unique_ptr<RadioPlaybackEngine> engine_;
    quint16 closedPort_ = 0;
    test::SilentUpstream silentCatalog_;

    // The factory replaces player_ with each new FakePlayer and counts it. The resolver records
    // the address, parks a completion and awaits it; the cancel registration lives while it waits,
    // so cancelling the token completes it with Cancelled.
    void makeEngine() {
        engine_ = std::make_unique<RadioPlaybackEngine>(
            clock_,
            [this] {
                auto player = std::make_unique<FakePlayer>(&log_);
                player_ = player.get();
                ++playersMade_;
                return player;
            },
            [this](WebUrl url, CancelToken token) -> Task<Outcome<WebUrl>> {
                resolved_ << url.text();
                pendingResolve_.emplace();
                // A copy sharing state with pendingResolve_, so completing either one ends the
                // await.
                Completion<Outcome<WebUrl>> completion = *pendingResolve_;
                auto registration =
                    token.onCancel([completion] { completion.complete(Cancelled{}); });
                co_return co_await completion.task();
            });
        engine_->setOnEvent([this](const EngineEvent& event, qint64 generation) {
            sent_.append({event, generation});
        });
    }

    // Plays the address with this generation and answers its resolve with the same address,
    // putting the engine on the platform path.
    void playPlatform(qint64 generation) {
        engine_->play(address("https://stream.example.org/live"), generation);
        QVERIFY(pendingResolve_.has_value());
        pendingResolve_->complete(address("https://stream.example.org/live"));
    }

private slots:
    void initTestCase() {
        // Catalog programmes are recognised by the catalog origin; it points
        // at a port nobody listens on, so a live attempt fails at once.
        // The catalog origin is a peer that accepts connections and never
        // answers, so live attempts stall until the test ends them.
        closedPort_ = silentCatalog_.port();
        // Deployment reads the catalog origin from this variable; the comparison confirms it sees
        // the silent peer's port.
        qputenv("ORVANTA_CATALOG_URL",
                QStringLiteral("https://127.0.0.1:%1").arg(closedPort_).toUtf8());
        QCOMPARE(Deployment::catalogPort(), int(closedPort_));
    }

    void init() {
        log_.clear();
        sent_.clear();
        resolved_.clear();
        pendingResolve_.reset();
        playersMade_ = 0;
        makeEngine();
    }
    // Destroys the engine while the fields its callbacks write into still exist.
    void cleanup() { engine_.reset(); }

    void platformPathReportsThePlayersStates() {
        playPlatform(7);
        // The tap is in place before the item's audio can flow.
        QCOMPARE(log_.mid(log_.size() - 3),
                 (QStringList{"tap", "attach https://stream.example.org/live", "play"}));
        // Waiting becomes buffering and playing becomes playing, both tagged with generation 7.
        player_->setTimeControl(TimeControl::waiting);
        player_->setTimeControl(TimeControl::playing);
        QCOMPARE(sent_.size(), 2);
        QCOMPARE(sent_[0].event, EngineEvent::buffering());
        QCOMPARE(sent_[1].event, EngineEvent::playing());
        QCOMPARE(sent_[1].generation, qint64(7));
    }

    // The kind column picks the report: 0 an untrusted certificate, 1 a lost connection, 2 played
    // to end, 3 no media framework. Only the certificate failure is permanent.
    void playerFailuresBecomeMessages_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("permanent");
        QTest::addColumn<QString>("message");
        QTest::newRow("tls item error") << 0 << true << "Потік недоступний";
        QTest::newRow("other item error") << 1 << false << "Помилка аудіопотоку";
        QTest::newRow("played to end") << 2 << false << "Ефір завершив з’єднання";
        // A player without GStreamer fails every item; the listener sees a
        // stream error, and the coordinator keeps retrying as for any other.
        QTest::newRow("no media framework") << 3 << false << "Помилка аудіопотоку";
    }
    void playerFailuresBecomeMessages() {
        QFETCH(int, kind);
        QFETCH(bool, permanent);
        QFETCH(QString, message);
        playPlatform(3);
        if (kind == 0)
            player_->callbacks_.itemFailed(Failure::url(UrlError::serverCertificateUntrusted));
        if (kind == 1)
            player_->callbacks_.itemFailed(Failure::url(UrlError::networkConnectionLost));
        if (kind == 2)
            player_->callbacks_.playedToEnd();
        if (kind == 3)
            player_->callbacks_.itemFailed(
                Failure::mediaFramework(QStringLiteral("GStreamer is not available")));
        // One failure event, carrying the generation play was given and no retry delay.
        QCOMPARE(sent_.size(), 1);
        QCOMPARE(sent_[0].event,
                 EngineEvent::failed(EngineFailure{permanent, message, std::nullopt}));
        QCOMPARE(sent_[0].generation, qint64(3));
    }

    // status 0 stands for a TLS failure of the check and -1 for a transport one; positive values
    // become stream responses with that code.
    void checkFailuresBecomeMessages_data() {
        QTest::addColumn<int>("status");  // 0: TLS, -1: transport
        QTest::addColumn<bool>("permanent");
        QTest::addColumn<QString>("message");
        QTest::addColumn<std::optional<double>>("retryAfter");
        // Only 404 and TLS are permanent; 429 and 503 pass their retry delay through unchanged.
        QTest::newRow("404") << 404 << true << "Потік тимчасово недоступний"
                             << std::optional<double>();
        QTest::newRow("429") << 429 << false << "Потік тимчасово недоступний"
                             << std::optional<double>(3.0);
        QTest::newRow("408") << 408 << false << "Потік тимчасово недоступний"
                             << std::optional<double>();
        QTest::newRow("503 retry")
            << 503 << false << "Потік тимчасово недоступний" << std::optional<double>(120.0);
        QTest::newRow("tls") << 0 << true << "Не вдалося перевірити захищене з’єднання"
                             << std::optional<double>();
        QTest::newRow("transport")
            << -1 << false << "Потік тимчасово недоступний" << std::optional<double>();
    }
    void checkFailuresBecomeMessages() {
        QFETCH(int, status);
        QFETCH(bool, permanent);
        QFETCH(QString, message);
        QFETCH(std::optional<double>, retryAfter);
        engine_->play(address("https://stream.example.org/live"), 4);
        Failure failure = Failure::url(UrlError::cannotConnectToHost);
        if (status == 0)
            failure = Failure::url(UrlError::serverCertificateHasBadDate);
        if (status > 0)
            failure = Failure{ErrorDomain::streamResponse, status, {}, retryAfter};
        // The check itself fails, so no address comes back for the player.
        pendingResolve_->complete(failure);
        QCOMPARE(sent_.size(), 1);
        QCOMPARE(sent_[0].event,
                 EngineEvent::failed(EngineFailure{permanent, message, retryAfter}));
    }

    void aRefusalOfAnAddressThatJustPlayedIsRetried() {
        // An icecast source restarting leaves its mount answering 404 for a
        // moment; within the recovery window that is no reason to give up.
        const auto refusal = [this](const QString& url, qint64 generation) {
            sent_.clear();
            engine_->play(address(url), generation);
            pendingResolve_->complete(Failure{ErrorDomain::streamResponse, 404, {}, {}});
            return sent_.value(0).event.failure.permanent;
        };
        playPlatform(1);
        // The live address has now played, which starts the grace period.
        player_->setTimeControl(TimeControl::playing);
        // The same address within the grace: not permanent. Another address: permanent. The same
        // address once restartGraceSeconds have passed: permanent again.
        QVERIFY(!refusal("https://stream.example.org/live", 2));
        QVERIFY(refusal("https://stream.example.org/other", 3));
        clock_.advance(RadioPlaybackEngine::restartGraceSeconds);
        QVERIFY(refusal("https://stream.example.org/live", 4));
    }

    void stoppingDuringTheCheckSendsNothing() {
        engine_->play(address("https://stream.example.org/live"), 5);
        // Kept to see that stop completed the pending check.
        auto pending = *pendingResolve_;
        engine_->stop();
        // Cancellation finished the resolve, and neither an event nor an attach followed.
        QVERIFY(pending.isDone());
        QVERIFY(sent_.isEmpty());
        QVERIFY(!log_.contains("attach https://stream.example.org/live"));
    }

    void aCheckThatOutlivesTheEngineEndsWithoutIt() {
        // A check that ignores cancellation and answers after the engine is
        // gone must not reach the engine (ASan would see it in the
        // sanitizer build) nor attach anything.
        Completion<Outcome<WebUrl>> late;
        // The resolver returns the same completion every time and never watches the token.
        auto engine = std::make_unique<RadioPlaybackEngine>(
            clock_, [this] { return std::make_unique<FakePlayer>(&log_); },
            [late](WebUrl, CancelToken) { return late.task(); });
        engine->setOnEvent([this](const EngineEvent& event, qint64 generation) {
            sent_.append({event, generation});
        });
        engine->play(address("https://stream.example.org/live"), 3);
        sent_.clear();
        // The engine goes while its check is still open; completing it afterwards must reach
        // nothing.
        engine.reset();
        late.complete(address("https://stream.example.org/live"));
        QVERIFY(sent_.isEmpty());
        QVERIFY(!log_.contains("attach https://stream.example.org/live"));
    }

    void lateReportsKeepTheirOwnGeneration() {
        playPlatform(1);
        // A copy of the first player's callbacks, kept after playPlatform(2) replaced the player.
        auto oldCallbacks = player_->callbacks_;
        playPlatform(2);
        // A report of the first item that comes in late carries its own
        // generation, so the coordinator can drop it.
        oldCallbacks.playedToEnd();
        player_->setTimeControl(TimeControl::playing);
        QCOMPARE(sent_.size(), 2);
        QCOMPARE(sent_[0].generation, qint64(1));
        QCOMPARE(sent_[1].generation, qint64(2));
        // Progress and metadata of an old item are not taken at all.
        oldCallbacks.metadata({{"icy/streamtitle", "", QString("Old - Song")}}, 1.0);
        QCOMPARE(sent_.size(), 2);
    }

    // Ten seconds without a new position while playing is a failure.
    void watchdogReportsMissingAudioAfterTenSeconds() {
        playPlatform(9);
        player_->setTimeControl(TimeControl::playing);
        sent_.clear();
        player_->callbacks_.position(1.0);
        // 9.9 s after the last position: no report yet.
        clock_.advance(9.9);
        engine_->checkProgress();
        QVERIFY(sent_.isEmpty());
        clock_.advance(0.1);
        engine_->checkProgress();
        // At 10 s exactly the failure is sent.
        QCOMPARE(sent_.size(), 1);
        QCOMPARE(sent_[0].event.failure.message, QStringLiteral("Ефір не надходить"));
        // Progress resets the watchdog.
        player_->callbacks_.position(2.0);
        clock_.advance(9);
        engine_->checkProgress();
        // Nine seconds after the new position: still quiet.
        QCOMPARE(sent_.size(), 1);
        // While waiting for data the platform's own stall handling applies.
        player_->setTimeControl(TimeControl::waiting);
        clock_.advance(30);
        engine_->checkProgress();
        QCOMPARE(sent_.size(), 2);  // only the buffering report
    }

    // An icy group and an id3 group at the same time merge into one set of fields.
    void timedMetadataIsMergedByTime() {
        playPlatform(6);
        const QList<TimedMetadataItem> icy{{"icy/streamtitle", "", QString("A - B")}};
        const QList<TimedMetadataItem> id3{{"id3/tit2", "", QString("B")}};
        player_->callbacks_.metadata(icy, 10.0);
        player_->callbacks_.metadata(id3, 10.0);
        QCOMPARE(sent_.size(), 2);
        // StreamSongFields holds stream title, title and artist, in that order.
        QCOMPARE(sent_[0].event.fields, (StreamSongFields{"A - B", std::nullopt, std::nullopt}));
        QCOMPARE(sent_[1].event.fields, (StreamSongFields{"A - B", "B", std::nullopt}));
        // Older than what was shown: ignored.
        player_->callbacks_.metadata({{"icy/streamtitle", "", QString("Old - Song")}}, 9.0);
        // An artist alone sends nothing.
        player_->callbacks_.metadata({{"", "artist", QString("Someone")}}, 11.0);
        // A conflicting title at the same time replaces the fields whole.
        player_->callbacks_.metadata({{"", "title", QString("C")}}, 11.0);
        QCOMPARE(sent_.size(), 3);
        QCOMPARE(sent_[2].event.fields, (StreamSongFields{std::nullopt, "C", "Someone"}));
        // At 11 s again, D replaces C and the artist reported with C is dropped.
        player_->callbacks_.metadata({{"", "title", QString("D")}}, 11.0);
        QCOMPARE(sent_[3].event.fields, (StreamSongFields{std::nullopt, "D", std::nullopt}));
    }

    // Each row feeds fields with a time into mergeTimedMetadata and lists what must come out.
    void aTitleIsReportedOncePerChange_data() {
        using Group = std::pair<StreamSongFields, double>;
        QTest::addColumn<QList<Group>>("groups");
        QTest::addColumn<QList<StreamSongFields>>("reported");
        const StreamSongFields ab{"A - B", std::nullopt, std::nullopt};
        const StreamSongFields cd{"C - D", std::nullopt, std::nullopt};
        QTest::newRow("resent at later times")
            << QList<Group>{{ab, 1.0}, {ab, 2.5}, {ab, 7.0}} << QList<StreamSongFields>{ab};
        QTest::newRow("resent at the same time")
            << QList<Group>{{ab, 1.0}, {ab, 1.0}} << QList<StreamSongFields>{ab};
        QTest::newRow("resent without a time")
            << QList<Group>{{ab, qQNaN()}, {ab, qQNaN()}} << QList<StreamSongFields>{ab};
        QTest::newRow("a change and back again")
            << QList<Group>{{ab, 1.0}, {cd, 2.0}, {cd, 3.0}, {ab, 4.0}}
            << QList<StreamSongFields>{ab, cd, ab};
        QTest::newRow("an artist joining is a change")
            << QList<Group>{{{std::nullopt, "B", std::nullopt}, 1.0},
                            {{std::nullopt, "B", "A"}, 2.0},
                            {{std::nullopt, "B", "A"}, 3.0}}
            << QList<StreamSongFields>{{std::nullopt, "B", std::nullopt}, {std::nullopt, "B", "A"}};
    }
    void aTitleIsReportedOncePerChange() {
        using Group = std::pair<StreamSongFields, double>;
        QFETCH(QList<Group>, groups);
        QFETCH(QList<StreamSongFields>, reported);
        // The state is fresh for each row, so each row's first group is reported.
        RadioPlaybackEngine::TimedFieldsState state;
        QList<StreamSongFields> sent;
        for (const auto& [fields, time] : groups) {
            if (auto out = RadioPlaybackEngine::mergeTimedMetadata(state, fields, time))
                sent << *out;
        }
        QCOMPARE(sent, reported);
    }

    // The merge state starts again with each item: the same title at an earlier time is reported
    // for generation 7.
    void aNewItemReportsItsTitleAgain() {
        const QList<TimedMetadataItem> icy{{"icy/streamtitle", "", QString("A - B")}};
        playPlatform(6);
        player_->callbacks_.metadata(icy, 1.0);
        player_->callbacks_.metadata(icy, 2.0);
        QCOMPARE(sent_.size(), 1);
        sent_.clear();
        playPlatform(7);
        player_->callbacks_.metadata(icy, 1.0);
        QCOMPARE(sent_.size(), 1);
        QCOMPARE(sent_[0].generation, qint64(7));
    }

    // Identifiers match regardless of case; values that clean to nothing or are missing are
    // skipped, and unknown identifiers are ignored.
    void groupItemsAreClassified() {
        const auto fields = RadioPlaybackEngine::fieldsOfGroup({
            {"ICY/StreamTitle", "", QString("X - Y")},
            {"id3/tpe1", "", QString("Artist")},
            {"", "title", QString("   ")},  // cleans to nothing: not taken
            {"icy/title", "", QString("Title")},
            {"other/thing", "", QString("ignored")},
            {"id3/tit2", "", std::nullopt},  // unreadable: skipped
        });
        QCOMPARE(fields, (StreamSongFields{"X - Y", "Title", "Artist"}));
    }

    void volumeAndMuteReachThePlayer() {
        // Volume is clamped into 0 to 1: 1.5 becomes 1 and -0.2 becomes 0.
        engine_->setVolume(1.5f);
        QCOMPARE(engine_->volume(), 1.0f);
        engine_->setVolume(-0.2f);
        QCOMPARE(engine_->volume(), 0.0f);
        engine_->setVolume(0.4f);
        engine_->setMuted(true);
        // A reset makes a second player and carries the volume and mute over to it.
        engine_->resetPlayer();
        QCOMPARE(playersMade_, 2);
        QCOMPARE(engine_->volume(), 0.4f);
        QVERIFY(engine_->isMuted());
    }

    // An address on the catalog port takes the live path first, and the resolver is not asked.
    void aLiveStreamThatFailsFallsBackToThePlatform() {
        const WebUrl programme =
            address(QStringLiteral("https://127.0.0.1:%1/worship.mp3").arg(closedPort_));
        engine_->play(programme, 11);
        QVERIFY(engine_->isOnLivePath());
        QVERIFY(resolved_.isEmpty());
        // The live attempt has connected to the silent peer.
        QTRY_VERIFY(silentCatalog_.connections() > 0);
        // The server drops the connection: the live attempt fails.
        silentCatalog_.dropConnections();
        // After the live failure the engine resolves the same address for the platform path; the
        // only event so far is buffering for generation 11.
        QTRY_VERIFY_WITH_TIMEOUT(!resolved_.isEmpty(), 5000);
        QVERIFY(!engine_->isOnLivePath());
        QCOMPARE(sent_.size(), 1);
        QCOMPARE(sent_[0].event, EngineEvent::buffering());
        QCOMPARE(sent_[0].generation, qint64(11));
        QCOMPARE(resolved_.first(), programme.text());

        // An ordinary address never takes the live path.
        engine_->play(address("https://stream.example.org/worship.mp3"), 12);
        QVERIFY(!engine_->isOnLivePath());
    }

    // A live attempt without progress falls back only once more than five seconds pass: at 5.0 s
    // it stays, at 5.1 s it moves.
    void aLiveStreamWithoutProgressFallsBackAfterFiveSeconds() {
        const WebUrl programme =
            address(QStringLiteral("https://127.0.0.1:%1/ukraine").arg(closedPort_));
        engine_->play(programme, 21);
        QVERIFY(engine_->isOnLivePath());
        clock_.advance(5.0);
        engine_->checkProgress();
        QVERIFY(engine_->isOnLivePath());
        clock_.advance(0.1);
        engine_->checkProgress();
        QVERIFY(!engine_->isOnLivePath());
        QCOMPARE(sent_.size(), 1);
        QCOMPARE(sent_[0].event, EngineEvent::buffering());
        QCOMPARE(sent_[0].generation, qint64(21));
        // The platform path gets the live player's address.
        QCOMPARE(resolved_, QList<QString>{programme.text()});
    }
};

QTEST_GUILESS_MAIN(PlaybackEngineTest)
#include "test_playback_engine.moc"
