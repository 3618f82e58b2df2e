/*
 * Runs a fleet plan. It checks the options and opens the report file, then reads and checks the
 * plan, where each distinct file, node type, version and verify combination is checked only once.
 * With --check it stops after making sure the local devices exist. Otherwise a Runner works
 * through the rows inside a Qt event loop while a Display shows progress, and a signal interrupts
 * the Runner. The rows' outcomes are then counted, written to the report and summed up on stdout.
 * Plan problems exit with 2 and node failures with 1.
 */
#include "Fleet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <cstdio>

#include "AppFolders.h"
#include "DeviceAccess.h"
#include "FileErrors.h"
#include "FleetDisplay.h"
#include "FleetPlan.h"
#include "FleetReport.h"
#include "FleetRunner.h"
#include "Headless.h"
#include "NetSerialPort.h"
#include "NumberText.h"
#include "Options.h"
#include "ShownText.h"
#include "SignalPipe.h"
#include "files/SafeFile.h"

namespace brisacli::fleet {

namespace {

// The core's messages kept, so that a refused file says what the core found in it.
class CollectingPresenter : public brisa::MessagePresenter {
  public:
    // Both kinds of message are kept alike, as "title: text", in the order the core sends them.
    void information(const QString& title, const QString& text) override { add(title, text); }
    void warning(const QString& title, const QString& text) override { add(title, text); }
    QStringList texts;

