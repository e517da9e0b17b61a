#include "ModelHarness.h"
#include "ScriptedFetch.h"
#include "app/model/DirectorySearch.h"
#include "app/model/StationEditor.h"

#include <QBuffer>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <QUrlQuery>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

namespace {

const QUrl origin(u"https://directory.example"_s);
const QUrl jazzIcon(u"https://jazz.example/icon.png"_s);

QByteArray answerFor(const QString& name) {
    return u"[{\"stationuuid\":\"96062a7b-0601-11e8-ae97-52543be04c81\",\"name\":\"%1 Radio\","
           "\"url_resolved\":\"https://jazz.example/live.mp3\",\"favicon\":\"%2\","
           "\"tags\":\"jazz,smooth jazz,lounge,chill\",\"countrycode\":\"FR\",\"codec\":\"MP3\","
           "\"bitrate\":128,\"hls\":0},"
           "{\"stationuuid\":\"96062a7b-0601-11e8-ae97-52543be04c82\",\"name\":\"Plain %1\","
           "\"url_resolved\":\"http://plain.example:8000/\",\"favicon\":\"\",\"tags\":\"\","
           "\"countrycode\":\"\",\"codec\":\"AAC+\",\"bitrate\":0,\"hls\":0}]"_s
               .arg(name, jazzIcon.toString())
               .toUtf8();
}

QString searchedName(const QUrl& url) {
    return QUrlQuery(url).queryItemValue(u"name"_s, QUrl::FullyDecoded);
}

// The model with a directory answering from a script on the harness's
// clock: searches take `delay` seconds; a name of "down" fails.
struct DirectoryHarness {
    ModelHarness h;
    double delay = 0.0;
    ScriptedFetch fetch{h.clock, [this](const HttpRequest& request) {
                            if (request.url.path().startsWith(u"/json/url/"_s))
                                return ScriptedFetch::reply("{}");
                            const QString name = searchedName(request.url);
                            if (name == u"down"_s)
                                return ScriptedFetch::reply("", 503, delay);
                            return ScriptedFetch::reply(answerFor(name), 200, delay);
                        }};

    DirectoryHarness() {
        h.markSeeded();
        h.directory = std::make_shared<DirectoryClient>(
            fetch.fetch(), std::make_unique<FixedDirectoryServers>(QList{origin}));
        // Pictures become "prepared photos" as they are.
        h.preparePhoto = [](QByteArray bytes, CancelToken) {
            Completion<Outcome<QByteArray>> prepared;
            prepared.complete(std::move(bytes));
            return prepared.task();
        };
        h.images.answerAtOnce = Outcome<QByteArray>(pngOf(Qt::red));
        h.make();
        h.m().showAddStation();
    }
    StationEditor& editor() { return *h.m().editor(); }
    DirectorySearch& search() { return *editor().directory(); }
    QStringList searched() const {
        QStringList names;
        for (const ScriptedFetch::Sent& sent : fetch.sent()) {
            if (sent.url.path() == u"/json/stations/search"_s)
                names.append(searchedName(sent.url));
        }
        return names;
    }
    // Runs the worker's photo preparation through to the panel.
    void finishPhoto() {
        if (const std::optional<Task<Done>> task = editor().photoTask())
            QTRY_VERIFY(task->isDone());
    }
};

}  // namespace

class DirectorySearchTest : public QObject {
    Q_OBJECT

private slots:
    // The directory is asked a pause after the last key, each new text
    // cancelling the search before it, whether it waits or runs.
    void asksOnlyForTheLatestText() {
        DirectoryHarness d;
        d.delay = 1.0;
        const int idleTimers = d.h.clock.pendingTimers();
        d.search().setText(u"ja"_s);
        d.h.clock.advance(0.2);
        d.search().setText(u"jaz"_s);
        d.h.clock.advance(0.2);
        QVERIFY(d.searched().isEmpty());
        d.h.clock.advance(0.1);
        QCOMPARE(d.searched(), QStringList{u"jaz"_s});
        QVERIFY(d.search().isSearching());

        // Typing on while the directory thinks: that search is dropped.
        d.search().setText(u"jazz"_s);
        d.h.clock.advance(0.3);
        QCOMPARE(d.searched(), QStringList({u"jaz"_s, u"jazz"_s}));
        // Only the latest request still waits for its answer.
        QCOMPARE(d.h.clock.pendingTimers(), idleTimers + 1);
        d.h.clock.advance(1.0);
        QVERIFY(!d.search().isSearching());
        QCOMPARE(d.search().count(), 2);
        QCOMPARE(d.search().results().first().name, u"jazz Radio"_s);

        // Blanks only add nothing to ask; clearing the text clears the list.
        d.search().setText(u"jazz "_s);
        d.h.clock.advance(2.0);
        QCOMPARE(d.searched().size(), 2);
        d.search().setText(QString());
        QCOMPARE(d.search().count(), 0);
    }

