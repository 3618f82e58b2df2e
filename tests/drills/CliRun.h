#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace drills {

// brisa-cli as a process, run beside the event loop that the drill's own exchanges need.
class CliRun {
  public:
    // `program` defaults to a private copy of the built brisa-cli (see PrivateProgram.h).
    void start(const QStringList& args, const QString& program = {});
    // Runs the event loop until the process ends; false (and the process killed) after
    // `timeoutMs` (by default 30 s, scaled for the build and the load).
    bool wait(int timeoutMs = -1);

    bool exitedNormally() const { return process_.exitStatus() == QProcess::NormalExit; }
    int exitCode() const { return process_.exitCode(); }
    QString out() const { return out_; }
    QString err() const { return err_; }
    // From the start to the process's own end (when it finished, not when wait() saw it).
    qint64 elapsedMs() const { return elapsedMs_; }
    // From the start until now.
    qint64 elapsedSoFarMs() const { return clock_.elapsed(); }
    // "exit 1 after 2100 ms; stderr: ..." for a failure message.
    QString describe() const;

  private:
    QProcess process_;
    QElapsedTimer clock_;
    QString out_, err_;
    qint64 elapsedMs_ = -1;
};

}  // namespace drills
