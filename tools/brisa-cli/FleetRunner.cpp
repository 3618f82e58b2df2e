/*
 * Runs each plan row as a child brisa-cli process and keeps its progress and outcome in the RowRun
 * list shared with the display and the report. start and every child's end call launchNext, which
 * fills free job slots with waiting rows whose device is free. ended turns the child's output into
 * a result or a retry, so the queue only moves on child signals. Rows and runs are paired by index
 * i, so both lists must have the same size and order.
 */
#include "FleetRunner.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <algorithm>

#include "Options.h"

namespace brisacli::fleet {

QStringList childArguments(const PlanRow& row) {
    using O = Option;
    // Node and software version are passed only for file actions, and only when the row gives
    // them.
    QList<std::pair<Option, QString>> options{{O::Port, row.portText}, {O::Progress, {}}};
    if (row.action != Action::Query) {
        if (!row.node.isEmpty()) options.append({O::Node, row.node});
        if (!row.sw.isEmpty()) options.append({O::Sw, row.sw});
    }
    if (row.action == Action::Verify) options.append({O::Verify, {}});
    switch (row.action) {
        case Action::Program:
        case Action::Verify:
            return commandLine(QStringLiteral("program"), row.file, options);
        case Action::Audit:
            return commandLine(QStringLiteral("audit"), row.file, options);
        case Action::Query:
            return commandLine(QStringLiteral("query"), {}, options);
    }
    return {};
}

Runner::Runner(const QList<PlanRow>& rows, int jobs, int retries, Display& display,
               QList<RowRun>& runs)
    : rows_(rows), jobs_(jobs), retries_(retries), display_(display), runs_(runs) {}

// finished_ is stored before launching, because finishIfDone can call it at once when there are no
// rows.
void Runner::start(const std::function<void()>& finished) {
    finished_ = finished;
    launchNext();
    finishIfDone();
}

// The first call only sets stopping_; later calls terminate each running child once, and a child
// that ends without an outcome then gets the stopped text.
void Runner::interrupt() {
    if (!stopping_) {
        stopping_ = true;
        display_.note(
            QStringLiteral("Interrumpido: no se empiezan más nodos; los que están en "
                           "curso terminan (otra vez Ctrl+C para detenerlos)."));
        finishIfDone();
        return;
    }
    for (RowRun& run : runs_)
        if (run.state == State::Running && run.process && !run.stopped) {
            run.stopped = true;
            run.process->terminate();
        }
}

void Runner::launchNext() {
    if (stopping_) return;
    // Rows are tried in plan order, skipping a busy device: with rows A and B on COM3 and C on
    // COM4, A and C start and B waits for A to end.
    for (int i = 0; i < rows_.size() && running_ < jobs_; ++i) {
        if (runs_[i].state != State::Waiting || busy_.contains(rows_[i].portKey)) continue;
        if (runs_[i].tries == 0) runs_[i].clock.start();  // a row's time counts every try
        launch(i);
    }
}

// Per-try state is reset, but tries and clock carry over, so a retried row reports its total time
// and number of tries.
void Runner::launch(int i) {
    RowRun& run = runs_[i];
    run.state = State::Running;
    ++run.tries;
    run.blocks = 0;
    run.outcome.reset();
    run.stdoutTail.clear();
    run.stderrText.clear();
    ++running_;
    busy_.insert(rows_[i].portKey);
    auto* process = new QProcess(&children_);
    run.process = process;
    // A Ctrl+C at the terminal reaches the runner only, which decides what the children do.
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
    QObject::connect(process, &QProcess::readyReadStandardOutput, [this, i] { readOutput(i); });
    QObject::connect(process, &QProcess::readyReadStandardError, [this, i] {
        runs_[i].stderrText += runs_[i].process->readAllStandardError();
    });
    QObject::connect(process, &QProcess::finished, [this, i] { ended(i, QString()); });
    // Only a failed start ends the row here; for other errors the finished signal reaches ended.
    QObject::connect(process, &QProcess::errorOccurred, [this, i](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            ended(i, QStringLiteral("No se pudo iniciar brisa-cli (%1).")
                         .arg(QCoreApplication::applicationFilePath()));
    });
    display_.changed(
        i, run.tries > 1 ? QStringLiteral("intento %1").arg(run.tries) : QStringLiteral("empieza"));
    process->start(QCoreApplication::applicationFilePath(), childArguments(rows_[i]));
}

void Runner::readOutput(int i) {
    RowRun& run = runs_[i];
    run.stdoutTail += run.process->readAllStandardOutput();
    qsizetype end;
    bool progressed = false;
    // Only whole lines are parsed, and a partial line waits in stdoutTail. The last outcome line
    // wins, and the display is told once per read.
    while ((end = run.stdoutTail.indexOf('\n')) >= 0) {
        const progress::Line line = progress::parseLine(run.stdoutTail.left(end));
        run.stdoutTail.remove(0, end + 1);
        if (const auto* outcome = std::get_if<progress::Outcome>(&line)) {
            run.outcome = *outcome;
        } else if (const auto* step = std::get_if<progress::Step>(&line)) {
            run.blocks = step->done;
            run.total = step->total;
            progressed = true;
        }
    }
    if (progressed) display_.changed(i);
}

void Runner::ended(int i, const QString& startFailure) {
    RowRun& run = runs_[i];
    QProcess* process = run.process;
    // A row with no live process or that is not running is ignored, so a repeated signal for the
    // same try changes nothing.
    if (!process || run.state != State::Running) return;
    // Output still buffered is read first, so an outcome printed just before exit is not lost.
    if (startFailure.isEmpty()) {
        run.stderrText += process->readAllStandardError();
        readOutput(i);
    }
    const bool crashed = startFailure.isEmpty() && process->exitStatus() == QProcess::CrashExit;
    const int exitCode = process->exitCode();
    run.process = nullptr;
    // The process is disconnected before release, so no later signal of this try reaches this row.
    process->disconnect();
    process->deleteLater();
    --running_;
    busy_.remove(rows_[i].portKey);

    bool linkFailed = false;
    run.differences.clear();
    run.notCompared.clear();
    if (!startFailure.isEmpty()) {
        run.result = progress::Result::Failed;
        run.message = startFailure;
    } else if (run.stopped && !run.outcome) {
        run.result = progress::Result::Failed;
        run.message = progress::stoppedText();
    } else if (run.outcome) {
        const progress::Outcome& o = *run.outcome;
        run.result = o.result;
        run.message = o.message;
        run.blocks = o.blocks;
        linkFailed = o.linkFailed;
        run.differences = o.differences;
        run.notCompared = o.notCompared;
        // An outcome that contradicts the exit status is no success.
        if (run.result == progress::Result::Ok && (crashed || exitCode != 0))
            run.result = progress::Result::Failed;
    } else {
        // The last line of stderr: "warn\nport busy\n" gives "port busy".
        const QString last = QString::fromLocal8Bit(run.stderrText).trimmed().section(u'\n', -1);
        run.result = progress::Result::Failed;
        run.message = (crashed ? QStringLiteral("brisa-cli terminó de forma anormal")
                               : QStringLiteral("brisa-cli terminó (código %1) sin dar resultado")
                                     .arg(exitCode)) +
                      (last.isEmpty() ? QString() : QStringLiteral(": ") + last);
    }
    // Only a link failure is retried, while tries <= retries_: with retries 2 a row runs at most 3
    // times.
    if (linkFailed && run.tries <= retries_ && !stopping_) {
        run.state = State::Waiting;
        display_.changed(i, QStringLiteral("falló el enlace (%1); se repite").arg(run.message));
    } else {
        run.state = State::Done;
        run.seconds = double(run.clock.elapsed()) / 1000;
        QString event = progress::resultText(run.result);
        if (!run.message.isEmpty())
            event += QStringLiteral(": ") + run.message.section(u'\n', 0, 0);
        if (run.tries > 1) event += QStringLiteral(" (%1 intentos)").arg(run.tries);
        display_.changed(i, event);
    }
    // The freed slot and device may start the next row before finishIfDone checks.
    launchNext();
    finishIfDone();
}

void Runner::finishIfDone() {
    if (running_ > 0 || done_) return;
    const bool waiting = std::any_of(runs_.begin(), runs_.end(),
                                     [](const RowRun& r) { return r.state == State::Waiting; });
    // While stopping, waiting rows never start, so the run ends with them still Waiting.
    if (waiting && !stopping_) return;
    done_ = true;
    if (finished_) finished_();
}

}  // namespace brisacli::fleet
