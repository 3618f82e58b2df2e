/*
 * Runs brisa-cli as a child process for a drill. start() resets the timing, hooks the process's
 * own finish to record its elapsed time, and launches it. wait() polls the process state through
 * the event loop, kills it on timeout, and then collects its output for out(), err() and
 * describe().
 */
#include "CliRun.h"

#include "PrivateProgram.h"
#include "TestTime.h"
#include "Wait.h"

namespace drills {

void CliRun::start(const QStringList& args, const QString& program) {
    elapsedMs_ = -1;
    // Drops the handler left by an earlier start(), so a reused CliRun never stacks lambdas that
    // overwrite elapsedMs_.
    QObject::disconnect(&process_, &QProcess::finished, nullptr, nullptr);
    QObject::connect(&process_, &QProcess::finished, [this] { elapsedMs_ = clock_.elapsed(); });
    clock_.start();
    process_.start(
        program.isEmpty() ? testsupport::privateCopy(QStringLiteral(BRISA_CLI_PATH)) : program,
        args);
}

bool CliRun::wait(int timeoutMs) {
    if (timeoutMs < 0) timeoutMs = testsupport::scaledMs(30000);
    const bool ended =
        testsupport::waitUntil([&] { return process_.state() == QProcess::NotRunning; }, timeoutMs);
    if (!ended) {
        process_.kill();
        // Waits up to 3 s after the kill, so the exit status and the output read below are
        // settled.
        process_.waitForFinished(3000);
    }
    // Output is read only here, so out() and err() stay empty until wait() returns.
    out_ = QString::fromUtf8(process_.readAllStandardOutput());
    err_ = QString::fromUtf8(process_.readAllStandardError());
    return ended;
}

QString CliRun::describe() const {
    return QStringLiteral("%1 %2 after %3 ms; stdout: %4; stderr: %5")
        .arg(exitedNormally() ? QStringLiteral("exit") : QStringLiteral("crash"))
        .arg(exitCode())
        .arg(elapsedMs_)
        .arg(out_.trimmed(), err_.trimmed());
}

}  // namespace drills
