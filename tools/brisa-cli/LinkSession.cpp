#include "LinkSession.h"

#include <QCoreApplication>

#include "AppFolders.h"
#include "NumberText.h"
#include "ReceiveEngine.h"

namespace brisacli {

namespace {

// The trace of the command's link, when asked for: it outlives the core, whose last frames it
// holds, and takes its file's place once the command has ended.
std::unique_ptr<TraceFile> activeTraceFile;

}  // namespace

std::optional<Failure> readLinkChoices(const QCommandLineParser& p, LinkChoices& c) {
    if (!isSet(p, Option::Port))
        return usage(QStringLiteral("Falta --port: el puerto serie del nodo."));
    const QString settings =
        brisa::chooseAppFolders(QCoreApplication::applicationDirPath()).settings +
        QStringLiteral("Brisa.ini");
    const auto choice = resolvePort(value(p, Option::Port), settings);
    if (const auto* refused = std::get_if<QString>(&choice)) return usage(*refused);
    c.port = std::get<PortChoice>(choice);
    if (isSet(p, Option::Baud)) {
        const auto baud = brisa::parseInteger(value(p, Option::Baud));
        if (!baud || !QList<qint64>{1200, 2400, 4800, 9600, 19200}.contains(*baud))
            return usage(QStringLiteral("Velocidad no válida: \"%1\" (1200, 2400, 4800, 9600 o "
                                        "19200).")
                             .arg(value(p, Option::Baud)));
        c.baud = int(*baud);
    }
    if (isSet(p, Option::PlcPort)) {
        const QString port = value(p, Option::PlcPort).toUpper();
        if (port != QLatin1String("A") && port != QLatin1String("B"))
            return usage(QStringLiteral("Puerto del PLC no válido: \"%1\" (A o B).")
                             .arg(value(p, Option::PlcPort)));
        c.plcPort = port == QLatin1String("A") ? ztklink::A : ztklink::B;
    }
    if (isSet(p, Option::Trace)) {
        c.trace = value(p, Option::Trace);
        if (c.trace.isEmpty())
            return usage(QStringLiteral("--trace necesita un nombre de archivo."));
    }
    c.traceSecrets = isSet(p, Option::TraceSecrets);
    if (c.traceSecrets && c.trace.isEmpty())
        return usage(QStringLiteral("--trace-secrets va con --trace: el archivo de la traza."));
    return std::nullopt;
}

// The PC link as the options chose it, on the device they named, traced when asked.
std::optional<Failure> applyLink(brisa::App& app, const LinkChoices& link) {
    if (!link.trace.isEmpty()) {
        // Made before the first frame: a file that cannot take the trace stops the command
        // before the node is touched.
        activeTraceFile = std::make_unique<TraceFile>(*app.ZTK90, link.trace, link.traceSecrets);
        if (!activeTraceFile->open()) {
            const brisa::files::Error e = activeTraceFile->error();
            activeTraceFile.reset();
            return Failure{1, QStringLiteral("No se puede escribir la traza en \"%1\": %2.")
                                  .arg(e.path, e.reason())};
        }
    }
    // The PC link speed is chosen last, as a user who sets it after the node type.
    if (link.baud)
        app.form.cbBaudios.setListIndex(app.form.cbBaudios.find(QString::number(*link.baud)));
    app.ZTK90->setPuertoPLC(link.plcPort);
    ztklink::PortMap map;
    map.set(link.port.number, link.port.device);
    map.setAdapter(link.port.number, link.port.adapter);
    // A device given directly is known by its name alone, the number being only the driver's
    // slot for it.
    map.setNamedByDevice(link.port.number, link.port.direct);
    (void)app.ZTK90->port().setPortMap(map);
    // A failure says what the next run does: this one ends with it.
    app.ZTK90->port().setRecovery(ztklink::Recovery::NextRun);
    (void)app.ZTK90->setCOMM(link.port.number);  // always within the driver's range
    return std::nullopt;
}

TraceFile* activeTrace() { return activeTraceFile.get(); }

int endCommand(int status) {
    if (!activeTraceFile) return status;
    const std::unique_ptr<TraceFile> trace = std::move(activeTraceFile);
    if (!trace->finish()) {
        if (!trace->told()) printError(traceFailureText(trace->error()));
        if (status == 0) status = 1;
    }
    return status;
}

Failure linkFailure(brisa::App& app, const PortChoice& /*port*/, bool switchingMode) {
    QString text = app.form.lbStatus.caption();
    if (text.isEmpty()) text = app.form.lbProgramado.caption();
    const QString inspected = QStringLiteral(
        "si el nodo está en modo inspección, vuélvalo a modo normal: brisa-cli mode normal");
    using Kind = ztklink::FailureKind;
    const Kind kind = app.dispatch.shownFailure();
    if (kind == Kind::NoReply) {
        text += QStringLiteral(" a tiempo (¿está conectado y en \"Modo prog\"?");
        if (!switchingMode) text += QStringLiteral("; ") + inspected;
        text += QLatin1Char(')');
    } else if (!switchingMode && (kind == Kind::PartialReply || kind == Kind::BadChecksum)) {
        text += QStringLiteral(" (") + inspected + QLatin1Char(')');
    }
    // One full stop: the driver's own texts may already end in one.
    if (!text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
    return Failure{1, text};
}

std::optional<Failure> connectLink(const QCommandLineParser& p, LinkedApp& linked) {
    if (auto f = readLinkChoices(p, linked.link)) return f;
    startHeadless(linked.app);
    return applyLink(linked.app, linked.link);
}

}  // namespace brisacli
