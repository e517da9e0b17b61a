/*
 * Exercises HttpSession against a local TLS server that initTestCase starts once, plus a
 * SilentUpstream peer that tests drive with send() and watch through its connection count. Most
 * tests go through the shared session via fetch(), which builds a request and blocks on its
 * outcome with waitForOutcome. The time-out tests build their own session on a ManualClock, so
 * time passes only when clock.advance is called. The server's files and locations are set up
 * before any test runs, so every test depends on initTestCase having passed. The tests expect HTTP
 * status errors to arrive as ok outcomes, and transport, size, time-out, TLS and cancellation
 * problems to arrive as failed or cancelled ones.
 */
#include "Await.h"
#include "ManualClock.h"
#include "OutcomePrinting.h"
#include "SilentUpstream.h"
#include "TemporaryHome.h"
#include "TestCertificates.h"
#include "TestServer.h"
#include "platform/HttpSession.h"

#include <QElapsedTimer>
#include <QNetworkCacheMetaData>
#include <QNetworkDiskCache>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Builds a repeatable payload of size bytes. Every byte is 'x' except each 97th position, which
// holds a letter chosen by i % 26, so a cut or shuffled body fails the comparison. For size 1000,
// positions 0, 97, 194 and so on up to 970 are overwritten, and position 97 gets 'a' + 97 % 26 =
// 't'.
QByteArray bytes(qsizetype size) {
    QByteArray data(size, 'x');
    for (qsizetype i = 0; i < size; i += 97)
        data[i] = char('a' + i % 26);
    return data;
}

}  // namespace

class HttpSessionTest : public QObject {
    Q_OBJECT

private:
    // Lives for the whole run: it serves the files written in initTestCase over HTTPS and plain
    // HTTP, and it relays /stall to upstream_.
    NginxServer nginx_;
    // Takes the relayed /stall requests. Tests wait for its connection count to rise to know a
    // request has reached it.
    SilentUpstream upstream_;

    // Runs one request on the shared session and blocks until its outcome. The defaults allow
    // bodies up to 1 << 20 = 1048576 bytes and a 10-second time-out. The given headers replace the
    // request's headers as a whole.
    Outcome<HttpBody> fetch(const QUrl& url, qint64 maxBytes = 1 << 20, double timeout = 10,
                            HttpHeaders headers = {}) {
        HttpRequest request(url, timeout);
        request.headers = headers;
        return waitForOutcome(HttpSession::shared().fetch(request, maxBytes));
    }

private slots:
    void initTestCase() {
        QVERIFY(trustTestCertificates());
        NginxServer::Options options;
        // Extra locations for the TLS server: a 302 to the same file over plain HTTP, gzip for
        // everything under /gz/ so those bodies arrive compressed, and /stall relayed to the
        // silent upstream through %1.
        options.tlsServerConfig = QStringLiteral(R"(
            location = /redirect-to-plain { return 302 http://127.0.0.1:{{PLAIN_PORT}}/hello.txt; }
            location /gz/ { gzip on; gzip_types *; gzip_min_length 1; }
            location /stall { %1 }
        )")
                                      .arg(NginxServer::relayTo(upstream_.port()));
        QVERIFY(nginx_.start(options));
        // This UTF-8 text is the body that several tests compare byte for byte, including after
        // the redirect to plain HTTP.
        QVERIFY(nginx_.writeFile("hello.txt", "Привіт, ефір\n"));
        // exact.bin announces a length of 1000 bytes, the boundary used by the size-bound rows and
        // by the stream test.
        QVERIFY(nginx_.writeFile("exact.bin", bytes(1000)));
        // Served gzip-compressed, so the body bound has to count the 5000 decoded bytes because no
        // plain length is given.
        QVERIFY(nginx_.writeFile("gz/big.txt", bytes(5000)));
    }

    // The whole-body fetch also fills in the response head. Header lookup ignores case,
    // expectedLength matches the received body, and finalUrl equals the requested URL when there
    // is no redirect.
    void wholeBodyWithResponseDetails() {
        auto result = fetch(nginx_.httpsUrl("/hello.txt"));
        QVERIFY2(result.ok(), qPrintable(describe(result)));
        const HttpResponse& response = result->response;
        QVERIFY(response.isHTTP);
        QCOMPARE(response.status, 200);
        QCOMPARE(result->data, QByteArray("Привіт, ефір\n"));
        QCOMPARE(response.mimeType(), QStringLiteral("text/plain"));
        QCOMPARE(response.expectedLength, qint64(result->data.size()));
        QVERIFY(response.header("etag").has_value());
        QCOMPARE(response.header("ETAG"), response.header("ETag"));
        QCOMPARE(response.finalUrl, nginx_.httpsUrl("/hello.txt"));
    }

    // Sends the ETag from the first fetch back as If-None-Match. The 304 that follows must be an
    // ok outcome with an empty body.
    void conditionalRequestGivesNotModified() {
        auto first = fetch(nginx_.httpsUrl("/hello.txt"));
        QVERIFY(first.ok());
        const QByteArray etag = first->response.header("ETag").value();
        auto second = fetch(nginx_.httpsUrl("/hello.txt"), 1 << 20, 10, {{"If-None-Match", etag}});
        QVERIFY(second.ok());
        QCOMPARE(second->response.status, 304);
        QVERIFY(second->data.isEmpty());
    }

    // A 404 comes back as a successful outcome that carries the status.
    void statusErrorsAreResponsesNotFailures() {
        auto result = fetch(nginx_.httpsUrl("/missing"));
        QVERIFY(result.ok());
        QCOMPARE(result->response.status, 404);
    }

    // Each row pairs a path with a byte bound. Accepted rows sit exactly at the body size and
    // rejected rows one byte below it, for both an announced length and a compressed, unannounced
    // one.
    void bodyBoundCountsEveryByte_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("announced, exactly at the bound") << "/exact.bin" << qint64(1000) << true;
        QTest::newRow("announced, one byte over") << "/exact.bin" << qint64(999) << false;
        QTest::newRow("compressed, unannounced, at the bound")
            << "/gz/big.txt" << qint64(5000) << true;
        QTest::newRow("compressed, unannounced, over") << "/gz/big.txt" << qint64(4999) << false;
    }
    // An accepted body arrives whole, so data.size() equals the bound. A body one byte over the
    // bound fails with dataLengthExceedsMaximum and yields no partial data.
    void bodyBoundCountsEveryByte() {
        QFETCH(QString, path);
        QFETCH(qint64, maxBytes);
        QFETCH(bool, accepted);
        auto result = fetch(nginx_.httpsUrl(path), maxBytes);
        if (accepted) {
            QVERIFY(result.ok());
            QCOMPARE(result->data.size(), maxBytes);
        } else {
            QVERIFY(result.failed());
            QCOMPARE(result.failure().code, long(UrlError::dataLengthExceedsMaximum));
        }
    }

