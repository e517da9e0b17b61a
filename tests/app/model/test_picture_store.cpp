/*
 * Tests the picture store: loading pictures from an address through a fake image source, decoding
 * them off the main thread, announcing each change, and keeping a bounded set that drops the
 * oldest entry first. Each test starts a load, answers it through `FakeImages` with image bytes,
 * bytes that are not an image, or a failure, then waits with `settled` until the store is no
 * longer loading that address before it checks the result. A load carries a revision: a repeated
 * load at the same revision sends no new request, while a higher one asks again and cancels any
 * older request still open. `reloadAll` returns a task that is done only when every load in its
 * set has ended.
 */
#include "Await.h"
#include "FakeImages.h"
#include "app/model/PictureStore.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

namespace {

// Builds a distinct address for each number, so tests can fill the store with as many pictures as
// they need.
QUrl picture(int n) {
    return QUrl(u"https://images.example/%1.jpg"_s.arg(n));
}

// The colour of the stored picture, to tell one answer from another.
QColor colourOf(const PictureStore& store, const QUrl& address) {
    // Only pixel (0, 0) is read: the fake pictures are solid colours, so one pixel tells which
    // answer was kept; an absent picture gives an invalid colour.
    const std::optional<QImage> image = store.picture(address);
    return image ? image->pixelColor(0, 0) : QColor();
}

// Pictures are decoded off the main thread: wait until the store is done.
bool settled(const PictureStore& store, const QUrl& address) {
    // Waits up to 5000 ms and returns false on timeout, so a hung decode fails the check instead
    // of blocking the test.
    return QTest::qWaitFor([&] { return !store.isLoading(address); }, 5000);
}

}  // namespace

class PictureStoreTest : public QObject {
    Q_OBJECT

private slots:
    void loadsDecodesAndAnnounces() {
        FakeImages images;
        PictureStore store(images.source());
        QSignalSpy changed(&store, &PictureStore::changed);
        QVERIFY(!store.fallback().isNull());

        // An empty address asks for nothing.
        store.load(std::nullopt, 0);
        QVERIFY(images.requests.empty());

        store.load(picture(1), 0);
        store.load(picture(1), 0);  // already loading at this revision
        QCOMPARE(images.count(picture(1)), 1);
        // A first load at revision 0 is sent without the refresh flag.
        QVERIFY(!images.requests[0]->refresh);
        QVERIFY(images.answer(picture(1), pngOf(Qt::red)));
        QVERIFY(settled(store, picture(1)));
        QCOMPARE(colourOf(store, picture(1)), QColor(Qt::red));
        // One successful decode raises the version by one and emits one change.
        QCOMPARE(store.version(), 1);
        QCOMPARE(changed.count(), 1);

        store.load(picture(1), 0);  // loaded at this revision
        QCOMPARE(images.count(picture(1)), 1);
    }

    void keepsAtMostCapacityDroppingTheOldestStored() {
        FakeImages images;
        // With `answerAtOnce` set, every request is answered as soon as it is made, so the loop
        // needs no manual answers.
        images.answerAtOnce = pngOf(Qt::blue);
        PictureStore store(images.source());
        // The loop loads one more than `capacity`; only the first-stored picture, number 1, has to
        // go.
        for (int n = 1; n <= PictureStore::capacity + 1; ++n) {
            store.load(picture(n), 0);
            QVERIFY(settled(store, picture(n)));
        }
        QCOMPARE(store.insertionOrder().size(), PictureStore::capacity);
        QVERIFY(!store.picture(picture(1)));
        QVERIFY(store.picture(picture(2)));
        QCOMPARE(store.insertionOrder().first(), picture(2));
        QCOMPARE(store.insertionOrder().last(), picture(PictureStore::capacity + 1));

        // A reloaded picture keeps its place.
        store.load(picture(2), 1);
        // The load at revision 1 replaces picture 2's image but leaves it first in the insertion
        // order, and it goes out with the refresh flag, unlike the loads at 0.
        QVERIFY(settled(store, picture(2)));
        QCOMPARE(store.insertionOrder().first(), picture(2));
        QVERIFY(images.requests.back()->refresh);
    }

