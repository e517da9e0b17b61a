/*
 * Offers the media session on the D-Bus session bus and keeps the MPRIS properties that clients
 * read in step with it. start() registers the object path first and then the well-known name, and
 * undoes the object if the name cannot be had. Only a session that got both removes them again
 * when destroyed. Each setter compares with the state held in the bus object, and only on a real
 * change updates it and hands the value to the announcer, which batches the PropertiesChanged
 * signals. Two free functions let a later launch find the name's owner and ask it to raise its
 * window.
 */
#include "app/system/MprisSession.h"

#include "app/system/DesktopLogging.h"
#include "app/system/MprisNames.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>

namespace orvanta {

namespace {

// How long a running instance has to answer before this one gives up on it.
constexpr double raiseAnswerSeconds = 3.0;

// The stopped case breaks out of the switch to the shared return, so Stopped is also what any
// value the switch does not list reads as.
QString playbackStatusText(MediaSession::Status status) {
    switch (status) {
        case MediaSession::Status::playing:
            return QStringLiteral("Playing");
        case MediaSession::Status::paused:
            return QStringLiteral("Paused");
        case MediaSession::Status::stopped:
            break;
    }
    return QStringLiteral("Stopped");
}

// An all-empty record with no artwork counts as nothing, and metadataOf then returns an empty map.
bool hasContent(const MediaSession::Record& record) {
    return !record.title.isEmpty() || !record.artist.isEmpty() || !record.album.isEmpty() ||
           record.artwork.has_value();
}

QVariantMap metadataOf(const MediaSession::Record& record, quint64 trackNumber,
                       const QUrl& artUrl) {
    QVariantMap metadata;
    if (!hasContent(record))
        return metadata;
    // The trackid is an object path built from trackNumber; for example, 7 gives
    // /org/orvanta/radio/track/7.
    metadata.insert(QStringLiteral("mpris:trackid"),
                    QVariant::fromValue(QDBusObjectPath(
                        QStringLiteral("/org/orvanta/radio/track/%1").arg(trackNumber))));
    if (!record.title.isEmpty())
        metadata.insert(QStringLiteral("xesam:title"), record.title);
    // MPRIS takes artists as a list of strings, so the single artist is wrapped in a one-element
    // list.
    if (!record.artist.isEmpty())
        metadata.insert(QStringLiteral("xesam:artist"), QStringList{record.artist});
    if (!record.album.isEmpty())
        metadata.insert(QStringLiteral("xesam:album"), record.album);
    // The art URL is empty when no picture file was written, so the key is left out rather than
    // sent empty.
    if (!artUrl.isEmpty())
        metadata.insert(QStringLiteral("mpris:artUrl"), artUrl.toString());
    return metadata;
}

}  // namespace

MprisStart MprisSession::start(QDBusConnection bus, const QString& artFolder) {
    if (!bus.isConnected()) {
        qCInfo(lcDesktop) << "No session bus; the desktop's media controls do not reach the player:"
                          << bus.lastError().message();
        return {MprisStart::Result::noBus, nullptr};
    }
    // The constructor is private, so the session is built with new here and handed out only
    // through MprisStart.
    std::unique_ptr<MprisSession> session(new MprisSession(bus, artFolder));
    // The object comes first, so that a client that sees the name finds it.
    if (!bus.registerObject(mpris::objectPath, &session->object_)) {
        qCInfo(lcDesktop) << "The media player object is already offered on this connection";
        return {MprisStart::Result::nameTaken, nullptr};
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus.interface()->registerService(mpris::busName);
    // An invalid reply means the bus daemon could not be asked, which is treated like having no
    // bus; the object is unregistered first so the connection does not keep offering it.
    if (!reply.isValid()) {
        bus.unregisterObject(mpris::objectPath);
        qCInfo(lcDesktop) << "Cannot own" << mpris::busName
                          << "on the session bus:" << reply.error().message();
        return {MprisStart::Result::noBus, nullptr};
    }
    // Any answer other than ServiceRegistered means another process holds the name.
    if (reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        bus.unregisterObject(mpris::objectPath);
        qCInfo(lcDesktop) << "Another instance owns" << mpris::busName;
        return {MprisStart::Result::nameTaken, nullptr};
    }
    // Set only after both registrations succeeded; the destructor relies on it to leave another
    // owner's name alone.
    session->offered_ = true;
    // Stale picture files are cleared only now, once this instance owns the name.
    session->artFile_.removeLeftovers();
    return {MprisStart::Result::started, std::move(session)};
}

MprisSession::MprisSession(QDBusConnection bus, const QString& artFolder)
    : bus_(bus), announcer_(bus, mpris::objectPath), artFile_(artFolder) {}

MprisSession::~MprisSession() {
    // A session that did not start must not take away what another one offers.
    if (!offered_)
        return;
    bus_.unregisterService(mpris::busName);
    bus_.unregisterObject(mpris::objectPath);
}

void MprisSession::publish(const Record& record) {
    // A new title, artist or album bumps the number. A change of artwork alone keeps the same
    // trackid, so clients see a new picture for the same track.
    if (record.title != published_.title || record.artist != published_.artist ||
        record.album != published_.album) {
        ++trackNumber_;
    }
    published_ = record;
    // show() runs on every publish so the art file follows the artwork; identical metadata then
    // sends no signal.
    const QVariantMap metadata = metadataOf(record, trackNumber_, artFile_.show(record.artwork));
    if (metadata == object_.state.metadata)
        return;
    object_.state.metadata = metadata;
    playerPropertyChanged(QStringLiteral("Metadata"), metadata);
}

void MprisSession::setStatus(Status status) {
    const QString text = playbackStatusText(status);
    if (text == object_.state.playbackStatus)
        return;
    object_.state.playbackStatus = text;
    playerPropertyChanged(QStringLiteral("PlaybackStatus"), text);
}

void MprisSession::setCanStep(bool canStep) {
    if (canStep == object_.state.canStep)
        return;
    object_.state.canStep = canStep;
    // Both properties read canStep, so both are announced together.
    playerPropertyChanged(QStringLiteral("CanGoNext"), canStep);
    playerPropertyChanged(QStringLiteral("CanGoPrevious"), canStep);
}

void MprisSession::setVolume(double volume) {
    if (volume == object_.state.volume)
        return;
    object_.state.volume = volume;
    playerPropertyChanged(QStringLiteral("Volume"), volume);
}

void MprisSession::playerPropertyChanged(const QString& property, const QVariant& value) {
    announcer_.changed(mpris::playerInterface, property, value);
}

bool isRunningInstanceOn(QDBusConnection bus) {
    if (!bus.isConnected() || !bus.interface())
        return false;
    return bus.interface()->isServiceRegistered(mpris::busName).value();
}

Task<bool> askRunningInstanceToRaise(QDBusConnection bus, Clock& clock) {
    if (!bus.isConnected())
        co_return false;
    Completion<bool> answered;
    const QDBusMessage call = QDBusMessage::createMethodCall(
        mpris::busName, mpris::objectPath, mpris::rootInterface, QStringLiteral("Raise"));
    // The watcher has no parent and deletes itself once the reply arrives.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [answered](QDBusPendingCallWatcher* reply) {
                         // An error reply, such as there being no owner of the name, answers
                         // false; a normal return answers true.
                         answered.complete(!reply->isError());
                         reply->deleteLater();
                     });
    // The timer answers false after raiseAnswerSeconds when the running instance stays silent; its
    // handle is held for the whole wait.
    const TimerHandle patience =
        clock.schedule(raiseAnswerSeconds, [answered] { answered.complete(false); });
    co_return co_await answered.task();
}

}  // namespace orvanta
