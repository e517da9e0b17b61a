#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <map>

namespace orvanta {

// Tells D-Bus clients which properties of one object changed, through
// org.freedesktop.DBus.Properties.PropertiesChanged. Widgets and
// `playerctl --follow` only learn of changes this way. Changes made during
// one turn of the event loop go out together, one signal per interface with
// the latest value of each property, so that a new record and the status
// that came with it reach a widget as one update.
class PropertyChangeAnnouncer {
public:
    PropertyChangeAnnouncer(QDBusConnection bus, QString objectPath);

    // The property now has `value`; the announcement follows on the next turn.
    void changed(const QString& interface, const QString& property, const QVariant& value);

private:
    void announce();

    QDBusConnection bus_;
    QString objectPath_;
    std::map<QString, QVariantMap> pending_;
    // Takes a pending announcement with it when the announcer goes.
    QObject context_;
};

}  // namespace orvanta
