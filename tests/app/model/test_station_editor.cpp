/*
 * Tests StationEditor, the object RadioModel gives to the panel for adding or editing a personal
 * station. The tests cover its texts and canSave rule, the refusals made before any stream is
 * checked, and the asynchronous stream check on save. They also cover choosing a photo through a
 * preparation step with a preview, removing a station's own photo, and retiring the editor when
 * the panel closes or the model goes away. EditorHarness builds a ModelHarness whose stream-check
 * and photo-preparation hooks are test doubles, and the tests inspect the state those doubles
 * keep.
 */
#include "Await.h"
#include "ModelHarness.h"
#include "app/model/RadioModel.h"
#include "app/model/StationEditor.h"
#include "artwork/PersonalArtwork.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace orvanta;
using namespace orvanta::test;
using namespace Qt::StringLiterals;

namespace {

// A stream check whose answers the test gives: by default every address
// passes at once; with `answerAtOnce` cleared each request waits.
class FakeStreamCheck {
public:
    // One stream check made by the editor, kept so the test can answer or inspect it.
    struct Request {
        QString address;
        // Finishing this completion finishes the task the editor awaits.
        Completion<Outcome<WebUrl>> completion;
        // Passes the address as the stream itself.
        void pass() { completion.complete(*WebUrl::parse(address)); }
        // Stored with the request, together with the callback registered on the token.
        CancelRegistration registration;
        // Set when the editor's token was cancelled while the request was pending.
        bool cancelled = false;
    };

    // Each call records a new Request and returns the task of its completion.
    RadioServices::StreamCheck hook() {
        return [this](WebUrl address, CancelToken token) {
            auto request = std::make_shared<Request>();
            request->address = address.text();
            // A weak pointer, so the cancel callback owns nothing: once the request is gone,
            // cancelling does nothing.
            std::weak_ptr<Request> weak = request;
            request->registration = token.onCancel([weak] {
                if (auto cancelled = weak.lock()) {
                    cancelled->cancelled = true;
                    // Cancelling completes the check with Cancelled, so the editor's task ends.
                    cancelled->completion.complete(Cancelled{});
                }
            });
            requests.push_back(request);
            // With an answer set, an ok answer passes at once and a failure completes with that
            // failure as a WebUrl outcome. With no answer set, the request waits for the test to
            // call pass.
            if (answerAtOnce && answerAtOnce->ok())
                request->pass();
            else if (answerAtOnce)
                request->completion.complete(answerAtOnce->propagate<WebUrl>());
            return request->completion.task();
        };
    }
    QStringList addresses() const {
        QStringList result;
        for (const auto& request : requests)
            result.append(request->address);
        return result;
    }

    std::vector<std::shared_ptr<Request>> requests;
    // By default every check passes at once.
    std::optional<Outcome<Done>> answerAtOnce = Outcome<Done>(Done{});
};

// The photo preparation as far as the editor sees it: pictures become
// JPEGs, anything else is refused. Answers at once.
class FakePhotoPreparation {
public:
    RadioServices::PhotoPreparation hook() {
        return [this](QByteArray bytes, CancelToken) {
            // Counts every preparation the editor asks for.
            ++calls;
            Completion<Outcome<QByteArray>> prepared;
            const QImage image = QImage::fromData(bytes);
            // Bytes that QImage cannot decode fail with cannotDecodeContentData.
            if (image.isNull()) {
                prepared.complete(Failure::url(UrlError::cannotDecodeContentData));
            } else {
                QByteArray jpeg;
                QBuffer buffer(&jpeg);
                buffer.open(QIODevice::WriteOnly);
                // A decodable picture is re-encoded as JPEG at quality 90.
                image.save(&buffer, "JPEG", 90);
                prepared.complete(jpeg);
            }
            // The completion has already finished when its task is returned, so the editor sees
            // the result without waiting.
            return prepared.task();
        };
    }
    int calls = 0;
};

// The model with the editor's fakes; the fakes outlive the model.
struct EditorHarness {
    FakeStreamCheck streams;
    FakePhotoPreparation photos;
    ModelHarness h;

