#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace orvanta::test {

// A private D-Bus daemon on a socket in a temporary folder, standing in for
// the session bus or the system bus. It offers no activatable services, so
// nothing outside the test is ever started through it. Tests connect with
// QDBusConnection::connectToBus(address(), name) and give client programs
// `clientEnvironment()`, never the user's own buses.
class PrivateDbus {
public:
    PrivateDbus() = default;
    ~PrivateDbus();
    PrivateDbus(const PrivateDbus&) = delete;
    PrivateDbus& operator=(const PrivateDbus&) = delete;

    bool start();
    void stop();
    QString address() const { return address_; }
    // This bus as the session bus, and a system bus that does not exist.
    QProcessEnvironment clientEnvironment(
        QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

private:
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> daemon_;
    QString address_;
};

}  // namespace orvanta::test
