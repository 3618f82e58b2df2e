/*
 * Runs one ztknode-sim child process for a test and records everything it writes. The constructor
 * connects the process's output signals so that stdout and stderr pile up in `out_` and `err_`
 * whenever the event loop runs. `start` and `runToEnd` both go through `launch`, which clears
 * those buffers and passes the link path. `stop` sends a signal and falls back to a hard kill. The
 * destructor calls `stop` and then removes the link from the temporary folder the object owns.
 */
#include "SimProcess.h"

#include <QFile>
#include <QFileInfo>

#include "TestTime.h"
#include "Wait.h"

namespace {
// A negative timeout means the 5 s default, scaled; zero stays zero, so the wait gets no time at
// all.
int orDefault(int timeoutMs) { return timeoutMs < 0 ? testsupport::scaledMs(5000) : timeoutMs; }
}  // namespace

namespace simtest {

SimProcess::SimProcess() {
    // A name of its own: the serial port's lock file is named after the device's last part.
    link_ = dir_.filePath(QFileInfo(dir_.path()).fileName() + QStringLiteral(".ztk"));
    QObject::connect(&process_, &QProcess::readyReadStandardOutput,
                     [this] { out_.append(process_.readAllStandardOutput()); });
    QObject::connect(&process_, &QProcess::readyReadStandardError,
                     [this] { err_.append(process_.readAllStandardError()); });
}

SimProcess::~SimProcess() {
    // Waits at most 3000 ms for SIGTERM before the hard kill.
    stop(SIGTERM, 3000);
    QFile::remove(link_);
}

void SimProcess::launch(const QStringList& args) {
    // Without this, a second launch could match the previous run's ready line.
    out_.clear();
    err_.clear();
    process_.start(QStringLiteral(ZTKNODE_SIM_PATH),
                   QStringList{QStringLiteral("--link"), link_} + args);
}

bool SimProcess::start(const QStringList& args, int timeoutMs) {
    timeoutMs = orDefault(timeoutMs);
    launch(args);
    const QByteArray ready = "ready " + QFile::encodeName(link_) + "\n";
    const bool ok = testsupport::waitUntil(
        [&] { return out_.contains(ready) || process_.state() == QProcess::NotRunning; },
        timeoutMs);
    // waitUntil also succeeds when the process exits, so the ready line is checked again.
    return ok && out_.contains(ready);
}

bool SimProcess::runToEnd(const QStringList& args, int timeoutMs) {
    timeoutMs = orDefault(timeoutMs);
    launch(args);
    return testsupport::waitUntil([&] { return process_.state() == QProcess::NotRunning; },
                                  timeoutMs);
}

bool SimProcess::stop(int signal, int timeoutMs) {
    if (process_.state() == QProcess::NotRunning) return true;
    timeoutMs = orDefault(timeoutMs);
    const auto ended = [&] { return process_.state() == QProcess::NotRunning; };
    // While the process is still Starting, no signal is sent; the wait times out and the hard kill
    // below ends it.
    if (process_.state() == QProcess::Running)
        ::kill(static_cast<pid_t>(process_.processId()), signal);
    if (testsupport::waitUntil(ended, timeoutMs)) return true;
    process_.kill();
    testsupport::waitUntil(ended, orDefault(-1));
    // Returns false even when the hard kill did end the process.
    return false;
}

}  // namespace simtest

namespace simtest {

void SimProcess::kill() {
    // The state updates only when the event loop runs, so running() may stay true after this.
    if (process_.state() == QProcess::Running)
        ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
}

QStringList SimProcess::loggedFrames(const QString& logFile) {
    QFile log(logFile);
    QStringList frames;
    if (!log.open(QIODevice::ReadOnly)) return frames;
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        // The second field is dropped: "< 12.345 AB CD" becomes "< AB CD"; lines with fewer than
        // three fields, such as the empty last one, are skipped.
        if (parts.size() > 2)
            frames << QString::fromLatin1(parts[0] + ' ' + parts.mid(2).join(' '));
    }
    return frames;
}

}  // namespace simtest