    // The model is not made here: the hooks are installed first, and start builds the model
    // afterwards.
    EditorHarness() {
        h.markSeeded();
        h.checkStream = streams.hook();
        h.preparePhoto = photos.hook();
    }
    // Stores the given personal stations, alpha and beta by default, and then builds the model
    // over them.
    RadioModel& start(const QList<PersonalStation>& stored = {alpha, beta}) {
        h.storePersonal(stored);
        return h.make();
    }
    // A station with its own photo file, of a red picture, and the model
    // over it alone.
    PersonalStation startWithPhoto() {
        // Stores a red JPEG through PersonalArtwork and names the stored file in the station. The
        // test stops if the photo cannot be stored.
        const Outcome<QString> photo = PersonalArtwork::storePhoto(jpegPhoto(Qt::red));
        if (!photo)
            qFatal("cannot store the photo");
        const PersonalStation station =
            personal(u"000000000005"_s, u"Фото"_s, u"https://f.example/live"_s, *photo);
        start({station});
        return station;
    }
    RadioModel& m() { return h.m(); }
    PlaybackCoordinator& c() { return h.c(); }

    // Opens the panel for adding and returns the editor the model created.
    StationEditor& add() {
        m().showAddStation();
        return *m().editor();
    }
    // Opens the panel for the given station and returns its editor.
    StationEditor& edit(const PersonalStation& station) {
        m().edit(station);
        return *m().editor();
    }
    // A picture file in the temporary home.
    QUrl file(const QString& name, const QByteArray& content) const {
        QFile out(h.home.filePath(name));
        // A failed open or a short write stops the test.
        if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(out.fileName()));
        return QUrl::fromLocalFile(out.fileName());
    }
    // Finds the first stored station with this title. The pointer refers into the live list and is
    // nullptr when there is no such station.
    const PersonalStation* stored(const QString& title) const {
        for (const PersonalStation& station : h.model->playback()->personalStations()) {
            if (station.title == title)
                return &station;
        }
        return nullptr;
    }
};

