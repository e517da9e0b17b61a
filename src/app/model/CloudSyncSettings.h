#pragma once

#include <QObject>
#include <QString>

namespace orvanta {

// The "Синхронізація…" dialog's side of the cloud library: the WebDAV
// account it syncs through, what became of the last pass, and the dialog's
// three actions. The program's implementation is CloudConnection (wiring);
// the model only hands it to the views.
class CloudSyncSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString server READ server NOTIFY changed)
    Q_PROPERTY(QString user READ user NOTIFY changed)
    Q_PROPERTY(bool isConfigured READ isConfigured NOTIFY changed)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY changed)
    // What the last check or save said, in plain words; empty before.
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool messageIsError READ messageIsError NOTIFY changed)
    // The last failed pass's description; empty after a pass that ended well.
    Q_PROPERTY(QString lastError READ lastError NOTIFY changed)
    // When the last pass ended well, as local date and time; empty if never.
    Q_PROPERTY(QString lastSuccess READ lastSuccess NOTIFY changed)

public:
    using QObject::QObject;

    virtual QString server() const = 0;
    virtual QString user() const = 0;
    virtual bool isConfigured() const = 0;
    virtual bool isBusy() const = 0;
    virtual QString message() const = 0;
    virtual bool messageIsError() const = 0;
    virtual QString lastError() const = 0;
    virtual QString lastSuccess() const = 0;

    // Tries the folder with these credentials and says what failed.
    Q_INVOKABLE virtual void check(const QString& server, const QString& user,
                                   const QString& password) = 0;
    // Keeps the account (the password in the keyring) and syncs through it.
    Q_INVOKABLE virtual void save(const QString& server, const QString& user,
                                  const QString& password) = 0;
    // Forgets the account and its password; nothing is synced any more.
    Q_INVOKABLE virtual void disable() = 0;

signals:
    void changed();
};

}  // namespace orvanta
