/*
 * Runs a private dbus-daemon session bus on a socket in a temporary folder, where any client may
 * own any name. start writes the bus configuration, launches the daemon and reads the address it
 * prints. clientEnvironment then points child processes at that bus, and stop or the destructor
 * ends the daemon.
 */
#include "PrivateDbus.h"

#include <QFile>

namespace orvanta::test {

namespace {

// Anyone on the bus may own any name and talk to anyone: the test plays both
// the program and its peers (the desktop, logind).
const char configuration[] = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={{SOCKET}}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

}  // namespace

PrivateDbus::~PrivateDbus() {
    stop();
}

bool PrivateDbus::start() {
    if (!dir_.isValid())
        return false;
    QFile config(dir_.filePath("bus.conf"));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write(QByteArray(configuration).replace("{{SOCKET}}", dir_.filePath("bus").toUtf8()));
    config.close();
    daemon_ = std::make_unique<QProcess>();
    daemon_->setProcessChannelMode(QProcess::SeparateChannels);
    // --nofork keeps the daemon a child that terminate can reach, and --print-address=1 writes its
    // address to standard output.
    daemon_->start("dbus-daemon", {"--config-file=" + config.fileName(), "--nofork", "--nopidfile",
                                   "--print-address=1"});
    if (!daemon_->waitForStarted(10000))
        return false;
    // The address is printed once the daemon listens.
    while (!daemon_->canReadLine()) {
        // Waits up to ten seconds for each chunk until a full line is available.
        if (!daemon_->waitForReadyRead(10000))
            return false;
    }
    address_ = QString::fromUtf8(daemon_->readLine()).trimmed();
    return !address_.isEmpty();
}

void PrivateDbus::stop() {
    if (!daemon_)
        return;
    daemon_->terminate();
    if (!daemon_->waitForFinished(5000)) {
        daemon_->kill();
        daemon_->waitForFinished(5000);
    }
    daemon_.reset();
    address_.clear();
}

QProcessEnvironment PrivateDbus::clientEnvironment(QProcessEnvironment base) const {
    base.insert("DBUS_SESSION_BUS_ADDRESS", address_);
    // The system bus address names a socket in the private folder that nothing here creates, so
    // clients cannot reach the machine's system bus.
    base.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + dir_.filePath("no-system-bus"));
    return base;
}

}  // namespace orvanta::test