    void aNewerRevisionCancelsTheOlderLoad() {
        FakeImages images;
        PictureStore store(images.source());
        store.load(picture(1), 1);
        // Both requests are made, and the answer reaches the one still open; the version rises
        // once because the cancelled load changes nothing.
        store.load(picture(1), 2);
        QCOMPARE(images.count(picture(1)), 2);
        QVERIFY(images.requests[0]->cancelled);
        QVERIFY(images.answer(picture(1), pngOf(Qt::green)));
        QVERIFY(settled(store, picture(1)));
        QCOMPARE(colourOf(store, picture(1)), QColor(Qt::green));
        QCOMPARE(store.version(), 1);
    }

    // A failed reload, or bytes that are no picture, keep the picture shown
    // and let a later load at the same revision try again.
    void aFailedReloadKeepsThePicture_data() {
        // Both rows fail the reload: one with a loader failure, one with HTML bytes that cannot be
        // decoded.
        QTest::addColumn<bool>("undecodable");
        QTest::newRow("loader failure") << false;
        QTest::newRow("not a picture") << true;
    }
    void aFailedReloadKeepsThePicture() {
        QFETCH(bool, undecodable);
        FakeImages images;
        PictureStore store(images.source());
        store.load(picture(1), 0);
        QVERIFY(images.answer(picture(1), pngOf(Qt::red)));
        QVERIFY(settled(store, picture(1)));

        store.load(picture(1), 1);
        QVERIFY(images.answer(picture(1), undecodable ? Outcome<QByteArray>(QByteArray("<html>"))
                                                      : Outcome<QByteArray>(imageMissing())));
        QVERIFY(settled(store, picture(1)));
        // The red picture from revision 0 is still stored and the version has not moved, so
        // nothing was announced.
        QCOMPARE(colourOf(store, picture(1)), QColor(Qt::red));
        QCOMPARE(store.version(), 1);

        // The failed load is not counted as done at revision 1: this load makes a third request.
        store.load(picture(1), 1);
        QCOMPARE(images.count(picture(1)), 3);
    }

    void reloadAllWaitsForEveryLoadOfTheSet() {
        FakeImages images;
        images.answerAtOnce = pngOf(Qt::red);
        PictureStore store(images.source());
        store.load(picture(1), 0);
        QVERIFY(settled(store, picture(1)));
        // Later requests wait for manual answers, so the task can be seen while part of its set is
        // still open.
        images.answerAtOnce.reset();

        // Revision 1 is above the stored picture's 0, so picture 1 is requested again next to
        // picture 2.
        Task<Done> reload = store.reloadAll({picture(1), picture(2)}, 1);
        QCOMPARE(images.count(picture(1)), 2);
        QVERIFY(images.answer(picture(1), pngOf(Qt::green)));
        QVERIFY(QTest::qWaitFor([&] { return !store.isLoading(picture(1)); }));
        // Picture 1 has finished but picture 2 has not, so the task is still open.
        QVERIFY(!reload.isDone());
        // A failed load still ends its part of the set: the task completes and picture 2 simply
        // stays absent.
        QVERIFY(images.answer(picture(2), imageMissing()));
        QVERIFY(waitFor(reload));
        QCOMPARE(colourOf(store, picture(1)), QColor(Qt::green));
        QVERIFY(!store.picture(picture(2)));
    }

    void aStoreGoneWithLoadsUnderWayCancelsThem() {
        FakeImages images;
        auto store = std::make_unique<PictureStore>(images.source());
        store->load(picture(1), 0);
        Task<Done> reload = store->reloadAll({picture(2)}, 0);
        // Destroying the store while both loads are open cancels each request and completes the
        // task, so nothing waits on a store that is gone.
        store.reset();
        QVERIFY(images.requests[0]->cancelled);
        QVERIFY(images.requests[1]->cancelled);
        QVERIFY(reload.isDone());
    }
};

QTEST_MAIN(PictureStoreTest)
#include "test_picture_store.moc"
