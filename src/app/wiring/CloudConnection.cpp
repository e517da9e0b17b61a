/*
 * Connects the station library to a WebDAV account and backs the sync dialog's actions. The
 * constructor forwards the library's end of pass as changed, starts polling, and begins connecting
 * the stored account as ready_. check, save and disable validate input, then detach coroutines
 * tied to lifetime_, which the destructor ends. While runCheck or runSave is awaiting, busy_ is
 * set and any new check, save or disable is ignored. say() records the latest result and its error
 * flag for message() and messageIsError(), then emits changed. An account is the server and user
 * from the preferences plus the password stored in the keyring under the settings' keyringKey.
 */
#include "app/wiring/CloudConnection.h"

#include "cloud/WebDavRecordStore.h"
#include "platform/Logging.h"

#include <QLocale>

namespace orvanta {

namespace {

// Texts shown to the listener, in Ukrainian; keyringFailed takes the keyring's failure message as
// %1.
const QString notHttps = QStringLiteral(
    "Адреса сервера має бути повною адресою теки WebDAV, що починається з https://.");
const QString noUser = QStringLiteral("Введіть ім’я користувача.");
const QString checked = QStringLiteral("З’єднання встановлено, теку знайдено.");
const QString saved = QStringLiteral("Збережено. Станції синхронізуються.");
const QString disabledText = QStringLiteral("Синхронізацію вимкнено.");
const QString keyringFailed =
    QStringLiteral("Не вдалося зберегти пароль у сховищі паролів системи: %1");

}  // namespace

CloudConnection::CloudConnection(PlaybackCoordinator& coordinator, PreferenceStore& preferences,
                                 Clock& clock, std::unique_ptr<PasswordKeyring> keyring,
                                 PhotoFileAddress photoFileAddress)
    : host_(coordinator),
      preferences_(preferences),
      session_(clock),
      library_(host_, preferences, clock, std::move(photoFileAddress)),
      keyring_(std::move(keyring)) {
    // Every end of a library pass is reported as this settings object's changed.
    connect(&library_, &CloudStationLibrary::passEnded, this, &CloudSyncSettings::changed);
    library_.startPolling();
    // Keeps the connecting task so ready() can hand it out.
    ready_ = connectStored();
}

CloudConnection::~CloudConnection() {
    // Ends the lifetime every task here is tied to with tieTo, before the members those tasks use
    // are destroyed.
    lifetime_.end();
}

Task<Outcome<Done>> CloudConnection::connectStored() {
    co_await tieTo(lifetime_);
    // With no account in the preferences there is nothing to connect, and ready() ends Done.
    const std::optional<CloudAccountSettings> settings = CloudAccountSettings::read(preferences_);
    if (!settings)
        co_return Done{};
    Task<Outcome<std::optional<QString>>> reading = keyring_->read(settings->keyringKey());
    const Outcome<std::optional<QString>> password = co_await reading;
    // A keyring failure is logged and becomes ready()'s outcome, and the library stays without a
    // store.
    if (password.failed()) {
        qCWarning(lcCloudStations).noquote()
            << "The sync password could not be read from the keyring:"
            << password.failure().message;
        co_return password.propagate<Done>();
    }
    // Any other outcome that is not ok, or no password stored under the key, leaves the library
    // without a store but still ends Done.
    if (!password.ok() || !*password)
        co_return Done{};
    // Unwraps the outcome, then the optional, to reach the password.
    use(WebDavAccount{settings->folder, settings->user, **password});
    co_return Done{};
}

void CloudConnection::use(const WebDavAccount& account) {
    // The new store replaces any previous one. The first sync is detached, and changed is emitted
    // at once, so isConfigured reads true before that sync ends.
    library_.setStore(std::make_shared<WebDavRecordStore>(session_, account));
    detach(library_.sync());
    emit changed();
}

QString CloudConnection::server() const {
    const std::optional<CloudAccountSettings> settings = CloudAccountSettings::read(preferences_);
    // An empty string when no account is stored.
    return settings ? settings->folder.toString() : QString();
}

QString CloudConnection::user() const {
    const std::optional<CloudAccountSettings> settings = CloudAccountSettings::read(preferences_);
    return settings ? settings->user : QString();
}

QString CloudConnection::lastError() const {
    // An empty string when no error has been stored.
    return preferences_.text(lastCloudErrorMessagePreferenceKey).value_or(QString());
}

QString CloudConnection::lastSuccess() const {
    const std::optional<QString> text = preferences_.text(lastCloudSyncPreferenceKey);
    if (!text)
        return {};
    // The stored time is read as ISO 8601; a missing or unreadable value gives an empty string.
    const QDateTime when = QDateTime::fromString(*text, Qt::ISODate);
    if (!when.isValid())
        return {};
    // Shown in local time with Ukrainian month names.
    return QLocale(QLocale::Ukrainian)
        .toString(when.toLocalTime(), QStringLiteral("d MMMM yyyy, HH:mm"));
}

void CloudConnection::say(const QString& text, bool isError) {
    message_ = text;
    messageIsError_ = isError;
    emit changed();
}

std::optional<WebDavAccount> CloudConnection::accountFrom(const QString& server,
                                                          const QString& user,
                                                          const QString& password) {
    // Surrounding whitespace is trimmed, and StrictMode rejects loosely formed addresses, which
    // then fail the folder check.
    QUrl folder(server.trimmed(), QUrl::StrictMode);
    if (!WebDavAccount::isAcceptableFolder(folder)) {
        say(notHttps, true);
        return std::nullopt;
    }
    // Folder paths always end in a slash, for example /dav/radio becomes /dav/radio/.
    if (!folder.path().endsWith(QLatin1Char('/')))
        folder.setPath(folder.path() + QLatin1Char('/'));
    // The user name is trimmed; the password is kept exactly as typed.
    if (user.trimmed().isEmpty()) {
        say(noUser, true);
        return std::nullopt;
    }
    return WebDavAccount{folder, user.trimmed(), password};
}

void CloudConnection::check(const QString& server, const QString& user, const QString& password) {
    if (busy_)
        return;
    // Invalid input is reported through say, and no task is started.
    if (const std::optional<WebDavAccount> account = accountFrom(server, user, password))
        detach(runCheck(*account));
}

Task<Outcome<Done>> CloudConnection::runCheck(WebDavAccount account) {
    co_await tieTo(lifetime_);
    // Set only once the task is running; changed lets the dialog show the busy state.
    busy_ = true;
    emit changed();
    // A temporary store used only for this check; the library's own store is untouched.
    WebDavRecordStore store(session_, account);
    Task<Outcome<Done>> checking = store.checkFolder(lifetime_.token());
    const Outcome<Done> result = co_await checking;
    busy_ = false;
    if (result.failed())
        say(result.failure().message, true);
    else
        say(checked, false);
    co_return result;
}

void CloudConnection::save(const QString& server, const QString& user, const QString& password) {
    if (busy_)
        return;
    if (const std::optional<WebDavAccount> account = accountFrom(server, user, password))
        detach(runSave(*account));
}

Task<Outcome<Done>> CloudConnection::runSave(WebDavAccount account) {
    co_await tieTo(lifetime_);
    busy_ = true;
    emit changed();
    // The keyring key comes from the folder and the user alone, so changing either gives a new
    // key.
    const CloudAccountSettings settings{account.folder, account.user};
    const std::optional<CloudAccountSettings> previous = CloudAccountSettings::read(preferences_);
    Task<Outcome<Done>> writing = keyring_->write(settings.keyringKey(), account.password);
    const Outcome<Done> written = co_await writing;
    busy_ = false;
    if (written.failed()) {
        // Nothing is kept without its password: the account stays as it was.
        say(keyringFailed.arg(written.failure().message), true);
        co_return written;
    }
    // The old password is removed only when its key differs from the new one. The removal is
    // detached and its outcome is not looked at.
    if (previous && previous->keyringKey() != settings.keyringKey())
        detach(keyring_->remove(previous->keyringKey()));
    // The preferences are written only after the password is in the keyring.
    settings.write(preferences_);
    // Replaces the library's store and starts a sync under the new account.
    use(account);
    say(saved, false);
    co_return Done{};
}

void CloudConnection::disable() {
    if (busy_)
        return;
    detach(runDisable());
}

Task<Outcome<Done>> CloudConnection::runDisable() {
    co_await tieTo(lifetime_);
    const std::optional<CloudAccountSettings> previous = CloudAccountSettings::read(preferences_);
    // Preferences and store are cleared before the keyring is touched, so isConfigured is false at
    // once. The removal's outcome is ignored, and the task ends Done either way.
    CloudAccountSettings::clear(preferences_);
    library_.setStore(nullptr);
    say(disabledText, false);
    if (previous) {
        Task<Outcome<Done>> removing = keyring_->remove(previous->keyringKey());
        co_await removing;
    }
    co_return Done{};
}

}  // namespace orvanta
