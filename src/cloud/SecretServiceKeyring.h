#pragma once

#include "cloud/CloudAccount.h"

namespace orvanta {

// App passwords in the desktop's Secret Service (GNOME Keyring, KWallet)
// through QtKeychain, under the service "com.orvanta.radio". Never falls
// back to a plain file: without a keyring, writing fails.
class SecretServiceKeyring final : public PasswordKeyring {
public:
    static inline const QString service = QStringLiteral("com.orvanta.radio");

    Task<Outcome<std::optional<QString>>> read(QString key) override;
    Task<Outcome<Done>> write(QString key, QString password) override;
    Task<Outcome<Done>> remove(QString key) override;
};

}  // namespace orvanta