    void rowsSayWhatTheStationIs() {
        DirectoryHarness d;
        d.search().setText(u"jazz"_s);
        d.h.clock.advance(0.3);
        QCOMPARE(d.search().count(), 2);
        const QModelIndex jazz = d.search().index(0);
        QCOMPARE(jazz.data(DirectorySearch::detailsRole).toString(),
                 u"jazz, smooth jazz, lounge · FR · MP3 128 кбіт/с"_s);
        QVERIFY(jazz.data(DirectorySearch::usableRole).toBool());
        QCOMPARE(jazz.data(DirectorySearch::faviconRole).toUrl(), jazzIcon);
        QVERIFY(d.h.images.count(jazzIcon) >= 1);  // loaded for the row
        // A plain HTTP stream is shown with the reason it cannot be kept.
        const QModelIndex plain = d.search().index(1);
        QVERIFY(!plain.data(DirectorySearch::usableRole).toBool());
        QCOMPARE(plain.data(DirectorySearch::refusalRole).toString(),
                 PersonalStation::message(PersonalStation::ValidationError::address));
        QVERIFY(!d.search().choose(1));
        QVERIFY(d.editor().name().isEmpty());
    }

    // Choosing fills the panel, reports the click without waiting for it,
    // and offers the favicon as the photo, which the listener may remove.
    void choosingFillsThePanel() {
        DirectoryHarness d;
        d.search().setText(u"jazz"_s);
        d.h.clock.advance(0.3);
        // Chosen before its favicon is decoded for the row: the photo follows.
        QVERIFY(!d.h.m().pictures()->picture(jazzIcon));
        QVERIFY(d.search().choose(0));
        QCOMPARE(d.editor().name(), u"jazz Radio"_s);
        QCOMPARE(d.editor().address(), u"https://jazz.example/live.mp3"_s);
        QCOMPARE(d.fetch.count(u"/json/url/96062a7b-0601-11e8-ae97-52543be04c81"_s), 1);
        QCOMPARE(d.search().count(), 0);
        QTRY_VERIFY(d.editor().hasPreview());
        QVERIFY(d.editor().chosenPhoto().has_value());
        QVERIFY(d.editor().showsRemove());
        QVERIFY(d.editor().error().isEmpty());
        d.editor().removePhoto();
        QVERIFY(!d.editor().chosenPhoto().has_value());
    }

    // The directory has names longer than a station may have: the panel
    // gets the longest that can be saved.
    void aLongNameIsShortened() {
        DirectoryHarness d;
        const QString words = QString(u"Радіо 👍🏽 "_s).repeated(10);
        d.search().setText(words);
        d.h.clock.advance(0.3);
        QVERIFY(d.search().choose(0));
        // 79 characters searched for, then " Radio": cut after the blank.
        QCOMPARE(d.editor().name(), words.trimmed());
    }

    void aPhotoOfTheListenersOwnStays() {
        DirectoryHarness d;
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(pngOf(Qt::blue));
        file.close();
        d.editor().choosePhoto(QUrl::fromLocalFile(file.fileName()));
        d.finishPhoto();
        const std::optional<QByteArray> own = d.editor().chosenPhoto();
        QVERIFY(own.has_value());
        d.search().setText(u"jazz"_s);
        d.h.clock.advance(0.3);
        QTRY_VERIFY(d.h.m().pictures()->picture(jazzIcon));
        QVERIFY(d.search().choose(0));
        d.finishPhoto();
        QCOMPARE(d.editor().chosenPhoto(), own);
    }

    void anUnreachableDirectorySaysSoQuietly() {
        DirectoryHarness d;
        d.search().setText(u"down"_s);
        d.h.clock.advance(0.3);
        QCOMPARE(d.search().notice(), u"Каталог станцій недоступний"_s);
        QCOMPARE(d.search().count(), 0);
        QVERIFY(d.editor().error().isEmpty());
        // The panel works on, and the next text asks again.
        d.editor().setName(u"Own"_s);
        QVERIFY(d.editor().canSave() == false);
        d.editor().setAddress(u"https://own.example/live.mp3"_s);
        QVERIFY(d.editor().canSave());
        d.search().setText(u"jazz"_s);
        d.h.clock.advance(0.3);
        QVERIFY(d.search().notice().isEmpty());
        QCOMPARE(d.search().count(), 2);
    }

    // Closing the panel ends a search in flight.
    void closingThePanelEndsTheSearch() {
        DirectoryHarness d;
        d.delay = 5.0;
        d.search().setText(u"jazz"_s);
        d.h.clock.advance(0.3);
        QPointer<DirectorySearch> search = &d.search();
        d.editor().cancel();
        QTRY_VERIFY(search.isNull());
        d.h.clock.advance(10.0);
        QCOMPARE(d.searched().size(), 1);
    }
};

QTEST_MAIN(DirectorySearchTest)
#include "test_directory_search.moc"
