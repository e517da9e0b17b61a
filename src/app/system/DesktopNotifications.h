#pragma once

#include "app/system/MediaSession.h"

#include <QDBusConnection>

#include <optional>

namespace orvanta {

// Song notifications through the desktop's notification service
// (org.freedesktop.Notifications on the session bus). The first Notify makes
// a notification; every later one names its id in replaces_id, so the
// desktop updates that one in place. A song shown while the service has not
// answered yet waits for the answer (and only the newest waits), so that two
// quick songs cannot make two notifications. The cover goes along as the
// "image-data" hint, scaled down to at most `maxImageEdge` pixels.
class DesktopNotifications final : public SongNotifier {
    Q_OBJECT

public:
    static constexpr int maxImageEdge = 256;

    explicit DesktopNotifications(QDBusConnection bus, QObject* parent = nullptr);

    void show(const Song& song) override;

    // The id the service gave the notification; 0 before its first answer.
    uint notificationId() const { return id_; }

signals:
    // The service answered a Notify (tests wait for it).
    void answered();

private:
    void send(const Song& song);

    QDBusConnection bus_;
    uint id_ = 0;
    bool waiting_ = false;
    std::optional<Song> queued_;
};

}  // namespace orvanta
