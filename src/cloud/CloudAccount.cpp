/*
 * Saves, restores and clears the WebDAV account settings in the preference store, and derives the
 * keyring key for the account's password.
 */
#include "cloud/CloudAccount.h"

namespace orvanta {

QString CloudAccountSettings::keyringKey() const {
    // The key joins user and fully encoded folder, so one user on two folders gets two separate
    // passwords.
    return QStringLiteral("webdav:") + user + QLatin1Char('@') +
           folder.toString(QUrl::FullyEncoded);
}

std::optional<CloudAccountSettings> CloudAccountSettings::read(const PreferenceStore& preferences) {
    const std::optional<QString> server = preferences.text(cloudServerPreferenceKey);
    const std::optional<QString> user = preferences.text(cloudUserPreferenceKey);
    // Both values must be present and non-empty, and the server must parse as a strict URL;
    // otherwise no account is set.
    if (!server || !user || server->isEmpty() || user->isEmpty())
        return std::nullopt;
    const QUrl folder(*server, QUrl::StrictMode);
    if (!folder.isValid())
        return std::nullopt;
    return CloudAccountSettings{folder, *user};
}

void CloudAccountSettings::write(PreferenceStore& preferences) const {
    preferences.setText(cloudServerPreferenceKey, folder.toString(QUrl::FullyEncoded));
    preferences.setText(cloudUserPreferenceKey, user);
}

void CloudAccountSettings::clear(PreferenceStore& preferences) {
    preferences.remove(cloudServerPreferenceKey);
    preferences.remove(cloudUserPreferenceKey);
}

}  // namespace orvanta
