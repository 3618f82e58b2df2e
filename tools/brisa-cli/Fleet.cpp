#include "Fleet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

#include "AppFolders.h"
#include "FileErrors.h"
#include "FleetPlan.h"
#include "Headless.h"
#include "SignalPipe.h"
#include "DeviceAccess.h"
#include "NetSerialPort.h"
#include "NumberText.h"
#include "Options.h"
#include "Progress.h"
#include "ShownText.h"
#include "files/SafeFile.h"

namespace brisacli::fleet {

namespace {

void out(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

// The core's messages kept, so that a refused file says what the core found in it.
class CollectingPresenter : public brisa::MessagePresenter {
  public:
    void information(const QString& title, const QString& text) override { add(title, text); }
    void warning(const QString& title, const QString& text) override { add(title, text); }
    QStringList texts;

  private:
    void add(const QString& title, const QString& text) { texts << title + QStringLiteral(": ") + text; }
};

NodeChoices choicesOf(const PlanRow& row) {
    NodeChoices c;
    if (!row.node.isEmpty()) c.ethernet = row.node == QLatin1String("eth");
    if (!row.sw.isEmpty()) c.softVer = row.sw;
    return c;
}

// The check `brisa-cli program` makes before the first frame, on a core of the row's own.
std::optional<QString> checkRowFile(const PlanRow& row) {
    CollectingPresenter messages;
    brisa::App app(messages);
    if (auto f = readyToSend(app, row.file, choicesOf(row))) {
        QString why = f->message;
        why.replace(QStringLiteral(":\n"), QStringLiteral(": ")).replace(u'\n', QStringLiteral("; "));
        if (why.endsWith(u'.')) why.chop(1);
        // Only what loading found that the failure does not already say.
        for (const QString& text : messages.texts)
            if (!why.contains(text)) why += QStringLiteral(" (") + text + QLatin1Char(')');
        return why;
    }
    if (row.action == Action::Verify && !app.verification.available())
        return QStringLiteral("verify lee la memoria del nodo: falta elegir el tipo de nodo");
    return std::nullopt;
}

enum class State { Waiting, Running, Done };

struct RowRun {
    State state = State::Waiting;
    progress::Result result = progress::Result::Failed;
    QString message;
    int tries = 0;
    int blocks = 0;
    int total = 0;
    double seconds = 0;
    QStringList differences;
    QStringList notCompared;
    QElapsedTimer clock;  // from the row's first start
    // The outcome line of the current try, when its child printed one.
    std::optional<progress::Outcome> outcome;
    QByteArray stdoutTail;  // an incomplete line
    QByteArray stderrText;
    QProcess* process = nullptr;
    bool stopped = false;  // ended by the user
};

// Lines redrawn in place need a terminal tall enough to hold them all; otherwise the cursor
// cannot go back up to the first.
bool fitsTerminal(int lines) {
    if (::isatty(STDOUT_FILENO) != 1) return false;
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return true;
    return lines < size.ws_row - 1;
}

// What a person or a log sees while the plan runs.
class Display {
  public:
    Display(const QList<PlanRow>& rows, const QList<RowRun>& runs)
        : rows_(rows), runs_(runs), live_(fitsTerminal(int(rows.size()))) {
        clock_.start();
        redraw_.setSingleShot(true);
        QObject::connect(&redraw_, &QTimer::timeout, [this] { draw(); });
        // The elapsed time of running rows moves on its own.
        tick_.setInterval(1000);
        QObject::connect(&tick_, &QTimer::timeout, [this] { draw(); });
    }
    bool live() const { return live_; }
    void begin() {
        if (!live_) return;
        drawn_ = 0;
        draw();
        tick_.start();
    }
    // Something about row `i` changed; `event` is its line in a log (none: a block only).
    void changed(int i, const QString& event = {}) {
        if (live_) {
            // Blocks come often: the lines are redrawn at most five times a second.
            if (!redraw_.isActive()) redraw_.start(200);
        } else if (!event.isEmpty()) {
            out(QStringLiteral("[%1 s] %2\n")
                    .arg(double(clock_.elapsed()) / 1000, 0, 'f', 1)
                    .arg(oneLine(QStringLiteral("%1 (%2, %3): %4")
                                     .arg(rows_[i].name, rows_[i].portText,
                                          actionName(rows_[i].action), event))));
        }
    }
    void note(const QString& text) {
        if (live_) draw();
        out(printable(text) + QLatin1Char('\n'));
        if (live_) drawn_ = 0;  // the note is above the lines now: draw them afresh below it
        if (live_) draw();
    }
    void end() {
        tick_.stop();
        redraw_.stop();
        if (live_) draw();
    }

  private:
    QString lineOf(int i) const {
        const PlanRow& row = rows_[i];
        const RowRun& run = runs_[i];
        QString state;
        switch (run.state) {
            case State::Waiting: state = QStringLiteral("en espera"); break;
            case State::Running:
                state = run.tries > 1 ? QStringLiteral("en curso (intento %1)").arg(run.tries)
                                      : QStringLiteral("en curso");
                break;
            case State::Done: state = progress::resultText(run.result); break;
        }
        const double seconds = run.state == State::Running ? double(run.clock.elapsed()) / 1000
                                                           : run.seconds;
        return QStringLiteral("%1  %2  %3  %4/%5  %6 s  %7")
            .arg(oneLine(row.name), -16)
            .arg(oneLine(row.portText), -14)
            .arg(actionName(row.action), -7)
            .arg(run.blocks, 3)
            .arg(run.total, -3)
            .arg(seconds, 5, 'f', 1)
            .arg(state);
    }
    void draw() {
        QString text;
        if (drawn_ > 0) text += QStringLiteral("\x1b[%1A").arg(drawn_);
        for (int i = 0; i < rows_.size(); ++i)
            text += QStringLiteral("\r\x1b[2K") + lineOf(i) + QLatin1Char('\n');
        drawn_ = int(rows_.size());
        out(text);
    }

    const QList<PlanRow>& rows_;
    const QList<RowRun>& runs_;
    bool live_;
    int drawn_ = 0;
    QElapsedTimer clock_;
    QTimer redraw_;
    QTimer tick_;
};

// Runs the rows as brisa-cli children: at most `jobs` at once, one at a time per device, a
// link failure tried again up to `retries` times. Waits on its children's signals only.
class Runner {
  public:
    Runner(const QList<PlanRow>& rows, int jobs, int retries, Display& display, QList<RowRun>& runs)
        : rows_(rows), jobs_(jobs), retries_(retries), display_(display), runs_(runs) {}

    void start(const std::function<void()>& finished) {
        finished_ = finished;
        launchNext();
        finishIfDone();
    }
    // The first interruption stops new rows and lets the running ones end; the next stops
    // those too.
    void interrupt() {
        if (!stopping_) {
            stopping_ = true;
            display_.note(QStringLiteral("Interrumpido: no se empiezan más nodos; los que están en "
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

  private:
    void launchNext() {
        if (stopping_) return;
        for (int i = 0; i < rows_.size() && running_ < jobs_; ++i) {
            if (runs_[i].state != State::Waiting || busy_.contains(rows_[i].portKey)) continue;
            if (runs_[i].tries == 0) runs_[i].clock.start();  // a row's time counts every try
            launch(i);
        }
    }

    // The child's command line, its option names from the option table.
    static QStringList argumentsOf(const PlanRow& row) {
        using O = Option;
        QList<std::pair<Option, QString>> options{{O::Port, row.portText}, {O::Progress, {}}};
        if (row.action != Action::Query) {
            if (!row.node.isEmpty()) options.append({O::Node, row.node});
            if (!row.sw.isEmpty()) options.append({O::Sw, row.sw});
        }
        if (row.action == Action::Verify) options.append({O::Verify, {}});
        switch (row.action) {
            case Action::Program:
            case Action::Verify: return commandLine(QStringLiteral("program"), row.file, options);
            case Action::Audit: return commandLine(QStringLiteral("audit"), row.file, options);
            case Action::Query: return commandLine(QStringLiteral("query"), {}, options);
        }
        return {};
    }

    void launch(int i) {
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
        QObject::connect(process, &QProcess::errorOccurred, [this, i](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart)
                ended(i, QStringLiteral("No se pudo iniciar brisa-cli (%1).")
                             .arg(QCoreApplication::applicationFilePath()));
        });
        display_.changed(i, run.tries > 1 ? QStringLiteral("intento %1").arg(run.tries)
                                          : QStringLiteral("empieza"));
        process->start(QCoreApplication::applicationFilePath(), argumentsOf(rows_[i]));
    }

    void readOutput(int i) {
        RowRun& run = runs_[i];
        run.stdoutTail += run.process->readAllStandardOutput();
        qsizetype end;
        bool progressed = false;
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

    void ended(int i, const QString& startFailure) {
        RowRun& run = runs_[i];
        QProcess* process = run.process;
        if (!process || run.state != State::Running) return;
        if (startFailure.isEmpty()) {
            run.stderrText += process->readAllStandardError();
            readOutput(i);
        }
        const bool crashed = startFailure.isEmpty() && process->exitStatus() == QProcess::CrashExit;
        const int exitCode = process->exitCode();
        run.process = nullptr;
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
            const QString last = QString::fromLocal8Bit(run.stderrText).trimmed().section(u'\n', -1);
            run.result = progress::Result::Failed;
            run.message = (crashed ? QStringLiteral("brisa-cli terminó de forma anormal")
                                   : QStringLiteral("brisa-cli terminó (código %1) sin dar resultado")
                                         .arg(exitCode)) +
                          (last.isEmpty() ? QString() : QStringLiteral(": ") + last);
        }
        if (linkFailed && run.tries <= retries_ && !stopping_) {
            run.state = State::Waiting;
            display_.changed(i, QStringLiteral("falló el enlace (%1); se repite").arg(run.message));
        } else {
            run.state = State::Done;
            run.seconds = double(run.clock.elapsed()) / 1000;
            QString event = progress::resultText(run.result);
            if (!run.message.isEmpty()) event += QStringLiteral(": ") + run.message.section(u'\n', 0, 0);
            if (run.tries > 1) event += QStringLiteral(" (%1 intentos)").arg(run.tries);
            display_.changed(i, event);
        }
        launchNext();
        finishIfDone();
    }

    void finishIfDone() {
        if (running_ > 0 || done_) return;
        const bool waiting = std::any_of(runs_.begin(), runs_.end(),
                                         [](const RowRun& r) { return r.state == State::Waiting; });
        if (waiting && !stopping_) return;
        done_ = true;
        if (finished_) finished_();
    }

    const QList<PlanRow>& rows_;
    int jobs_;
    int retries_;
    Display& display_;
    QList<RowRun>& runs_;
    int running_ = 0;
    QSet<QString> busy_;  // devices a child holds
    bool stopping_ = false;
    bool done_ = false;
    std::function<void()> finished_;
    QObject children_;  // owns the processes, so that none outlives the run
};

// With a byte order mark: spreadsheets take the file as UTF-8 only then.
QString csvHeader() {
    return QStringLiteral(
        "\uFEFFname,port,action,result,message,tries,seconds,blocks,"
        "differences,notCompared\r\n");
}

bool hasDifferences(Action a) { return a == Action::Verify || a == Action::Audit; }

QByteArray reportBytes(bool json, const QList<PlanRow>& rows, const QList<RowRun>& runs) {
    if (json) {
        QJsonArray all;
        for (int i = 0; i < rows.size(); ++i) {
            const RowRun& r = runs[i];
            QJsonObject o{{QStringLiteral("name"), rows[i].name},
                          {QStringLiteral("port"), rows[i].portText},
                          {QStringLiteral("action"), actionName(rows[i].action)},
                          {QStringLiteral("result"), progress::resultText(r.result)},
                          {QStringLiteral("message"), r.message},
                          {QStringLiteral("tries"), r.tries},
                          {QStringLiteral("seconds"), std::round(r.seconds * 1000) / 1000},
                          {QStringLiteral("blocks"), r.blocks}};
            if (hasDifferences(rows[i].action)) {
                o.insert(QStringLiteral("differences"), QJsonArray::fromStringList(r.differences));
                if (rows[i].action == Action::Audit)
                    o.insert(QStringLiteral("notCompared"), QJsonArray::fromStringList(r.notCompared));
            }
            all.append(o);
        }
        return QJsonDocument(all).toJson(QJsonDocument::Indented);
    }
    QString text = csvHeader();
    for (int i = 0; i < rows.size(); ++i) {
        const RowRun& r = runs[i];
        text += QStringList{csvCell(rows[i].name),
                            csvCell(rows[i].portText),
                            actionName(rows[i].action),
                            progress::resultText(r.result),
                            csvCell(r.message),
                            QString::number(r.tries),
                            QString::number(r.seconds, 'f', 3),
                            QString::number(r.blocks),
                            csvCell(r.differences.join(u'\n')),
                            csvCell(r.notCompared.join(u'\n'))}
                    .join(u',') +
                QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

// A report replaces only an empty file or an earlier report: a plan given as the report's
// name by mistake stays the plan.
brisa::files::Kind reportKind() {
    return brisa::files::Kind{
        false, [](const QString& path, qint64 size) -> std::optional<QString> {
            if (size == 0) return std::nullopt;
            QFile f(path);
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray head = f.read(4096);
                if (head.startsWith(csvHeader().toUtf8())) return std::nullopt;
                // An array of rows, each with its name and result: its head shows the first.
                const QByteArray json = head.trimmed();
                if (json.startsWith('[') &&
                    (json == "[\n]" || json == "[]" ||
                     (json.contains("\"name\":") && json.contains("\"result\":"))))
                    return std::nullopt;
            }
            return QStringLiteral("no es un informe de brisa-cli fleet");
        }};
}

QString reportFailure(const brisa::files::Error& e) {
    return QStringLiteral("No se puede escribir el informe en \"%1\": %2.").arg(e.path, e.reason());
}

std::optional<int> countOption(const QCommandLineParser& p, const char* name, int min, int max,
                               QString* why) {
    if (!p.isSet(QLatin1String(name))) return std::nullopt;
    const auto v = brisa::parseInteger(p.value(QLatin1String(name)));
    if (!v || *v < min || *v > max) {
        *why = QStringLiteral("--%1 no válido: \"%2\" (de %3 a %4).")
                   .arg(QLatin1String(name), p.value(QLatin1String(name)))
                   .arg(min)
                   .arg(max);
        return std::nullopt;
    }
    return int(*v);
}

}  // namespace

int runFleet(const QCommandLineParser& p) {
    QString why;
    const auto jobs = countOption(p, "jobs", 1, 64, &why);
    const auto retries = countOption(p, "retries", 0, 10, &why);
    if (!why.isEmpty()) return usageError(why);
    const QString report = p.value(QStringLiteral("report"));
    if (p.isSet(QStringLiteral("report")) && !report.endsWith(QLatin1String(".json"), Qt::CaseInsensitive) &&
        !report.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return usageError(QStringLiteral("El informe debe terminar en .json o .csv: \"%1\".").arg(report));

    // A report that cannot be written would be lost after the whole run: its file is made
    // (nameless, beside the name given) before any node is touched, and takes the name's
    // place at the end.
    std::optional<brisa::files::AtomicFile> reportFile;
    if (!report.isEmpty()) {
        reportFile.emplace(report, reportKind());
        if (!reportFile->open()) return usageError(reportFailure(reportFile->error()));
    }

    const QString planPath = p.positionalArguments().value(0);
    QFile planFile(planPath);
    if (!QFileInfo::exists(planPath)) {
        printError(QStringLiteral("No existe el plan \"%1\".").arg(planPath));
        return 2;
    }
    if (!planFile.open(QIODevice::ReadOnly)) {
        printError(QStringLiteral("No se puede leer el plan \"%1\": %2.")
                       .arg(planPath, brisa::fileErrorText(planFile.error())));
        return 2;
    }
    // A plan is a table of a few hundred rows at most; anything far larger is no plan.
    constexpr qint64 MaxPlanBytes = 4 * 1024 * 1024;
    if (planFile.size() > MaxPlanBytes) {
        printError(QStringLiteral("El plan \"%1\" es demasiado grande para ser una tabla de nodos.").arg(planPath));
        return 2;
    }
    const QString settings =
        brisa::chooseAppFolders(QCoreApplication::applicationDirPath()).settings + QStringLiteral("Brisa.ini");
    // Rows that send the same file to the same node type are checked once.
    QHash<QString, std::optional<QString>> checked;
    const auto checkOnce = [&checked](const PlanRow& row) {
        const QString key = QStringList{row.file, row.node, row.sw,
                                        row.action == Action::Verify ? QStringLiteral("v") : QString()}
                                .join(QChar(0));
        const auto it = checked.constFind(key);
        if (it != checked.cend()) return *it;
        return *checked.insert(key, checkRowFile(row));
    };
    const Plan plan = readPlan(decodeSpreadsheetText(planFile.readAll()),
                               QFileInfo(planPath).absolutePath(), settings, checkOnce);
    if (!plan.faults.isEmpty()) {
        printError(QStringLiteral("El plan \"%1\" tiene errores; no se toca ningún nodo:").arg(planPath));
        for (const QString& fault : plan.faults)
            std::fprintf(stderr, "  %s\n", oneLine(fault).toLocal8Bit().constData());
        return 2;
    }
    QSet<QString> ports;
    for (const PlanRow& row : plan.rows) ports.insert(row.portKey);
    if (p.isSet(QStringLiteral("check"))) {
        // What can be known without touching a node: each local device is there and is a
        // device. A server's port is reached only by connecting, which the run does.
        QStringList missing;
        int remote = 0;
        for (const PlanRow& row : plan.rows) {
            if (ztklink::PortAddress::isAddress(row.port.device)) {
                ++remote;
                continue;
            }
            const auto kind = ztklink::nodeKind(row.port.device);
            using Kind = ztklink::NodeKind;
            if (kind == Kind::Device) continue;
            missing << QStringLiteral("Fila %1 (%2): %3.")
                           .arg(row.line)
                           .arg(row.name, kind == Kind::Missing
                                              ? QStringLiteral("no existe el dispositivo %1")
                                                    .arg(row.port.device)
                                              : ztklink::notADevice(row.port.device, kind));
        }
        if (!missing.isEmpty()) {
            printError(
                QStringLiteral("El plan \"%1\" nombra dispositivos que no están:").arg(planPath));
            for (const QString& m : std::as_const(missing))
                std::fprintf(stderr, "  %s\n", m.toLocal8Bit().constData());
            return 2;
        }
        QString text = QStringLiteral("Plan correcto: %1 nodos en %2 puertos.\n")
                           .arg(plan.rows.size())
                           .arg(ports.size());
        if (remote > 0)
            text += QStringLiteral(
                        "%1 filas usan un servidor de puertos: se comprueba al conectar, cuando el "
                        "plan se "
                        "ejecuta (o antes, con brisa-cli diagnostico --port DIRECCIÓN).\n")
                        .arg(remote);
        out(text);
        return 0;
    }

    QList<RowRun> runs(plan.rows.size());
    Display display(plan.rows, runs);
    Runner runner(plan.rows, jobs.value_or(int(ports.size())), retries.value_or(0), display, runs);
    SignalPipe signalPipe;
    signalPipe.onSignal([&](int) { runner.interrupt(); });
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    bool finished = false;
    display.begin();
    runner.start([&] {
        finished = true;
        loop.quit();
    });
    if (!finished) loop.exec();
    display.end();

    int ok = 0, failed = 0, refused = 0, notStarted = 0;
    for (RowRun& run : runs) {
        if (run.state == State::Waiting) {
            ++notStarted;
            run.message = run.tries == 0 ? QStringLiteral("No se empezó: interrumpido")
                                         : QStringLiteral("No se repitió: interrumpido tras: ") + run.message;
            run.result = progress::Result::Failed;
            run.seconds = run.tries == 0 ? 0 : double(run.clock.elapsed()) / 1000;
        } else if (run.result == progress::Result::Ok) {
            ++ok;
        } else if (run.result == progress::Result::Refused) {
            ++refused;
        } else {
            ++failed;
        }
    }
    std::optional<QString> reportFailed;
    if (reportFile &&
        !(reportFile->write(reportBytes(
              report.endsWith(QLatin1String(".json"), Qt::CaseInsensitive), plan.rows, runs)) &&
          reportFile->commit()))
        reportFailed = reportFailure(reportFile->error());
    out(QStringLiteral("Flota: %1 nodos, %2 bien, %3 con fallo, %4 rechazados, %5 sin empezar (%6 s).\n")
            .arg(runs.size())
            .arg(ok)
            .arg(failed)
            .arg(refused)
            .arg(notStarted)
            .arg(double(clock.elapsed()) / 1000, 0, 'f', 1));
    if (reportFailed) {
        printError(*reportFailed);
        return 1;
    }
    return ok == runs.size() ? 0 : 1;
}

}  // namespace brisacli::fleet
