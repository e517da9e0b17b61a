/*
 * Sends song notices to the freedesktop notification service over D-Bus, one Notify at a time.
 * show sends at once or, while a call is unanswered, keeps only the newest song; send builds the
 * body, hints and optional cover; the reply handler stores the id that later calls pass as
 * replaces_id, then sends the waiting song. id_, waiting_ and queued_ are shared between show and
 * the reply handler.
 */
#include "app/system/DesktopNotifications.h"

#include "app/system/DesktopLogging.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace orvanta {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

// The hint's layout: width, height, row stride, alpha, bits per sample,
// channels, pixels (the "(iiibiiay)" structure freedesktop.org notification
// servers read).
QVariant imageData(const QImage& picture) {
    // Works on a copy; scaling keeps the aspect ratio, so 1024×512 becomes 256×128.
    QImage image = picture;
    if (image.width() > DesktopNotifications::maxImageEdge ||
        image.height() > DesktopNotifications::maxImageEdge) {
        image = image.scaled(DesktopNotifications::maxImageEdge, DesktopNotifications::maxImageEdge,
                             Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // RGBA8888 matches the declared alpha, 8 bits a sample and 4 channels; the row stride comes
    // from bytesPerLine because rows may be padded.
    image = image.convertToFormat(QImage::Format_RGBA8888);
    QDBusArgument argument;
    argument.beginStructure();
    argument << image.width() << image.height() << int(image.bytesPerLine()) << true << 8 << 4
             << QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    argument.endStructure();
    return QVariant::fromValue(argument);
}

// Bodies may carry markup on some desktops: the texts are the stations'.
QString escaped(const QString& text) {
    // Escapes characters such as < and &, so a station's text cannot be read as markup.
    return text.toHtmlEscaped();
}

}  // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QObject* parent)
    : SongNotifier(parent), bus_(std::move(bus)) {}

void DesktopNotifications::show(const Song& song) {
    if (waiting_) {
        // Overwrites any song already waiting; only the newest is sent.
        queued_ = song;
        return;
    }
    send(song);
}

void DesktopNotifications::send(const Song& song) {
    // Without a bus nothing is sent and waiting_ stays false.
    if (!bus_.isConnected())
        return;
    QStringList lines;
    if (!song.artist.isEmpty())
        lines.append(escaped(song.artist));
    if (!song.station.isEmpty())
        lines.append(escaped(song.station));
    QVariantMap hints{
        {QStringLiteral("desktop-entry"), QStringLiteral("orvanta-radio")},
        {QStringLiteral("category"), QStringLiteral("x-orvanta.song")},
        // Low urgency, and not kept in the desktop's history: a song
        // notice is stale as soon as the song ends.
        {QStringLiteral("urgency"), QVariant::fromValue(uchar(0))},
        {QStringLiteral("transient"), true},
    };
    if (!song.picture.isNull())
        hints.insert(QStringLiteral("image-data"), imageData(song.picture));

    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // Notify's arguments: application name, replaces_id (0 asks for a new notification), icon,
    // summary, body, no actions, hints, and a timeout of -1 for the server's default.
    call << QStringLiteral("Orvanta Radio") << id_ << QStringLiteral("orvanta-radio") << song.title
         << lines.join(u'\n') << QStringList() << hints << int(-1);
    // Set before the call, so a show during the wait queues instead of making a second
    // notification.
    waiting_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                // Deleted later because the watcher is still emitting this signal.
                finished->deleteLater();
                const QDBusPendingReply<uint> reply = *finished;
                waiting_ = false;
                // A failed reply keeps the previous id, so the next Notify still replaces the last
                // notification shown.
                if (reply.isError()) {
                    qCInfo(lcDesktop).noquote()
                        << "Song notification not shown:" << reply.error().message();
                } else {
                    id_ = reply.value();
                }
                emit answered();
                // Taken out of the queue before sending, so that song is not sent twice.
                if (std::optional<Song> next = std::exchange(queued_, std::nullopt))
                    send(*next);
            });
}

}  // namespace orvanta