  private:
    void add(const QString& title, const QString& text) {
        texts << title + QStringLiteral(": ") + text;
    }
};

// Empty node or sw cells leave the choices at their defaults; "eth" selects ethernet, and any
// other node value (readPlan allows only "232") clears it.
NodeChoices choicesOf(const PlanRow& row) {
    NodeChoices c;
    if (!row.node.isEmpty()) c.ethernet = row.node == QLatin1String("eth");
    if (!row.sw.isEmpty()) c.softVer = row.sw;
    return c;
}

// The check `brisa-cli program` makes before the first frame, on a core of the row's own.
std::optional<QString> checkRowFile(const PlanRow& row) {
    // The messages are collected instead of printed, so they can be added to the row's fault text.
    CollectingPresenter messages;
    brisa::App app(messages);
    if (auto f = readyToSend(app, row.file, choicesOf(row))) {
        QString why = f->message;
        // The failure text is folded onto one line: "No se puede abrir:\nfalta X\nfalta Y."
        // becomes "No se puede abrir: falta X; falta Y".
        why.replace(QStringLiteral(":\n"), QStringLiteral(": "))
            .replace(u'\n', QStringLiteral("; "));
        // The final period is dropped because readPlan puts this reason inside its own "Fila N
        // (name): ...." sentence.
        if (why.endsWith(u'.')) why.chop(1);
        // Only what loading found that the failure does not already say.
        for (const QString& text : messages.texts)
            if (!why.contains(text)) why += QStringLiteral(" (") + text + QLatin1Char(')');
        return why;
    }
    // A verify row also needs the node's memory to be readable, which depends on the node type
    // having been chosen.
    if (row.action == Action::Verify && !app.verification.available())
        return QStringLiteral("verify lee la memoria del nodo: falta elegir el tipo de nodo");
    return std::nullopt;
}

// Returns nullopt with `why` untouched when the option is absent. It returns nullopt and sets
// `why` when the value is not an integer or lies outside [min, max]. For example, "--jobs 0" with
// min 1 gives "... no válido: "0" (de 1 a 64).". Both callers share one `why`, so a later error
// replaces an earlier one.
std::optional<int> countOption(const QCommandLineParser& p, Option option, int min, int max,
                               QString* why) {
    if (!isSet(p, option)) return std::nullopt;
    const auto v = brisa::parseInteger(value(p, option));
    if (!v || *v < min || *v > max) {
        *why = QStringLiteral("%1 no válido: \"%2\" (de %3 a %4).")
                   .arg(flag(option), value(p, option))
                   .arg(min)
                   .arg(max);
        return std::nullopt;
    }
    return int(*v);
}

}  // namespace

int runFleet(const QCommandLineParser& p) {
    QString why;
    const auto jobs = countOption(p, Option::Jobs, 1, 64, &why);
    const auto retries = countOption(p, Option::Retries, 0, 10, &why);
    // Option errors are reported before any file is opened or created.
    if (!why.isEmpty()) return usageError(why);
    const QString report = value(p, Option::Report);
    // The report's format is chosen later from the same case-insensitive suffix, so ".JSON" also
    // writes JSON.
    if (isSet(p, Option::Report) && !report.endsWith(QLatin1String(".json"), Qt::CaseInsensitive) &&
        !report.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return usageError(
            QStringLiteral("El informe debe terminar en .json o .csv: \"%1\".").arg(report));

    // A report that cannot be written would be lost after the whole run: its file is made
    // (nameless, beside the name given) before any node is touched, and takes the name's
    // place at the end.
    std::optional<brisa::files::AtomicFile> reportFile;
    if (!report.isEmpty()) {
        reportFile.emplace(report, reportKind());
        if (!reportFile->open()) return usageError(reportFailure(reportFile->error()));
    }

    // With no plan argument the path is empty, so the existence check below reports it.
    const QString planPath = p.positionalArguments().value(0);
    QFile planFile(planPath);
    if (!QFileInfo::exists(planPath)) {
        printError(QStringLiteral("No existe el plan \"%1\".").arg(planPath));
        // Status 2 marks a plan that was never run, distinct from the 1 returned when nodes fail.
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
        printError(QStringLiteral("El plan \"%1\" es demasiado grande para ser una tabla de nodos.")
                       .arg(planPath));
        return 2;
    }
    // The settings file is passed to readPlan, which uses it to resolve each row's port text into
    // a device.
    const QString settings =
        brisa::chooseAppFolders(QCoreApplication::applicationDirPath()).settings +
        QStringLiteral("Brisa.ini");
    // Rows that send the same file to the same node type are checked once.
    QHash<QString, std::optional<QString>> checked;
    // The key joins the fields with NUL characters so that distinct fields cannot run together
    // into the same key. The verify marker is part of the key because checkRowFile makes an extra
    // check for verify rows. A passing result (nullopt) is cached too.
    const auto checkOnce = [&checked](const PlanRow& row) {
        const QString key =
            QStringList{row.file, row.node, row.sw,
                        row.action == Action::Verify ? QStringLiteral("v") : QString()}
                .join(QChar(0));
        const auto it = checked.constFind(key);
        if (it != checked.cend()) return *it;
        return *checked.insert(key, checkRowFile(row));
    };
    // The plan's own folder is given so that relative file paths in the plan are resolved against
    // it and not against the current directory.
    const Plan plan = readPlan(decodeSpreadsheetText(planFile.readAll()),
                               QFileInfo(planPath).absolutePath(), settings, checkOnce);
    // Any fault, even in a single row, stops the run before any node is touched.
    if (!plan.faults.isEmpty()) {
        printError(
            QStringLiteral("El plan \"%1\" tiene errores; no se toca ningún nodo:").arg(planPath));
        for (const QString& fault : plan.faults)
            std::fprintf(stderr, "  %s\n", oneLine(fault).toLocal8Bit().constData());
        return 2;
    }
    QSet<QString> ports;
    // portKey is the canonical device, so two rows that reach one device through different
    // spellings count as one port.
    for (const PlanRow& row : plan.rows) ports.insert(row.portKey);
    if (isSet(p, Option::Check)) {
        // What can be known without touching a node: each local device is there and is a
        // device. A server's port is reached only by connecting, which the run does.
        QStringList missing;
        int remote = 0;
        for (const PlanRow& row : plan.rows) {
            // Server addresses cannot be checked without connecting, so they are only counted for
            // the message below.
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
    // By default there is one job per distinct port, so every port can be busy at once. Retries
    // default to none.
    Runner runner(plan.rows, jobs.value_or(int(ports.size())), retries.value_or(0), display, runs);
    SignalPipe signalPipe;
    // Interrupting the Runner leaves the rows it has not yet started in the Waiting state, which
    // the tally below reports.
    signalPipe.onSignal([&](int) { runner.interrupt(); });
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    bool finished = false;
    display.begin();
    // The callback may already have run during start(); `finished` keeps exec() from waiting on a
    // loop that nothing would quit.
    runner.start([&] {
        finished = true;
        loop.quit();
    });
    if (!finished) loop.exec();
    display.end();

    int ok = 0, failed = 0, refused = 0, notStarted = 0;
    for (RowRun& run : runs) {
        // A row still Waiting after the loop was cut short. With no tries it never started;
        // otherwise it was waiting to retry after its last failure. It is reported as Failed, and
        // counted as not started.
        if (run.state == State::Waiting) {
            ++notStarted;
            run.message = run.tries == 0
                              ? QStringLiteral("No se empezó: interrumpido")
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
    // The report is written even when rows failed. Both the write and the commit must succeed, or
    // the file's error is reported after the summary.
    if (reportFile &&
        !(reportFile->write(reportBytes(
              report.endsWith(QLatin1String(".json"), Qt::CaseInsensitive), plan.rows, runs)) &&
          reportFile->commit()))
        reportFailed = reportFailure(reportFile->error());
    out(QStringLiteral(
            "Flota: %1 nodos, %2 bien, %3 con fallo, %4 rechazados, %5 sin empezar (%6 s).\n")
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
    // Only an all-Ok run exits 0; refused and not-started rows count as failures too.
    return ok == runs.size() ? 0 : 1;
}

}  // namespace brisacli::fleet