    // The redirect from HTTPS to HTTP is followed, and finalUrl's scheme shows the drop to plain
    // HTTP.
    void redirectToPlainHttpIsFollowedAndVisible() {
        auto result = fetch(nginx_.httpsUrl("/redirect-to-plain"));
        QVERIFY(result.ok());
        QCOMPARE(result->response.status, 200);
        QCOMPARE(result->response.finalUrl.scheme(), QStringLiteral("http"));
        QCOMPARE(result->data, QByteArray("Привіт, ефір\n"));
    }

    // Uses its own session on a ManualClock with a 0.3-second time-out, so only clock.advance can
    // trigger it. After 0.29 s the task is still pending, and 0.02 s more (0.31 s in all) ends it
    // with timedOut. The final check shows the outcome came well within five real seconds.
    void stalledServerTimesOut() {
        QElapsedTimer elapsed;
        elapsed.start();
        ManualClock clock;
        HttpSession session(clock);
        const int connectionsBefore = upstream_.connections();
        auto task = session.fetch(HttpRequest(nginx_.httpsUrl("/stall"), 0.3), 1 << 20);
        // Waits until the relayed connection exists before advancing the clock, so the time-out is
        // not reached before the request is in flight.
        QTRY_VERIFY(upstream_.connections() > connectionsBefore);
        clock.advance(0.29);
        QVERIFY(!task.isDone());
        clock.advance(0.02);
        const Outcome<HttpBody> result = waitForOutcome(task);
        QVERIFY(result.failed());
        QCOMPARE(result.failure().code, long(UrlError::timedOut));
        QVERIFY(elapsed.elapsed() < 5000);
    }

