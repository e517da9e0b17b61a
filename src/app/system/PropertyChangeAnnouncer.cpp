/*
 * Collects property changes per interface and sends them as PropertiesChanged signals on the next
 * turn of the event loop.
 */
#include "app/system/PropertyChangeAnnouncer.h"

#include <QDBusMessage>
#include <QStringList>

namespace orvanta {

PropertyChangeAnnouncer::PropertyChangeAnnouncer(QDBusConnection bus, QString objectPath)
    : bus_(std::move(bus)), objectPath_(std::move(objectPath)) {}

void PropertyChangeAnnouncer::changed(const QString& interface, const QString& property,
                                      const QVariant& value) {
    // Only the first change of a batch queues a call; later ones merge in, and a repeated property
    // keeps its latest value.
    if (pending_.empty()) {
        QMetaObject::invokeMethod(
            &context_, [this] { announce(); }, Qt::QueuedConnection);
    }
    pending_[interface].insert(property, value);
}

void PropertyChangeAnnouncer::announce() {
    // pending_ is emptied before sending, so a change made during sending starts a new batch.
    auto changes = std::move(pending_);
    pending_.clear();
    for (const auto& [interface, values] : changes) {
        QDBusMessage signal = QDBusMessage::createSignal(
            objectPath_, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"));
        // The empty list is the invalidated properties, since every change carries its value.
        signal << interface << values << QStringList();
        bus_.send(signal);
    }
}

}  // namespace orvanta
