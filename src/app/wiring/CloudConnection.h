#pragma once

#include "app/model/CloudSyncSettings.h"
#include "cloud/CloudAccount.h"
#include "cloud/CloudStationLibrary.h"
#include "cloud/CoordinatorStationList.h"
#include "cloud/WebDavRecordStore.h"
#include "platform/HttpSession.h"
#include "platform/Lifetime.h"

#include <memory>

namespace orvanta {

// The cloud library as the program runs it: over the account in the
// preferences (cloud.server.v1, cloud.user.v1) with its app password in the
// keyring, polling the record every minute, and with the dialog's actions.
// Changing the server or the user is an account change for the library.
class CloudConnection final : public CloudSyncSettings, public StationLibrarySync {
    Q_OBJECT

public:
    CloudConnection(PlaybackCoordinator& coordinator, PreferenceStore& preferences, Clock& clock,
                    std::unique_ptr<PasswordKeyring> keyring, PhotoFileAddress photoFileAddress);
    ~CloudConnection() override;

    Task<Outcome<Done>> sync() override { return library_.sync(); }
    CloudStationLibrary& library() { return library_; }

    QString server() const override;
    QString user() const override;
    bool isConfigured() const override { return library_.hasStore(); }
    bool isBusy() const override { return busy_; }
    QString message() const override { return message_; }
    bool messageIsError() const override { return messageIsError_; }
    QString lastError() const override;
    QString lastSuccess() const override;

    void check(const QString& server, const QString& user, const QString& password) override;
    void save(const QString& server, const QString& user, const QString& password) override;
    void disable() override;

    // Ends when the stored account (if any) is connected.
    Task<Outcome<Done>> ready() const { return ready_; }

private:
    Task<Outcome<Done>> connectStored();
    Task<Outcome<Done>> runCheck(WebDavAccount account);
    Task<Outcome<Done>> runSave(WebDavAccount account);
    Task<Outcome<Done>> runDisable();
    std::optional<WebDavAccount> accountFrom(const QString& server, const QString& user,
                                             const QString& password);
    void use(const WebDavAccount& account);
    void say(const QString& text, bool isError);

    CoordinatorStationList host_;
    PreferenceStore& preferences_;
    HttpSession session_;
    CloudStationLibrary library_;
    std::unique_ptr<PasswordKeyring> keyring_;
    bool busy_ = false;
    QString message_;
    bool messageIsError_ = false;
    Task<Outcome<Done>> ready_;
    Lifetime lifetime_;
};

}  // namespace orvanta