    // The 1-second limit here counts idle time. The head arrives after 0.6 s and four single bytes
    // follow, each 0.6 s apart, and the stream survives. A later read fails only after 1.01 s with
    // no byte at all.
    void everyPieceOfProgressPutsOffTheIdleTimeOut() {
        ManualClock clock;
        HttpSession session(clock);
        SilentUpstream server;
        auto stream = session.openStream(
            HttpRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/trickle").arg(server.port())), 1));
        auto head = stream->response();
        QTRY_VERIFY(server.connections() > 0);
        clock.advance(0.6);
        // Announces 100 bytes but sends only the head, so each later read waits on one byte at a
        // time.
        server.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n");
        QVERIFY(waitFor(head));
        QVERIFY(head.result().ok());
        // Three seconds in all, never a whole one without a byte.
        for (int piece = 0; piece < 4; ++piece) {
            clock.advance(0.6);
            // The read is asked for before its byte is sent, so the byte completes a pending read.
            // A non-empty optional means data, not the end of the stream.
            auto read = stream->read();
            server.send("x");
            QVERIFY(waitFor(read));
            QVERIFY2(read.result().ok() && read.result().value(),
                     qPrintable(describe(read.result())));
        }
        // 0.99 s after the last byte the read is still pending. 0.02 s more, 1.01 s idle in all,
        // passes the 1-second limit.
        auto waiting = stream->read();
        clock.advance(0.99);
        QVERIFY(!waiting.isDone());
        clock.advance(0.02);
        QVERIFY(waitFor(waiting));
        QVERIFY(waiting.result().failed());
        QCOMPARE(waiting.result().failure().code, long(UrlError::timedOut));
    }

    // Cancelling the token completes the task at once: isDone is checked right after cancel, with
    // no waiting. The outcome is reported as cancelled, not as a failure.
    void cancellationMidFlightIsItsOwnOutcome() {
        CancelSource source;
        auto task = HttpSession::shared().fetch(HttpRequest(nginx_.httpsUrl("/stall")), 1 << 20,
                                                source.token());
        QTRY_VERIFY(upstream_.connections() > 0);
        QVERIFY(!task.isDone());
        source.cancel();
        QVERIFY(task.isDone());
        QVERIFY(task.result().cancelled());
    }

    // A server whose certificate is outside the trusted test set must give an outcome classed as a
    // TLS failure. The failure's describe text is printed if it does not.
    void untrustedCertificateIsATlsFailure() {
        NginxServer rogue;
        NginxServer::Options options;
        options.untrustedCertificate = true;
        QVERIFY(rogue.start(options));
        rogue.writeFile("x.txt", "x");
        auto result = fetch(rogue.httpsUrl("/x.txt"));
        QVERIFY(result.failed());
        QVERIFY2(result.failure().isTLSFailure(), qPrintable(result.failure().describe()));
    }

    // A loopback port with no listener gives cannotConnectToHost. A non-HTTP scheme and a relative
    // URL are both refused as unsupportedURL.
    void transportFailuresAndUnsupportedAddresses_data() {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<long>("code");
        QTest::newRow("nobody listening")
            << QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(freeLoopbackPort()))
            << long(UrlError::cannotConnectToHost);
        QTest::newRow("ftp") << QUrl("ftp://127.0.0.1/x") << long(UrlError::unsupportedURL);
        QTest::newRow("relative") << QUrl("/x") << long(UrlError::unsupportedURL);
    }
    void transportFailuresAndUnsupportedAddresses() {
        QFETCH(QUrl, url);
        QFETCH(long, code);
        auto result = fetch(url);
        QVERIFY(result.failed());
        QCOMPARE(result.failure().code, code);
    }

    // First reads the 1000-byte body in pieces of at most 300 bytes, stopping when read yields an
    // empty optional, which marks the end. It then checks that a pending response wait ends as
    // cancelled in three ways: through its own token, through cancel() on the stream, and by
    // destroying the stream.
    void streamGivesTheHeadFirstAndCanStopAnyTime() {
        auto stream = HttpSession::shared().openStream(HttpRequest(nginx_.httpsUrl("/exact.bin")));
        auto head = stream->response();
        QVERIFY(waitFor(head));
        QVERIFY(head.result().ok());
        QCOMPARE(head.result()->expectedLength, qint64(1000));
        QByteArray received;
        for (;;) {
            // The empty first argument is a blank cancel token. 300 caps the piece size, so 1000
            // bytes take at least four data reads before the end marker.
            auto piece = stream->read({}, 300);
            QVERIFY(waitFor(piece));
            QVERIFY(piece.result().ok());
            if (!piece.result().value())
                break;
            QVERIFY(piece.result().value()->size() <= 300);
            received += *piece.result().value();
        }
        QCOMPARE(received, bytes(1000));

        auto stalled = HttpSession::shared().openStream(HttpRequest(nginx_.httpsUrl("/stall")));
        CancelSource source;
        auto waiting = stalled->response(source.token());
        // The 50 ms pause lets the stalled request get under way before the token is cancelled.
        QTest::qWait(50);
        source.cancel();
        QVERIFY(waiting.isDone() && waiting.result().cancelled());

        // Stopping the stream itself, or dropping it, ends a wait that has
        // no token of its own.
        auto stopped = HttpSession::shared().openStream(HttpRequest(nginx_.httpsUrl("/stall")));
        auto untokened = stopped->response();
        QTest::qWait(50);
        stopped->cancel();
        QVERIFY(untokened.isDone() && untokened.result().cancelled());
        auto dropped = HttpSession::shared().openStream(HttpRequest(nginx_.httpsUrl("/stall")));
        auto orphaned = dropped->response();
        QTest::qWait(50);
        // Resetting the owning pointer destroys the stream while its response wait is still
        // pending.
        dropped.reset();
        QVERIFY(orphaned.isDone() && orphaned.result().cancelled());
    }

