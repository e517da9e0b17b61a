/*
 * Runs a private PulseAudio daemon whose only sink is a null sink named orvanta_test, reached
 * through a unix socket inside a temporary folder. start writes the daemon's startup script,
 * launches it and polls pactl until the sink is listed. environment points client programs at that
 * socket, and peakOfMonitor records from the sink's monitor to measure how loud the played sound
 * was. stop, also run by the destructor, ends the daemon.
 */
#include "PulseAudioServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cstdlib>

namespace orvanta::test {

PulseAudioServer::~PulseAudioServer() {
    stop();
}

QProcessEnvironment PulseAudioServer::environment(QProcessEnvironment base) const {
    // The same socket path that start writes into the daemon's script, so clients given this
    // environment reach only this daemon.
    base.insert("PULSE_SERVER", "unix:" + dir_.filePath("run/native"));
    return base;
}

bool PulseAudioServer::start() {
    const QString run = dir_.filePath("run");
    QDir().mkpath(run);
    // The runtime folder is made private to its owner because the daemon is given it as
    // XDG_RUNTIME_DIR.
    QFile::setPermissions(run,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile script(dir_.filePath("default.pa"));
    if (!script.open(QIODevice::WriteOnly))
        return false;
    script.write(
        "load-module module-null-sink sink_name=orvanta_test\n"
        "load-module module-native-protocol-unix socket=" +
        dir_.filePath("run/native").toUtf8() + " auth-anonymous=1\n");
    script.close();
    // HOME and XDG_RUNTIME_DIR inside the temporary folder keep the daemon's state and files out
    // of the user's own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", run);
    environment.insert("HOME", dir_.path());
    daemon_ = std::make_unique<QProcess>();
    daemon_->setProcessEnvironment(environment);
    daemon_->setProcessChannelMode(QProcess::MergedChannels);
    daemon_->start("pulseaudio", {"-n", "-F", script.fileName(), "--exit-idle-time=-1",
                                  "--daemonize=no", "--disallow-exit", "--log-target=stderr"});
    if (!daemon_->waitForStarted(10000))
        return false;
    // Each probe may take up to 3 s. A daemon that has already exited ends the wait at once
    // instead of after the full 10 s.
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QProcess probe;
        probe.setProcessEnvironment(this->environment());
        probe.start("pactl", {"list", "short", "sinks"});
        if (probe.waitForFinished(3000) && probe.exitCode() == 0 &&
            probe.readAllStandardOutput().contains("orvanta_test")) {
            return true;
        }
        if (daemon_->state() == QProcess::NotRunning)
            return false;
        QThread::msleep(100);
    }
    return false;
}

void PulseAudioServer::stop() {
    // Without a daemon there is nothing to stop, so stop may run both explicitly and again from
    // the destructor.
    if (!daemon_)
        return;
    daemon_->terminate();
    if (!daemon_->waitForFinished(5000)) {
        daemon_->kill();
        daemon_->waitForFinished(5000);
    }
    daemon_.reset();
}

int PulseAudioServer::peakOfMonitor(double seconds) const {
    QProcess recorder;
    recorder.setProcessEnvironment(environment());
    recorder.start("parec", {"-d", "orvanta_test.monitor", "--format=s16le", "--channels=2",
                             "--rate=44100", "--raw"});
    if (!recorder.waitForStarted(5000))
        return -1;
    // On a busy machine the recorder may take a while to connect: the span
    // counts from its first data.
    if (!recorder.waitForReadyRead(10000))
        return -1;
    QByteArray data;
    const QDeadlineTimer span(static_cast<qint64>(seconds * 1000));
    while (!span.hasExpired()) {
        // The wait is kept at least 1 ms so that the last pass before the span runs out still gets
        // a positive timeout.
        recorder.waitForReadyRead(int(std::max<qint64>(1, span.remainingTime())));
        data += recorder.readAllStandardOutput();
    }
    recorder.terminate();
    recorder.waitForFinished(5000);
    // Picks up whatever was buffered between the last read and the recorder's end.
    data += recorder.readAllStandardOutput();
    int peak = 0;
    // Samples are little-endian pairs with both channels interleaved, so the peak covers both. For
    // example, bytes 0x34 0x12 give 4660, and 0x00 0x80 give -32768, a peak of 32768. A trailing
    // odd byte is skipped.
    for (qsizetype i = 0; i + 1 < data.size(); i += 2) {
        const auto sample = static_cast<qint16>(quint8(data[i]) | (quint8(data[i + 1]) << 8));
        peak = std::max(peak, std::abs(int(sample)));
    }
    return peak;
}

}  // namespace orvanta::test