// Samples only the centre pixel. The loose thresholds let a JPEG's colour shift still count as
// red.
bool isReddish(const QImage& image) {
    const QRgb pixel = image.pixel(image.width() / 2, image.height() / 2);
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

// The same centre-pixel check for blue.
bool isBluish(const QImage& image) {
    const QRgb pixel = image.pixel(image.width() / 2, image.height() / 2);
    return qBlue(pixel) > 200 && qRed(pixel) < 60 && qGreen(pixel) < 60;
}

// Chooses the photo and waits for the editor to take it or refuse it.
bool choose(StationEditor& editor, const QUrl& file) {
    editor.choosePhoto(file);
    // True at once when the editor started no photo task. Otherwise it waits for that task and
    // returns the wait's result.
    return !editor.photoTask() || waitFor(*editor.photoTask());
}

void deleteRetired() {
    // Delivers pending deleteLater events, so that retired editors are destroyed and QPointers to
    // them clear.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

class StationEditorTest : public QObject {
    Q_OBJECT

private slots:
    // Any warning logged during a test fails it.
    void init() { QTest::failOnWarning(QRegularExpression(u".*"_s)); }

    void textsForAddingAndEditing_data() {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("saveText");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("canSave");
        QTest::newRow("adding") << true << u"Додати радіостанцію"_s << u"Додати станцію"_s
                                << QString() << QString() << false;
        // Editing beta fills the name and address from the station, so saving is allowed at once.
        QTest::newRow("editing") << false << u"Редагувати станцію"_s << u"Зберегти"_s << u"Бета"_s
                                 << u"https://b.example/live"_s << true;
    }
    void textsForAddingAndEditing() {
        QFETCH(bool, adding);
        QFETCH(QString, title);
        QFETCH(QString, saveText);
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(bool, canSave);
        EditorHarness e;
        e.start();
        // Beta is one of the stations the model was started with.
        StationEditor& editor = adding ? e.add() : e.edit(beta);
        QCOMPARE(editor.property("isAdding").toBool(), adding);
        QCOMPARE(editor.property("titleText").toString(), title);
        QCOMPARE(editor.property("saveText").toString(), saveText);
        QCOMPARE(editor.property("savingText").toString(), u"Перевірка потоку…"_s);
        QCOMPARE(editor.property("name").toString(), name);
        QCOMPARE(editor.property("address").toString(), address);
        QCOMPARE(editor.property("canSave").toBool(), canSave);
        QCOMPARE(editor.property("isSaving").toBool(), false);
        QCOMPARE(editor.property("error").toString(), QString());
        QCOMPARE(editor.property("hasPreview").toBool(), false);
        QCOMPARE(editor.property("photoStateText").toString(), u"Необов’язково"_s);
        QCOMPARE(editor.property("showsRemove").toBool(), false);
    }

    void canSaveNeedsANameAndAnAddress_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("canSave");
        QTest::newRow("both") << u"Радіо"_s << u"https://r.example/live"_s << true;
        QTest::newRow("no name") << QString() << u"https://r.example/live"_s << false;
        // Tabs and no-break spaces count as blank, just like plain spaces.
        QTest::newRow("spaces for a name")
            << u" \t\u00a0 "_s << u"https://r.example/live"_s << false;
        QTest::newRow("spaces for an address") << u"Радіо"_s << u"   "_s << false;
        // Whether the address is one is for saving to say.
        QTest::newRow("any address text") << u"  Радіо "_s << u"радіо"_s << true;
    }
    void canSaveNeedsANameAndAnAddress() {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(bool, canSave);
        EditorHarness e;
        e.start();
        StationEditor& editor = e.add();
        QSignalSpy canSaveChanged(&editor, &StationEditor::canSaveChanged);
        QSignalSpy nameChanged(&editor, &StationEditor::nameChanged);
        editor.setProperty("name", name);
        editor.setProperty("address", address);
        QCOMPARE(editor.canSave(), canSave);
        // canSaveChanged fires once, and only when saving becomes possible.
        QCOMPARE(canSaveChanged.count(), canSave ? 1 : 0);
        // The same text again changes nothing.
        editor.setName(name);
        editor.setAddress(address);
        // Setting the same texts again emits nothing more. An empty name never changed from the
        // initial empty name, so it emitted nothing at all.
        QCOMPARE(nameChanged.count(), name.isEmpty() ? 0 : 1);
        QCOMPARE(canSaveChanged.count(), canSave ? 1 : 0);
    }

    // What was typed is refused before any stream is asked, and the panel
    // stays open with the reason.
    void refusalsOfWhatWasTyped_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("error");
        QTest::newRow("spaces for a name") << u"   "_s << u"https://r.example/live"_s
                                           << u"Введіть назву станції — від 1 до 80 символів."_s;
        // Only HTTPS addresses are accepted.
        QTest::newRow("plain http")
            << u"Радіо"_s << u"http://r.example/live"_s
            << u"Введіть пряме HTTPS-посилання на аудіопотік без логіна, пароля та фрагмента #."_s;
        // Differing from beta's address only in the letter case of the scheme and host still
        // counts as a duplicate.
        QTest::newRow("the stream of another station")
            << u"Радіо"_s << u"HTTPS://B.example/live"_s << u"Цей потік уже є у ваших станціях."_s;
    }
    void refusalsOfWhatWasTyped() {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, error);
        EditorHarness e;
        e.start();
        StationEditor& editor = e.add();
        editor.setName(name);
        editor.setAddress(address);
        QSignalSpy saving(&editor, &StationEditor::isSavingChanged);
        QSignalSpy errorChanged(&editor, &StationEditor::errorChanged);
        editor.save();
        QCOMPARE(editor.error(), error);
        QCOMPARE(errorChanged.count(), 1);
        QVERIFY(!editor.isSaving());
        // isSaving turned on and off within save, which gives two signals.
        QCOMPARE(saving.count(), 2);
        // No stream was asked for, and the stored stations are unchanged.
        QVERIFY(e.streams.requests.empty());
        QVERIFY(e.m().showsEditor());
        QCOMPARE(e.m().editor(), &editor);
        QCOMPARE(e.c().personalStations(), (QList<PersonalStation>{alpha, beta}));
    }

    void addingChecksTheStreamAndSaves() {
        EditorHarness e;
        e.start();
        // Clearing the answer makes the stream check wait until the test passes it.
        e.streams.answerAtOnce.reset();
        StationEditor& editor = e.add();
        QPointer<StationEditor> watched(&editor);
        editor.setName(u"  Нова хвиля "_s);
        editor.setAddress(u" HTTPS://New.Example/Stream?x=1 "_s);
        QSignalSpy editorChanged(&e.m(), &RadioModel::editorChanged);

        editor.save();
        QVERIFY(editor.isSaving());
        QVERIFY(!editor.canSave());
        // The address is trimmed and its scheme and host are lowercased; the path and query keep
        // their case.
        QCOMPARE(e.streams.addresses(), QStringList{u"https://new.example/Stream?x=1"_s});
        editor.save();  // ignored while the first runs
        // The second save added no request.
        QCOMPARE(e.streams.requests.size(), size_t(1));
        QVERIFY(!e.stored(u"Нова хвиля"_s));

        // Passing the check finishes the save. The name is stored trimmed, with no photo, and the
        // panel closes with a single editorChanged.
        e.streams.requests[0]->pass();
        const PersonalStation* added = e.stored(u"Нова хвиля"_s);
        QVERIFY(added);
        QCOMPARE(added->url.text(), u"https://new.example/Stream?x=1"_s);
        QVERIFY(!added->artworkFilename);
        QVERIFY(!e.m().showsEditor());
        QVERIFY(!e.m().editor());
        QCOMPARE(editorChanged.count(), 1);
        QVERIFY(!editor.isSaving());
        // The retired editor was scheduled for deletion, so it is gone once the deferred deletes
        // run.
        deleteRetired();
        QVERIFY(!watched);
    }

    // A renamed station keeps its stream unchecked; a new address is checked.
    void editingChecksOnlyAChangedAddress_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QString>("storedAddress");
        // A pure rename makes no stream check and keeps the stored address.
        QTest::newRow("renamed") << u"Бета плюс"_s << u"https://b.example/live"_s << QStringList{}
                                 << u"https://b.example/live"_s;
        // Spaces and letter case in the scheme and host do not make the address a new one, so no
        // check is made.
        QTest::newRow("the same address spelt otherwise")
            << u"Бета плюс"_s << u"  HTTPS://B.EXAMPLE/live"_s << QStringList{}
            << u"https://b.example/live"_s;
        // Only a genuinely new address is checked and then stored.
        QTest::newRow("a new address")
            << u"Бета плюс"_s << u"https://b.example/live2"_s
            << QStringList{u"https://b.example/live2"_s} << u"https://b.example/live2"_s;
    }
    void editingChecksOnlyAChangedAddress() {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QStringList, checked);
        QFETCH(QString, storedAddress);
        EditorHarness e;
        e.start();
        StationEditor& editor = e.edit(beta);
        editor.setName(name);
        editor.setAddress(address);
        editor.save();
        QCOMPARE(e.streams.addresses(), checked);
        QVERIFY(!e.m().showsEditor());
        const QList<PersonalStation>& stations = e.c().personalStations();
        // The edited station stays second in the list and keeps its id.
        QCOMPARE(stations.size(), 2);
        QCOMPARE(stations[1].id, beta.id);
        QCOMPARE(stations[1].title, name);
        QCOMPARE(stations[1].url.text(), storedAddress);
    }

    void aDeadAddressKeepsThePanelOpen() {
        EditorHarness e;
        e.start();
        const QString deadMessage = u"Потік тимчасово недоступний"_s;
        // A failed check shows the failure's message as the error, keeps the panel open and allows
        // another save.
        e.streams.answerAtOnce =
            Outcome<Done>(Failure{ErrorDomain::streamResponse, 404, deadMessage, std::nullopt});
        StationEditor& editor = e.add();
        editor.setName(u"Мертва"_s);
        editor.setAddress(u"https://dead.example/live"_s);
        editor.save();
        QCOMPARE(editor.error(), deadMessage);
        QVERIFY(!editor.isSaving());
        QVERIFY(editor.canSave());
        QVERIFY(e.m().showsEditor());
        QVERIFY(!e.stored(u"Мертва"_s));

        // The next attempt starts without the old refusal.
        e.streams.answerAtOnce.reset();
        QSignalSpy errorChanged(&editor, &StationEditor::errorChanged);
        editor.setAddress(u"https://alive.example/live"_s);
        editor.save();
        // The old error is cleared as soon as the save starts, which gives one errorChanged.
        QCOMPARE(editor.error(), QString());
        QCOMPARE(errorChanged.count(), 1);
        e.streams.requests.back()->pass();
        QVERIFY(e.stored(u"Мертва"_s));
    }

    void aChosenPhotoIsShownAndSaved() {
        EditorHarness e;
        e.start();
        StationEditor& editor = e.add();
        QSignalSpy version(&editor, &StationEditor::previewVersionChanged);
        QSignalSpy photoText(&editor, &StationEditor::photoStateTextChanged);
        // The PNG goes through the preparation hook, which turns it into a JPEG. The preview then
        // shows it with version 1, and the state text changes once.
        QVERIFY(choose(editor, e.file(u"red.png"_s, pngOf(Qt::red))));
        QVERIFY(editor.hasPreview());
        QVERIFY(isReddish(editor.preview()));
        QCOMPARE(editor.previewVersion(), 1);
        QCOMPARE(version.count(), 1);
        QCOMPARE(editor.photoStateText(), u"Фото обрано"_s);
        QCOMPARE(photoText.count(), 1);
        QVERIFY(editor.showsRemove());
        QVERIFY(editor.chosenPhoto());
        QCOMPARE(e.photos.calls, 1);

        editor.setName(u"З фото"_s);
        editor.setAddress(u"https://photo.example/live"_s);
        // chosenPhoto holds the prepared bytes, and the saved photo file must hold exactly those
        // bytes.
        const QByteArray chosen = *editor.chosenPhoto();
        editor.save();
        const PersonalStation* added = e.stored(u"З фото"_s);
        QVERIFY(added && added->artworkFilename);
        const std::optional<QUrl> file = PersonalArtwork::fileURL(*added->artworkFilename);
        QVERIFY(file);
        QFile stored(file->toLocalFile());
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), chosen);
    }

    // A file that gives no photo leaves the one shown before.
    void refusedPhotoFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text") << u"text"_s;
        QTest::newRow("missing") << u"missing"_s;
        QTest::newRow("folder") << u"folder"_s;
        QTest::newRow("web address") << u"web"_s;
    }
    void refusedPhotoFiles() {
        QFETCH(QString, kind);
        EditorHarness e;
        e.start();
        StationEditor& editor = e.add();
        QVERIFY(choose(editor, e.file(u"red.png"_s, pngOf(Qt::red))));
        const QByteArray before = *editor.chosenPhoto();

        QUrl file;
        // Four inputs that give no photo: a file that is not a picture, a missing file, a folder,
        // and a web address.
        if (kind == u"text")
            file = e.file(u"notes.png"_s, "no picture at all");
        else if (kind == u"missing")
            file = QUrl::fromLocalFile(e.h.home.filePath(u"nothing.png"_s));
        else if (kind == u"folder")
            file = QUrl::fromLocalFile(e.h.home.path());
        else
            file = QUrl(u"https://images.example/photo.png"_s);
        QVERIFY(choose(editor, file));
        // Each of them gives the same error, while the red preview, version 1 and the chosen bytes
        // all stay.
        QCOMPARE(editor.error(), u"Не вдалося відкрити зображення."_s);
        QVERIFY(isReddish(editor.preview()));
        QCOMPARE(editor.previewVersion(), 1);
        QCOMPARE(*editor.chosenPhoto(), before);

        // A good photo afterwards clears the refusal.
        QVERIFY(choose(editor, e.file(u"blue.png"_s, pngOf(Qt::blue))));
        QCOMPARE(editor.error(), QString());
        QVERIFY(isBluish(editor.preview()));
    }

    void theLatestPhotoActionWins() {
        EditorHarness e;
        e.start();
        StationEditor& editor = e.add();
        // The red choice is left running while the blue one is made.
        editor.choosePhoto(e.file(u"red.png"_s, pngOf(Qt::red)));
        const Task<Done> first = *editor.photoTask();
        QVERIFY(choose(editor, e.file(u"blue.png"_s, pngOf(Qt::blue))));
        // The first task finishes too, but its result is dropped: the preview is blue, and the
        // version went up only once.
        QVERIFY(waitFor(first));
        QVERIFY(isBluish(editor.preview()));
        QCOMPARE(editor.previewVersion(), 1);

        // A removal wins over a choice still being prepared.
        editor.choosePhoto(e.file(u"green.png"_s, pngOf(Qt::green)));
        const Task<Done> late = *editor.photoTask();
        // Removing the photo while the green one is still pending discards the green result. The
        // removal itself raises the version to 2.
        editor.removePhoto();
        QVERIFY(waitFor(late));
        QVERIFY(!editor.hasPreview());
        QVERIFY(!editor.chosenPhoto());
        QVERIFY(!editor.showsRemove());
        // With nothing stored for a new station, there is nothing to mark for removal.
        QVERIFY(!editor.removesPhoto());
        QCOMPARE(editor.photoStateText(), u"Необов’язково"_s);
        QCOMPARE(editor.previewVersion(), 2);
    }

    void theStationsOwnPhotoIsShownAndCanBeRemoved() {
        EditorHarness e;
        const PersonalStation withPhoto = e.startWithPhoto();
        const QString photoName = *withPhoto.artworkFilename;
        const QUrl photoFile = *PersonalArtwork::fileURL(photoName);

        StationEditor& editor = e.edit(withPhoto);
        QVERIFY(editor.showsRemove());
        QVERIFY(!editor.hasPreview());
        // The list asked for the picture already; the editor shows it once
        // it is in.
        QCOMPARE(e.h.images.count(photoFile), 1);
        QFile file(photoFile.toLocalFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Answering with the file's bytes lets the editor's preview appear.
        QVERIFY(e.h.images.answer(photoFile, file.readAll()));
        QVERIFY(QTest::qWaitFor([&] { return editor.hasPreview(); }));
        QVERIFY(isReddish(editor.preview()));
        QCOMPARE(editor.photoStateText(), u"Фото обрано"_s);
        QCOMPARE(e.h.images.count(photoFile), 1);

        QSignalSpy removeShown(&editor, &StationEditor::showsRemoveChanged);
        editor.removePhoto();
        QVERIFY(!editor.hasPreview());
        QVERIFY(!editor.showsRemove());
        QCOMPARE(removeShown.count(), 1);
        // Removing the station's own photo marks it for removal on save.
        QVERIFY(editor.removesPhoto());
        editor.save();
        // The address did not change, so saving made no stream check. The save dropped the
        // station's photo name and deleted its file.
        QVERIFY(e.streams.requests.empty());
        QCOMPARE(e.c().personalStations().size(), 1);
        QVERIFY(!e.c().personalStations()[0].artworkFilename);
        QVERIFY(!photoFileExists(photoName));
    }

    void aPhotoChosenMeanwhileOutranksTheStationsPicture() {
        EditorHarness e;
        const PersonalStation withPhoto = e.startWithPhoto();
        const QString photoName = *withPhoto.artworkFilename;
        const QUrl photoFile = *PersonalArtwork::fileURL(photoName);

        StationEditor& editor = e.edit(withPhoto);
        // The blue photo is chosen before the station's red picture arrives.
        QVERIFY(choose(editor, e.file(u"blue.png"_s, pngOf(Qt::blue))));
        QVERIFY(e.h.images.answer(photoFile, jpegPhoto(Qt::red)));
        QVERIFY(QTest::qWaitFor([&] { return e.m().pictures()->picture(photoFile).has_value(); }));
        // Once the red picture is in, the chosen blue one still shows, and the version stays at 1.
        QVERIFY(isBluish(editor.preview()));
        QCOMPARE(editor.previewVersion(), 1);

        // Saving replaces the old photo file with the chosen one.
        editor.save();
        const PersonalStation& saved = e.c().personalStations().at(0);
        // The saved station names a new photo file that exists, and the old file is gone.
        QVERIFY(saved.artworkFilename && *saved.artworkFilename != photoName);
        QVERIFY(photoFileExists(*saved.artworkFilename));
        QVERIFY(!photoFileExists(photoName));
    }

    // Closing the panel while the stream is checked ends the save: nothing
    // is stored, and a late answer changes nothing.
    void closingWhileSavingStoresNothing_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancelled") << u"cancel"_s;
        QTest::newRow("hidden by the model") << u"hide"_s;
        QTest::newRow("another station edited") << u"edit"_s;
    }
    void closingWhileSavingStoresNothing() {
        QFETCH(QString, how);
        EditorHarness e;
        e.start();
        e.streams.answerAtOnce.reset();
        StationEditor& editor = e.add();
        QPointer<StationEditor> watched(&editor);
        editor.setName(u"Нова"_s);
        editor.setAddress(u"https://new.example/live"_s);
        editor.save();
        // The save is still waiting on its stream check.
        const Task<Done> saving = *editor.saveTask();
        QVERIFY(!saving.isDone());

        // Closes the panel by cancelling, by hiding it through the model, or by opening another
        // station's editor.
        if (how == u"cancel")
            editor.cancel();
        else if (how == u"hide")
            e.m().setShowsEditor(false);
        else
            e.m().edit(alpha);
        // Closing ends the save task and cancels the pending stream check.
        QVERIFY(saving.isDone());
        QVERIFY(e.streams.requests[0]->cancelled);
        // Editing another station opens a new editor, so the panel stays shown only in that case.
        QCOMPARE(e.m().showsEditor(), how == u"edit");
        QVERIFY(e.m().editor() != &editor);
        // A late pass from the check stores nothing.
        e.streams.requests[0]->pass();
        QVERIFY(!e.stored(u"Нова"_s));
        // The retired editor refuses further actions.
        editor.save();
        QCOMPARE(e.streams.requests.size(), size_t(1));
        deleteRetired();
        QVERIFY(!watched);
    }

    void aModelGoneWhileSavingLeavesNothingBehind() {
        EditorHarness e;
        e.start();
        e.streams.answerAtOnce.reset();
        StationEditor& editor = e.add();
        editor.setName(u"Нова"_s);
        editor.setAddress(u"https://new.example/live"_s);
        editor.save();
        const Task<Done> saving = *editor.saveTask();
        // Destroying the model ends the save task and cancels the pending check.
        e.h.model.reset();
        QVERIFY(saving.isDone());
        QVERIFY(e.streams.requests[0]->cancelled);
    }

    // One editor per showing of the panel, for the station being edited.
    void oneEditorPerShowing() {
        EditorHarness e;
        e.start();
        RadioModel& m = e.m();
        QVERIFY(!m.editor());
        QSignalSpy changed(&m, &RadioModel::editorChanged);
        // Showing the panel with no station chosen creates an editor for adding.
        m.setShowsEditor(true);
        StationEditor* adding = m.editor();
        QVERIFY(adding && adding->isAdding());
        QCOMPARE(m.property("editor").value<StationEditor*>(), adding);
        adding->setName(u"Щось"_s);
        m.showAddStation();  // already adding: what was typed stays
        QCOMPARE(m.editor(), adding);

        // editStation finds the station by its id, written in upper case without braces.
        m.editStation(alpha.id.toString(QUuid::WithoutBraces).toUpper());
        StationEditor* editing = m.editor();
        QVERIFY(editing && editing != adding);
        QCOMPARE(editing->station(), alpha);
        // Editing the station already open keeps its editor. Only the two real switches so far
        // raised editorChanged.
        m.edit(alpha);
        QCOMPARE(m.editor(), editing);
        QCOMPARE(changed.count(), 2);

        // Hiding the panel drops the editor.
        m.setShowsEditor(false);
        QVERIFY(!m.editor());
        // Showing the panel again makes a fresh editor for the station last edited, alpha. That
        // gives four changes in all.
        m.setShowsEditor(true);
        QVERIFY(m.editor() && m.editor() != editing);
        QCOMPARE(m.editor()->station(), alpha);
        QCOMPARE(changed.count(), 4);
    }
};

// A full application main, unlike the GUI-less main of the other two test files.
QTEST_MAIN(StationEditorTest)
#include "test_station_editor.moc"