    // startDataTask reports through three callbacks in order: the response head, then data pieces,
    // then one completion. Returning false from the head callback declines the body, so no data is
    // delivered and the completion arrives as cancelled.
    void dataTaskReportsInOrderAndCanDecline() {
        QStringList events;
        QByteArray received;
        auto task = HttpSession::shared().startDataTask(
            HttpRequest(nginx_.httpsUrl("/exact.bin")),
            {[&](const HttpResponse& response) {
                 events << QStringLiteral("response %1").arg(response.status);
                 return true;
             },
             [&](const QByteArray& data) { received += data; },
             [&](const Outcome<Done>& outcome) { events << (outcome.ok() ? "done" : "failed"); }});
        // The data callback adds no events, so two events mean the head and the completion.
        QTRY_COMPARE(events.size(), 2);
        QCOMPARE(events, (QStringList{"response 200", "done"}));
        QCOMPARE(received, bytes(1000));

        std::optional<Outcome<Done>> declined;
        auto refused = HttpSession::shared().startDataTask(
            HttpRequest(nginx_.httpsUrl("/exact.bin")),
            {[](const HttpResponse&) { return false; },
             [&](const QByteArray&) { QFAIL("no data"); },
             [&](const Outcome<Done>& outcome) { declined = outcome; }});
        QTRY_VERIFY(declined.has_value());
        QVERIFY(declined->cancelled());
    }

    // fetch() uses the shared session, so here it only supplies a real response head. That head is
    // stored against another URL in this session's own cache, created under a temporary home.
    void responsesCanBeStoredInTheSessionCache() {
        TemporaryHome home;
        HttpSession session(HttpSessionConfiguration{std::nullopt, "TestCache", 1 << 20});
        auto result = fetch(nginx_.httpsUrl("/hello.txt"));
        QVERIFY(result.ok());
        const QUrl url = nginx_.httpsUrl("/stored.txt");
        QVERIFY(session.storeCachedResponse(url, result->response, "stored body"));
        // data() hands back a new device, which the unique_ptr then owns.
        std::unique_ptr<QIODevice> cached(session.cache()->data(url));
        QVERIFY(cached);
        QCOMPARE(cached->readAll(), QByteArray("stored body"));

        // A fresh stored answer is served without asking the server (which
        // has no such file), and a reader that asks for the body the moment
        // the head arrives gets it and its end, not an idle time-out.
        QNetworkCacheMetaData metaData = session.cache()->metaData(url);
        // Moving the expiry an hour ahead makes the stored entry fresh, so it can be served
        // without contacting the server.
        metaData.setExpirationDate(QDateTime::currentDateTimeUtc().addSecs(3600));
        session.cache()->updateMetaData(metaData);
        auto stream = session.openStream(HttpRequest(url, 5.0));
        QByteArray body;
        std::optional<Outcome<std::optional<QByteArray>>> end;
        std::vector<Task<Outcome<std::optional<QByteArray>>>> reads;
        reads.reserve(8);
        // readOn chains reads of at most 4 bytes, each started from the previous read's
        // continuation, until one fails or yields the end marker. reads keeps every task alive
        // meanwhile. The 11 stored bytes need three data reads plus one end read, within the 8
        // reserved, so push_back never reallocates while a continuation runs.
        std::function<void()> readOn = [&] {
            reads.push_back(stream->read({}, 4));
            reads.back().then(this, [&](const Outcome<std::optional<QByteArray>>& piece) {
                if (!piece.ok() || !piece.value()) {
                    end = piece;
                    return;
                }
                body += **piece;
                readOn();
            });
        };
        auto head = stream->response();
        // The chain starts from the head's continuation, so the first read is asked for the moment
        // the head arrives.
        head.then(this, [&](const Outcome<HttpResponse>&) { readOn(); });
        // Waits 3 seconds while the request's time-out is 5 s, so a stream that ended through the
        // idle time-out would miss this limit.
        QTRY_VERIFY_WITH_TIMEOUT(end.has_value(), 3000);
        QCOMPARE(head.result()->status, 200);
        QVERIFY(end->ok());
        QCOMPARE(body, QByteArray("stored body"));
    }
};

QTEST_GUILESS_MAIN(HttpSessionTest)
#include "test_http_session.moc"
