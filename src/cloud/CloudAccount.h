#pragma once

#include "platform/Cancellation.h"
#include "platform/Outcome.h"
#include "platform/PreferenceStore.h"
#include "platform/Task.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace orvanta {

inline const QString cloudServerPreferenceKey = QStringLiteral("cloud.server.v1");
inline const QString cloudUserPreferenceKey = QStringLiteral("cloud.user.v1");

// The WebDAV folder and user the listener set up; the app password is kept
// in the keyring, never with these.
struct CloudAccountSettings {
    QUrl folder;
    QString user;

    // The keyring entry of this account's password.
    QString keyringKey() const;

    static std::optional<CloudAccountSettings> read(const PreferenceStore& preferences);
    void write(PreferenceStore& preferences) const;
    static void clear(PreferenceStore& preferences);

    friend bool operator==(const CloudAccountSettings&, const CloudAccountSettings&) = default;
};

// Where app passwords are kept: the desktop's Secret Service in the program.
class PasswordKeyring {
public:
    virtual ~PasswordKeyring() = default;
    // None when the keyring holds no password under that key.
    virtual Task<Outcome<std::optional<QString>>> read(QString key) = 0;
    virtual Task<Outcome<Done>> write(QString key, QString password) = 0;
    virtual Task<Outcome<Done>> remove(QString key) = 0;
};

}  // namespace orvanta
