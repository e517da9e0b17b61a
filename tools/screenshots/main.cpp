// Pictures of the program's windows in each state worth looking at, taken
// from the real program against the local demo broadcast (its programmes,
// snapshots, pictures and covers), a fresh home, and the software scene
// graph under Xvfb.
//   orvanta-screenshots DIR      (scripts/screenshots starts it under Xvfb)

#include "DemoBroadcast.h"
#include "DemoMedia.h"
#include "app/gui/OrvantaRadioApp.h"
#include "app/views/ViewsSetup.h"
#include "app/wiring/SystemServices.h"
#include "platform/HttpSession.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// A photo of the listener's own: a gradient with a few soft circles.
QByteArray pictureJpeg(QColor from, QColor to) {
    QImage image(600, 600, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 600, 600);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Five translucent circles step right and upward, each smaller and more opaque than the one
    // before, for example radius 120 at (140, 420) and radius 60 at (460, 180).
    for (int i = 0; i < 5; ++i) {
        painter.setBrush(QColor(255, 255, 255, 28 + i * 8));
        painter.drawEllipse(QPointF(140 + i * 80, 420 - i * 60), 120 - i * 15, 120 - i * 15);
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The image is encoded as JPEG at quality 90 into memory; main writes these bytes to a
    // temporary file and gives them to the editor as a photo.
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// A failed shot or wait only counts in `failures` and does not stop the run, so main takes every
// picture it can and its exit code reports whether any step failed.
struct Shooter {
    QString folder;
    OrvantaRadioApp& app;
    int failures = 0;

    QQuickWindow* window() const { return app.mainWindow(); }
    // The search climbs from the content item to the topmost item, then searches depth-first by
    // objectName and returns the first match or nullptr.
    QQuickItem* find(const QString& name) const {
        QQuickItem* root = window()->contentItem();
        while (root->parentItem())
            root = root->parentItem();
        return findIn(root, name);
    }
    static QQuickItem* findIn(QQuickItem* item, const QString& name) {
        if (item->objectName() == name)
            return item;
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = findIn(child, name))
                return found;
        }
        return nullptr;
    }
    void shot(const QString& name) { shotOf(window(), name); }
    void shotOf(QQuickWindow* shown, const QString& name) {
        // Processes events for 400 ms so the scene can settle before the grab.
        QTest::qWait(400);
        const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
        // A missing window or a failed save counts as a failure. Each saved path is printed and
        // flushed, so a reader of stdout sees every file as soon as it is written.
        if (!shown || !shown->grabWindow().save(path)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            ++failures;
            return;
        }
        std::printf("%s\n", qPrintable(path));
        std::fflush(stdout);
    }
    // qWaitFor keeps processing events while it polls the condition, up to `ms` (20 s by default).
    bool waitFor(const std::function<bool()>& condition, const char* what, int ms = 20000) {
        if (QTest::qWaitFor(condition, ms))
            return true;
        std::fprintf(stderr, "gave up waiting for %s\n", what);
        ++failures;
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    // A home of its own, and servers of its own, before anything reads them.
    QTemporaryDir home;
    // These variables must be set before QApplication exists, so the standard paths resolve inside
    // the temporary home. The D-Bus addresses point at a socket that does not exist, and audio
    // goes to fakesink.
    qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent");
    qputenv("ORVANTA_AUDIO_SINK", "fakesink sync=true");

    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvanta-radio"));
    // The media path is the same one the demo tool builds under the cache location, now inside the
    // temporary home.
    const QString media = home.filePath("cache/orvanta-radio/demo");
    demo::DemoBroadcast broadcast(media);
    if (!demo::prepareDemoMedia(media) || !broadcast.startFrontDoor() ||
        !broadcast.startProgrammes())
        return 1;
    // Each environment line is NAME=VALUE, split at its first '=' and set in this process so the
    // program finds the demo servers.
    for (const QString& line : broadcast.environment()) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        qputenv(line.left(equals).toUtf8().constData(), line.mid(equals + 1).toUtf8());
    }
    installAdditionalTrust();

    ViewsSetup::prepareApplication();
    SettingsPreferenceStore preferences;
    OrvantaRadioApp app(preferences, systemServices());
    if (!app.start(false))
        return 1;
    Shooter shooter{folder, app};
    RadioModel& model = app.model();
    PlaybackCoordinator& playback = *model.playback();
    // Waits for at least three pictures, one for each house programme.
    shooter.waitFor([&] { return model.pictures()->insertionOrder().size() >= 3; },
                    "the station pictures");

    // A first start: the house programmes, nothing played, no own stations.
    shooter.shot("01-idle-empty-personal");
    app.showMiniPlayer();
    shooter.shotOf(app.miniWindow(), "09-mini-idle");
    app.showMainWindow();
    app.toggleTrayPlayer();
    shooter.shotOf(app.trayWindow(), "10-tray-three-stations");
    app.toggleTrayPlayer();

    model.togglePlayback();
    shooter.waitFor([&] { return model.isPlaying(); }, "playing");
    QTest::qWait(2500);  // the spectrum fills
    shooter.shot("02-playing");
    app.showMiniPlayer();
    shooter.shotOf(app.miniWindow(), "11-mini-playing");
    app.showMainWindow();

    // A long Cyrillic title, set on the worship stream, shows how the window lays out a title that
    // does not fit.
    broadcast.setTitle(
        QStringLiteral("worship"),
        QStringLiteral("Святослав Вакарчук та Оркестр Національної філармонії - Найдовша пісня про "
                       "зоряне небо над Карпатами і тихий вечір"));
    shooter.waitFor([&] { return model.title().contains(QStringLiteral("Найдовша")); },
                    "the long title");
    shooter.shot("03-long-cyrillic-title");

    // The sleep timer counting down, and the songs heard so far.
    model.sleepTimer()->start(30);
    shooter.shot("13-sleep-timer");
    // The click lands at the button's centre, mapped to scene coordinates; Escape closes the list
    // afterwards. If the button is not found, this step is skipped without counting a failure.
    if (QQuickItem* recent = shooter.find(QStringLiteral("recentTracksButton"))) {
        const QPointF centre =
            recent->mapToScene(QPointF(recent->width() / 2, recent->height() / 2));
        QTest::mouseClick(shooter.window(), Qt::LeftButton, {}, centre.toPoint());
        shooter.shot("14-recently-played");
        QTest::keyClick(shooter.window(), Qt::Key_Escape);
    }
    model.sleepTimer()->cancel();

    // A station whose address answers 404 fails for good.
    const auto dead = playback.savePersonalStation(
        std::nullopt, QStringLiteral("Мертва станція"),
        broadcast.origin().resolved(QUrl(QStringLiteral("/dead.mp3"))).toString(), std::nullopt,
        false);
    // The station's later steps (the failure shot, photo editing and deletion) run only if it was
    // saved.
    if (dead) {
        playback.select(dead->stationId());
        shooter.waitFor([&] { return model.isFailed(); }, "the failure");
        shooter.shot("04-failed");
    }

    model.showAddStation();
    QTest::qWait(300);
    if (StationEditor* editor = model.editor()) {
        editor->setName(QStringLiteral("Нічний джаз"));
        editor->setAddress(QStringLiteral("http://jazz.example.com/live.mp3"));
        editor->save();
        // The shot waits until the editor shows an error for this address.
        shooter.waitFor([&] { return !editor->error().isEmpty(); }, "the editor's error");
    }
    shooter.shot("05-editor-adding-error");
    model.setShowsEditor(false);

    // The panel's directory search, answered by the demo's directory.
    model.showAddStation();
    QTest::qWait(300);
    // The directory search runs only when the editor offers a directory; the extra 800 ms lets the
    // results draw.
    if (StationEditor* editor = model.editor(); editor && editor->directory()) {
        editor->directory()->setText(QStringLiteral("музика"));
        shooter.waitFor([&] { return editor->directory()->count() > 0; },
                        "the directory's results");
        QTest::qWait(800);
    }
    shooter.shot("15-editor-directory-results");
    model.setShowsEditor(false);

    if (dead) {
        // The temporary folder lives until the end of this block, so the photo file still exists
        // while the editor loads its preview.
        QTemporaryDir pictures;
        const QString photo = pictures.filePath("photo.jpg");
        QFile file(photo);
        if (file.open(QIODevice::WriteOnly))
            file.write(pictureJpeg(QColor(230, 120, 40), QColor(120, 20, 80)));
        file.close();
        // editStation and requestDeletionOf are given the id as upper-case text without braces.
        model.editStation(dead->id.toString(QUuid::WithoutBraces).toUpper());
        QTest::qWait(300);
        if (StationEditor* editor = model.editor()) {
            editor->choosePhoto(QUrl::fromLocalFile(photo));
            shooter.waitFor([&] { return editor->hasPreview(); }, "the photo preview");
        }
        shooter.shot("06-editor-editing-photo");
        model.setShowsEditor(false);

        model.requestDeletionOf(dead->id.toString(QUuid::WithoutBraces).toUpper());
        shooter.shot("07-delete-confirmation");
        // Cancelling the deletion keeps the station, so the tray shot below still counts it.
        model.cancelDeletion();
    }

    model.togglePlayback();
    // The window is resized to 940×610 for the narrowest-window shot.
    app.mainWindow()->resize(940, 610);
    shooter.shot("08-narrowest-window");

    // Enough stations for the tray's list to scroll.
    for (int n = 1; n <= 4; ++n) {
        // These four stations bring the count to eight: the three house programmes, the dead
        // station and these four.
        [[maybe_unused]] auto added = playback.savePersonalStation(
            std::nullopt, QStringLiteral("Станція %1").arg(n),
            QStringLiteral("https://radio%1.example.com/live.mp3").arg(n), std::nullopt, false);
    }
    QTest::qWait(300);
    app.toggleTrayPlayer();
    shooter.shotOf(app.trayWindow(), "12-tray-eight-stations");
    app.toggleTrayPlayer();

    // Playback is paused with a user reason before exit; the exit code is 0 only if no shot or
    // wait failed.
    playback.pause(PauseReason::user);
    return shooter.failures == 0 ? 0 : 1;
}
