#include "Commands.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <unistd.h>

#include "FormSnapshot.h"
#include "AppFolders.h"
#include "FrameMonitor.h"
#include "Fleet.h"
#include "Headless.h"
#include "NumberText.h"
#include "PortCommands.h"
#include "PortOption.h"
#include "ReceiveEngine.h"
#include "SignalPipe.h"
#include "Trace.h"
#include "compiler/Image.h"
#include "compiler/ProgrammingSequence.h"
#include "readback/ImageVerification.h"
#include "readback/NdFile.h"
#include "readback/NodeImage.h"
#include <algorithm>

namespace brisacli {

namespace {

// The window's texts break lines with CR LF; a script reading JSON gets "\n" only.
QJsonValue withNewlines(const QJsonValue& v) {
    if (v.isString()) {
        QString text = v.toString();
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(QLatin1Char('\r'), QLatin1Char('\n'));
        return text;
    }
    if (v.isArray()) {
        QJsonArray a;
        for (const QJsonValue& e : v.toArray()) a.append(withNewlines(e));
        return a;
    }
    if (v.isObject()) {
        QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) *it = withNewlines(*it);
        return o;
    }
    return v;
}

void printJson(const QJsonObject& o) {
    print(QString::fromUtf8(QJsonDocument(withNewlines(o).toObject()).toJson(QJsonDocument::Compact)) +
          QLatin1Char('\n'));
}

int fail(const Failure& f) {
    if (f.exitCode == 2) return usageError(f.message);
    printError(f.message);
    return f.exitCode;
}

Failure usage(const QString& why) { return Failure{2, why}; }

// A program that runs this command (fleet, with --progress) stops it with SIGTERM: the command
// ends at a frame boundary, once the node has answered the request on the line, so that no
// reply is left for the port's next user, and nothing is sent after it.
bool stopRequested = false;

QString stoppedText() { return QStringLiteral("Detenido por el usuario"); }

// How a command ended, for a program that runs it (fleet): a refusal is final, a link failure
// may go better on another try, a node that differs from its file is a failure of its own.
enum class Outcome { Refused, LinkFailure, Failed };

// --progress: stdout carries one JSON line per block the node acknowledged ({"hechos": n,
// "total": t}) and, last, one with the outcome ({"resultado": "ok" | "fallo" | "rechazado",
// "mensaje", "bloques", "enlace": whether the link failed, "diferencias", "sinComparar"}).
// The texts for a person go to stderr as without it; stdout carries nothing else.
//
// A traced command (--trace) stops the same way on SIGINT or SIGTERM, so that its trace of
// what went before is kept; a second signal ends it at once, the trace file as it was.
class MachineOutput {
  public:
    explicit MachineOutput(const QCommandLineParser& p) : on_(isSet(p, "progress")) {
        if (!on_ && !isSet(p, "trace")) return;
        signals_ = std::make_unique<SignalPipe>();
        signals_->onSignal([this](int signal) {
            if (stopRequested) {
                if (!on_) {
                    std::signal(signal, SIG_DFL);
                    std::raise(signal);
                }
                return;
            }
            stopRequested = true;
            // The reply on its way ends the exchange instead of sending the next request.
            if (app_)
                QObject::disconnect(app_->ZTK90.get(), &ztklink::CommZTK90::RespuestaPLC,
                                    &app_->dispatch, nullptr);
            if (stopped_) stopped_();
        });
    }
    bool on() const { return on_; }
    // Called at a stop, for a command that waits on something else than an exchange.
    void onStop(const std::function<void()>& f) { stopped_ = f; }
    // The core whose exchanges a stop ends.
    void watch(brisa::App& app) {
        if (!signals_) return;
        app_ = &app;
        QObject::connect(app.ZTK90.get(), &ztklink::CommZTK90::RespuestaPLC, &app.exchange, [&app] {
            if (stopRequested && app.exchange.running()) app.exchange.end();
        });
    }
    void setTotal(int total) { total_ = total; }
    void acknowledged() {
        ++done_;
        if (on_) printJson({{QStringLiteral("hechos"), done_}, {QStringLiteral("total"), total_}});
    }
    // Prints `text` for a person, or the outcome line for a program; exit status 0.
    int succeed(const QString& text, const QStringList& notCompared = {}) {
        if (!on_) {
            if (!text.isEmpty()) print(text + QLatin1Char('\n'));
            return 0;
        }
        QJsonObject o = outcome(QStringLiteral("ok"), text, false);
        o.insert(QStringLiteral("sinComparar"), QJsonArray::fromStringList(notCompared));
        printJson(o);
        return 0;
    }
    int failWith(const Failure& f, Outcome kind, const QStringList& differences = {},
                 const QStringList& notCompared = {}) {
        if (on_) {
            QJsonObject o = outcome(kind == Outcome::Refused ? QStringLiteral("rechazado")
                                                             : QStringLiteral("fallo"),
                                    f.message, kind == Outcome::LinkFailure);
            o.insert(QStringLiteral("diferencias"), QJsonArray::fromStringList(differences));
            o.insert(QStringLiteral("sinComparar"), QJsonArray::fromStringList(notCompared));
            printJson(o);
        }
        return fail(f);
    }

  private:
    static bool isSet(const QCommandLineParser& p, const char* option) {
        return p.optionNames().contains(QLatin1String(option)) && p.isSet(QLatin1String(option));
    }
    QJsonObject outcome(const QString& result, const QString& message, bool link) const {
        return {{QStringLiteral("resultado"), result},
                {QStringLiteral("mensaje"), message},
                {QStringLiteral("bloques"), done_},
                {QStringLiteral("enlace"), link}};
    }
    bool on_;
    int total_ = 0;
    int done_ = 0;
    std::unique_ptr<SignalPipe> signals_;
    brisa::App* app_ = nullptr;
    std::function<void()> stopped_;
};

// The node-type options of the command line, checked before anything is loaded.
std::optional<Failure> readNodeChoices(const QCommandLineParser& p, NodeChoices& c) {
    if (p.isSet(QStringLiteral("node"))) {
        const QString node = p.value(QStringLiteral("node")).toLower();
        if (node != QLatin1String("232") && node != QLatin1String("eth"))
            return usage(QStringLiteral("Tipo de nodo no válido: \"%1\" (232 o eth).")
                             .arg(p.value(QStringLiteral("node"))));
        c.ethernet = node == QLatin1String("eth");
    }
    if (p.isSet(QStringLiteral("sw"))) c.softVer = p.value(QStringLiteral("sw"));
    c.highMemory = p.isSet(QStringLiteral("memh"));
    if (p.isSet(QStringLiteral("tcp-port"))) {
        // The limits of the window's entry field, as for the value in a file.
        const auto port = brisa::parseInteger(p.value(QStringLiteral("tcp-port")));
        if (!port || *port < 0 || *port > brisa::limits::TcpPort)
            return usage(QStringLiteral("Puerto TCP no válido: \"%1\" (de 0 a %2).")
                             .arg(p.value(QStringLiteral("tcp-port")))
                             .arg(brisa::limits::TcpPort));
        c.tcpPort = int(*port);
    }
    return std::nullopt;
}

struct LinkChoices {
    PortChoice port;
    std::optional<int> baud;
    ztklink::ModeloPuertoPLC plcPort = ztklink::B;
    QString trace;  // the file that gets the frame monitor's lines, or none
    bool traceSecrets = false;  // the password bytes in it as they went
};

std::optional<Failure> readLinkChoices(const QCommandLineParser& p, LinkChoices& c) {
    if (!p.isSet(QStringLiteral("port")))
        return usage(QStringLiteral("Falta --port: el puerto serie del nodo."));
    const QString settings =
        brisa::chooseAppFolders(QCoreApplication::applicationDirPath()).settings + QStringLiteral("Brisa.ini");
    const auto choice = resolvePort(p.value(QStringLiteral("port")), settings);
    if (const auto* refused = std::get_if<QString>(&choice)) return usage(*refused);
    c.port = std::get<PortChoice>(choice);
    if (p.isSet(QStringLiteral("baud"))) {
        const auto baud = brisa::parseInteger(p.value(QStringLiteral("baud")));
        if (!baud || !QList<qint64>{1200, 2400, 4800, 9600, 19200}.contains(*baud))
            return usage(QStringLiteral("Velocidad no válida: \"%1\" (1200, 2400, 4800, 9600 o "
                                        "19200).")
                             .arg(p.value(QStringLiteral("baud"))));
        c.baud = int(*baud);
    }
    if (p.isSet(QStringLiteral("plc-port"))) {
        const QString port = p.value(QStringLiteral("plc-port")).toUpper();
        if (port != QLatin1String("A") && port != QLatin1String("B"))
            return usage(QStringLiteral("Puerto del PLC no válido: \"%1\" (A o B).")
                             .arg(p.value(QStringLiteral("plc-port"))));
        c.plcPort = port == QLatin1String("A") ? ztklink::A : ztklink::B;
    }
    if (p.isSet(QStringLiteral("trace"))) {
        c.trace = p.value(QStringLiteral("trace"));
        if (c.trace.isEmpty()) return usage(QStringLiteral("--trace necesita un nombre de archivo."));
    }
    c.traceSecrets = p.isSet(QStringLiteral("trace-secrets"));
    if (c.traceSecrets && c.trace.isEmpty())
        return usage(QStringLiteral("--trace-secrets va con --trace: el archivo de la traza."));
    return std::nullopt;
}

QString fileArgument(const QCommandLineParser& p) { return p.positionalArguments().value(0); }

// Loads the file into a headless configurator and makes the user's choices on it.
std::optional<Failure> prepare(brisa::App& app, const QString& file, const NodeChoices* choices,
                               Skipped skipped) {
    startHeadless(app);
    // A file that names no node is worth a word only when the command line does not name one.
    const bool nodeChosen = choices && (choices->ethernet || choices->softVer);
    if (auto f = loadProgram(app, file, skipped, nodeChosen)) return f;
    if (choices)
        if (auto f = applyNodeChoices(app, *choices)) return f;
    return std::nullopt;
}

int runCompile(const QCommandLineParser& p) {
    StderrPresenter messages;
    brisa::App app(messages);
    if (auto f = prepare(app, fileArgument(p), nullptr, Skipped::Report)) return fail(*f);
    const std::optional<Failure> refused = compile(app);
    const QStringList scan = app.form.lstCompilado.items();
    const QString report = app.form.lbCompilado.caption();
    if (p.isSet(QStringLiteral("json"))) {
        printJson({{QStringLiteral("scan"), QJsonArray::fromStringList(scan)},
                   {QStringLiteral("report"), report}});
    } else {
        QString text = scan.join(QLatin1Char(' ')) + QLatin1Char('\n');
        QString lines = report;
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        print(text + lines);
    }
    // The report says why; stderr and the exit status say that the node cannot take the list.
    if (refused) printError(QStringLiteral("El nodo no puede recibir esta lista de bloques."));
    return refused ? 1 : 0;
}

int runImage(const QCommandLineParser& p) {
    NodeChoices choices;
    if (auto f = readNodeChoices(p, choices)) return fail(*f);
    StderrPresenter messages;
    brisa::App app(messages);
    if (auto f = prepare(app, fileArgument(p), &choices, Skipped::Refuse)) return fail(*f);
    if (auto f = compile(app)) return fail(*f);
    if (auto f = checkBeforeSending(app)) return fail(*f);
    const auto image = brisa::compiler::buildImage(app.session.hardVer, app.session.softVer,
                                                   brisa::exchange::imageSnapshot(app.form));
    QString out;
    for (const brisa::compiler::ImageBlock& b : image) {
        out += QStringLiteral("%1:").arg(b.block, 3, 10, QLatin1Char('0'));
        for (std::uint8_t byte : b.bytes)
            out += QStringLiteral(" %1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
        out += QLatin1Char('\n');
    }
    print(out);
    return 0;
}

// The progress of a run on stderr, redrawn in place; only for a person at a terminal.
class ProgressLine {
  public:
    explicit ProgressLine(int total) : total_(total), shown_(::isatty(STDERR_FILENO) == 1) {}
    void blockSent(int block) {
        ++sent_;
        if (!shown_) return;
        constexpr int Width = 30;
        const int done = total_ > 0 ? sent_ * Width / total_ : 0;
        std::fprintf(stderr, "\rProgramando [%s%s] %3d/%d bloque %03d", QByteArray(done, '#').constData(),
                     QByteArray(Width - done, '.').constData(), sent_, total_, block);
        std::fflush(stderr);
    }
    void end() {
        if (shown_ && sent_ > 0) std::fputc('\n', stderr);
    }

  private:
    int total_;
    int sent_ = 0;
    bool shown_;
};

// The trace of the command's link, when asked for: it outlives the core, whose last frames it
// holds, and takes its file's place once the command has ended.
std::unique_ptr<TraceFile> activeTrace;

// The PC link as the options chose it, on the device they named, traced when asked.
std::optional<Failure> applyLink(brisa::App& app, const LinkChoices& link) {
    if (!link.trace.isEmpty()) {
        // Made before the first frame: a file that cannot take the trace stops the command
        // before the node is touched.
        activeTrace = std::make_unique<TraceFile>(*app.ZTK90, link.trace, link.traceSecrets);
        if (!activeTrace->open()) {
            const brisa::files::Error e = activeTrace->error();
            activeTrace.reset();
            return Failure{1, QStringLiteral("No se puede escribir la traza en \"%1\": %2.")
                                  .arg(e.path, e.reason())};
        }
    }
    // The PC link speed is chosen last, as a user who sets it after the node type.
    if (link.baud) app.form.cbBaudios.setListIndex(app.form.cbBaudios.find(QString::number(*link.baud)));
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

// What a link failure means, from the window's status line: while an exchange runs, every
// failure names the block just sent and what went wrong with it ("Error BL 007: ..."). An
// inspected node answers nothing but the mode switch: it stays silent or puts the bus's blocks
// on the line, which arrive as a partial reply or one with a bad checksum. Each of these also
// suggests inspection mode, unless the switch itself went unanswered.
Failure linkFailure(brisa::App& app, const PortChoice& /*port*/, bool switchingMode) {
    QString text = app.form.lbStatus.caption();
    if (text.isEmpty()) text = app.form.lbProgramado.caption();
    const QString inspected =
        QStringLiteral("si el nodo está en modo inspección, vuélvalo a modo normal: brisa-cli mode normal");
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

// Runs one exchange that `start` begins until it ends, the way the window lives through it: a
// failure (a partial reply, a bad checksum) is shown and the exchange still waits for a reply
// or its watchdog. Nothing when `sender` raised `done`; otherwise what failed. Every request
// has its watchdog, so the end always comes.
template <typename Sender, typename Signal>
std::optional<Failure> runExchange(brisa::App& app, const PortChoice& port, Sender* sender,
                                   Signal done, const std::function<void()>& start,
                                   bool switchingMode = false) {
    bool succeeded = false;
    bool began = false;  // also by an exchange that a port failure ended at once
    QEventLoop loop;
    const auto finished = QObject::connect(sender, done, &loop, [&] {
        succeeded = true;
        loop.quit();
    });
    const auto ended = QObject::connect(&app.exchange, &brisa::exchange::Exchange::runningChanged,
                                        &loop, [&](bool running) {
                                            began = began || running;
                                            if (!running) loop.quit();
                                        });
    if (stopRequested) return Failure{1, stoppedText()};
    start();
    began = began || succeeded || app.exchange.running();
    if (!succeeded && app.exchange.running()) loop.exec();
    QObject::disconnect(finished);
    QObject::disconnect(ended);
    if (succeeded) return std::nullopt;
    if (stopRequested) return Failure{1, stoppedText()};
    if (!began) return Failure{1, QStringLiteral("No se pudo iniciar el intercambio con el nodo.")};
    return linkFailure(app, port, switchingMode);
}

// A configurator without windows on the node's link that the command line names.
struct LinkedApp {
    StderrPresenter messages;
    brisa::App app{messages};
    LinkChoices link;
};

std::optional<Failure> connectLink(const QCommandLineParser& p, LinkedApp& linked) {
    if (auto f = readLinkChoices(p, linked.link)) return f;
    startHeadless(linked.app);
    return applyLink(linked.app, linked.link);
}

// Labels as the window shows them: "caption: text" lines, or one JSON object keyed by the
// labels' names (without the brackets of control arrays); `blocks`, when given, follow them.
template <typename Fields>
void printLabels(bool json, const Fields& fields, const std::optional<QStringList>& blocks) {
    if (json) {
        QJsonObject o;
        for (const auto& field : fields)
            o.insert(field.label->objectName().remove(QLatin1Char('(')).remove(QLatin1Char(')')),
                     field.label->caption());
        if (blocks) o.insert(QStringLiteral("bloques"), QJsonArray::fromStringList(*blocks));
        printJson(o);
        return;
    }
    QString text;
    for (const auto& field : fields)
        text += field.caption + QStringLiteral(": ") + field.label->caption() + QLatin1Char('\n');
    if (blocks) text += blocks->join(QLatin1Char(' ')) + QLatin1Char('\n');
    print(text);
}

// The node memory field a byte belongs to, as "Programa recuperado" names its labels.
QString fieldAt(int offset) {
    namespace O = brisa::readback::Offset;
    const struct {
        int first, last;
        const char* name;
    } fields[] = {
        {O::ScanList, O::Header - 1, "Lista de bloques"},
        {O::Priority1, O::Priority1 + 1, "Prioridad 1"},
        {O::Priority2, O::Priority2 + 1, "Prioridad 2"},
        {O::Id485, O::Id485, "Id 485"},
        {O::Id232, O::Id232, "Id 232"},
        {O::Baud232, O::Baud232 + 1, "Baudios 232"},
        {O::Baud485, O::Baud485 + 1, "Baudios 485"},
        {O::PlcPort, O::PlcPort, "Puerto PLC"},
        {O::EntryCount, O::EntryCount, "Bloques usados"},
        {O::Ip, O::Ip + 3, "Dirección IP"},
        {O::Mask, O::Mask + 3, "Máscara de red"},
        {O::TcpPort, O::TcpPort + 1, "Puerto Tcp/Ip"},
    };
    for (const auto& f : fields)
        if (offset >= f.first && offset <= f.last) return QString::fromUtf8(f.name);
    return offset < O::Network ? QStringLiteral("Cabecera") : QStringLiteral("Red");
}

// One line per differing byte, as the verification prints them, with the field it belongs to:
// "221: esperado 01, leído 05 (Id 232)".
QStringList differenceLines(const QList<brisa::readback::ByteDifference>& differences) {
    QStringList lines = brisa::readback::verificationText(differences).split(u'\n');
    lines.removeFirst();  // the heading
    for (qsizetype i = 0; i < lines.size(); ++i)
        lines[i] += QStringLiteral(" (%1)").arg(fieldAt(differences[i].offset));
    return lines;
}

int runProgram(const QCommandLineParser& p) {
    MachineOutput out(p);
    NodeChoices choices;
    LinkChoices link;
    if (auto f = readNodeChoices(p, choices)) return out.failWith(*f, Outcome::Refused);
    if (auto f = readLinkChoices(p, link)) return out.failWith(*f, Outcome::Refused);
    const bool verify = p.isSet(QStringLiteral("verify"));
    StderrPresenter messages;
    brisa::App app(messages);
    out.watch(app);
    if (auto f = prepare(app, fileArgument(p), &choices, Skipped::Refuse))
        return out.failWith(*f, Outcome::Refused);
    if (verify && !app.verification.available())
        return out.failWith(usage(QStringLiteral("--verify: falta elegir el tipo de nodo.")),
                            Outcome::Refused);
    if (auto f = applyLink(app, link)) return out.failWith(*f, Outcome::Failed);
    if (auto f = compile(app)) return out.failWith(*f, Outcome::Refused);

    const int blocks =
        int(brisa::compiler::sendingOrder(app.session.hardVer, app.session.softVer).size());
    constexpr int ImageBlocks = brisa::readback::LastImageBlock - brisa::readback::FirstImageBlock + 1;
    out.setTotal(blocks + (verify ? ImageBlocks : 0));
    ProgressLine progress(out.on() ? 0 : blocks);
    // A block sent means the one before it was acknowledged; the completion, the last one.
    int sent = 0;
    QObject::connect(&app.programming, &brisa::exchange::Programming::blockSent, [&](int block) {
        if (sent++ > 0) out.acknowledged();
        progress.blockSent(block);
    });
    QObject::connect(&app.programming, &brisa::exchange::Programming::completed,
                     [&] { out.acknowledged(); });
    std::optional<QString> refused;
    QObject::connect(&app.programming, &brisa::exchange::Programming::refused,
                     [&](const QString& reason) { refused = reason; });
    const auto failure =
        runExchange(app, link.port, &app.programming, &brisa::exchange::Programming::completed,
                    [&] { app.form.cmdProgramar.press(); });
    progress.end();
    if (refused) return out.failWith(Failure{1, *refused}, Outcome::Refused);
    if (failure) return out.failWith(*failure, Outcome::LinkFailure);
    const QString programmed = app.form.lbProgramado.caption();
    if (!verify) return out.succeed(programmed);
    if (!out.on()) print(programmed + QLatin1Char('\n'));

    double stored = 0;
    QObject::connect(&app.form.PgBar1, &brisa::form::Control::changed, [&] {
        if (app.form.PgBar1.value() > stored) out.acknowledged();
        stored = app.form.PgBar1.value();
    });
    QList<brisa::readback::ByteDifference> differences;
    QObject::connect(&app.verification, &brisa::readback::Verification::verified,
                     [&](const QList<brisa::readback::ByteDifference>& d) { differences = d; });
    if (auto f = runExchange(app, link.port, &app.verification,
                             &brisa::readback::Verification::verified,
                             [&] { app.form.cmdVerificar.press(); }))
        return out.failWith(*f, Outcome::LinkFailure);
    // What the node's memory cannot show (an Ethernet node's e-mail data) is named, as audit
    // names it.
    const QStringList notCompared = app.verification.notCompared();
    if (!out.on())
        for (const QString& line : notCompared) printError(QStringLiteral("No comparado: ") + line);
    if (!differences.isEmpty())
        return out.failWith(Failure{1, brisa::readback::verificationText(differences)},
                            Outcome::Failed, differenceLines(differences), notCompared);
    return out.succeed(brisa::readback::verificationText(differences), notCompared);
}

// "Auditar": reads the node's memory back and compares it with what the file would program,
// without sending anything. The read-back takes the node memory only: blocks that land
// elsewhere (the e-mail data of an Ethernet node) are named as not compared.
int runAudit(const QCommandLineParser& p) {
    MachineOutput out(p);
    NodeChoices choices;
    if (auto f = readNodeChoices(p, choices)) return out.failWith(*f, Outcome::Refused);
    QList<brisa::compiler::ImageBlock> image;
    {
        // Only the image is kept: the reading runs on a core of its own, which reads the
        // memory of any node type.
        StderrPresenter messages;  // skipped values named as `program` names them
        brisa::App loaded(messages);
        if (auto f = readyToSend(loaded, fileArgument(p), choices))
            return out.failWith(*f, Outcome::Refused);
        image = brisa::compiler::buildImage(loaded.session.hardVer, loaded.session.softVer,
                                            brisa::exchange::imageSnapshot(loaded.form));
    }
    LinkedApp linked;
    if (auto f = readLinkChoices(p, linked.link)) return out.failWith(*f, Outcome::Refused);
    startHeadless(linked.app);
    if (auto f = applyLink(linked.app, linked.link)) return out.failWith(*f, Outcome::Failed);
    brisa::App& app = linked.app;
    out.watch(app);
    out.setTotal(brisa::readback::LastImageBlock - brisa::readback::FirstImageBlock + 1);
    QObject::connect(&app.readBack.reader(), &brisa::readback::ImageReader::blockStored,
                     [&] { out.acknowledged(); });
    if (auto f = runExchange(app, linked.link.port, &app.readBack,
                             &brisa::readback::DwPrgHandlers::completed,
                             [&] { app.form.nmRecupProg.choose(); }))
        return out.failWith(*f, Outcome::LinkFailure);
    brisa::readback::NodeImage read{};
    std::copy_n(app.readBack.buffer().begin(), read.size(), read.begin());
    const auto differences = brisa::readback::compareNodeImage(image, read);
    const QStringList notCompared = brisa::readback::notComparedBlocks(image);
    if (!out.on())
        for (const QString& line : notCompared) printError(QStringLiteral("No comparado: ") + line);
    if (!differences.isEmpty())
        return out.failWith(Failure{1, QStringLiteral("El nodo no tiene lo que dice el archivo (%1):\n")
                                               .arg(differences.size() == 1
                                                        ? QStringLiteral("1 byte difiere")
                                                        : QStringLiteral("%1 bytes difieren")
                                                              .arg(differences.size())) +
                                           differenceLines(differences).join(u'\n')},
                            Outcome::Failed, differenceLines(differences), notCompared);
    return out.succeed(QStringLiteral("El nodo tiene lo que dice el archivo"), notCompared);
}

std::optional<Failure> saveWindowAsProgram(brisa::App& app, const QString& path);

Failure saveFailure(const QString& path, const QString& why) {
    return Failure{1, QStringLiteral("No se pudo guardar el archivo \"%1\": %2.").arg(path, why)};
}

// The files a command will write, checked before the node is touched: a reading is not
// repeated for a name that cannot take its result.
std::optional<Failure> checkOutputs(const QCommandLineParser& p, const brisa::App& app) {
    for (const auto& [option, kind] :
         {std::pair{"save", brisa::readback::ndFileKind()},
          std::pair{"nod", app.files.fileKind(brisa::ConfigFiles::Kind::Program)}}) {
        if (!p.optionNames().contains(QLatin1String(option)) || !p.isSet(QLatin1String(option)))
            continue;
        const brisa::files::Error e = brisa::files::check(p.value(QLatin1String(option)), kind);
        if (e.failed()) return saveFailure(e.path, e.reason());
    }
    return std::nullopt;
}

int runReadBack(const QCommandLineParser& p) {
    for (const char* option : {"save", "nod"})
        if (p.isSet(QLatin1String(option)) && p.value(QLatin1String(option)).isEmpty())
            return fail(usage(QStringLiteral("--%1 necesita un nombre de archivo.").arg(QLatin1String(option))));
    MachineOutput out(p);
    LinkedApp linked;
    brisa::App& app = linked.app;
    if (auto f = readLinkChoices(p, linked.link)) return fail(*f);
    startHeadless(app);
    if (auto f = checkOutputs(p, app)) return fail(*f);
    if (auto f = applyLink(app, linked.link)) return fail(*f);
    out.watch(app);
    if (auto f = runExchange(app, linked.link.port, &app.readBack,
                             &brisa::readback::DwPrgHandlers::completed,
                             [&] { app.form.nmRecupProg.choose(); }))
        return fail(*f);

    brisa::readback::DwPrgForm& dw = app.dwPrg;
    printLabels(p.isSet(QStringLiteral("json")), dw.decodedFields(), dw.lstBloques.items());

    // The core has told on stderr why a file could not be written.
    if (p.isSet(QStringLiteral("save")) && !app.readBack.saveTo(p.value(QStringLiteral("save"))))
        return 1;
    if (p.isSet(QStringLiteral("nod"))) {
        // Taken back, as "Descompilar" takes it, for the node type and version the node reported
        // into a window that holds the defaults of a fresh start; then saved as "Salvar" saves.
        if (const QString problem = app.readBack.reportedNodeProblem(); !problem.isEmpty())
            return fail(Failure{1, QStringLiteral("No se guarda el programa: %1.").arg(problem)});
        dw.cmdDescompilar.press();
        if (auto f = saveWindowAsProgram(app, p.value(QStringLiteral("nod")))) return fail(*f);
    }
    return 0;
}

// A program file from the window as it is now, as "Salvar" writes it.
std::optional<Failure> saveWindowAsProgram(brisa::App& app, const QString& path) {
    app.files.CollectSettings();
    const brisa::SaveResult r = app.files.SaveConfig(path, brisa::ConfigFiles::Kind::Program);
    if (!r.ok) return saveFailure(r.path.isEmpty() ? path : r.path, r.error);
    return std::nullopt;
}

int runQuery(const QCommandLineParser& p) {
    MachineOutput out(p);
    LinkedApp linked;
    if (auto f = connectLink(p, linked))
        return out.failWith(*f, f->exitCode == 2 ? Outcome::Refused : Outcome::Failed);
    brisa::App& app = linked.app;
    out.watch(app);
    out.setTotal(2);  // blocks 0 and 1
    QObject::connect(&app.dispatch, &brisa::exchange::Dispatch::queryCompleted, [&] {
        out.acknowledged();
        out.acknowledged();
    });
    if (auto f = runExchange(app, linked.link.port, &app.dispatch,
                             &brisa::exchange::Dispatch::queryCompleted,
                             [&] { app.form.cmdQuery.press(); }))
        return out.failWith(*f, Outcome::LinkFailure);
    if (out.on()) {
        QStringList labels;
        for (const auto& field : app.form.nodeInfoFields())
            labels << field.caption + QStringLiteral(": ") + field.label->caption();
        return out.succeed(labels.join(QStringLiteral("; ")));
    }
    printLabels(p.isSet(QStringLiteral("json")), app.form.nodeInfoFields(), std::nullopt);
    return 0;
}

int runMode(const QCommandLineParser& p) {
    const QString mode = fileArgument(p).toLower();
    if (mode != QLatin1String("inspect") && mode != QLatin1String("normal"))
        return fail(usage(QStringLiteral("Modo no válido: \"%1\" (inspect o normal).").arg(fileArgument(p))));
    MachineOutput out(p);
    LinkedApp linked;
    if (auto f = connectLink(p, linked)) return fail(*f);
    brisa::App& app = linked.app;
    out.watch(app);
    brisa::form::CommandButton& button =
        mode == QLatin1String("inspect") ? app.form.cmdNodoInsp : app.form.cmdNodoNorm;
    if (auto f = runExchange(app, linked.link.port, &app.query,
                             &brisa::exchange::NodeQuery::modeSwitched, [&] { button.press(); },
                             true))
        return fail(*f);
    print(app.form.lbStatus.caption() + QLatin1Char('\n'));
    return 0;
}

int runInspect(const QCommandLineParser& p) {
    const auto seconds = brisa::parseInteger(p.value(QStringLiteral("seconds")));
    if (!seconds || *seconds < 1 || *seconds > 3600)
        return fail(usage(p.isSet(QStringLiteral("seconds"))
                              ? QStringLiteral("Segundos no válidos: \"%1\" (de 1 a 3600).")
                                    .arg(p.value(QStringLiteral("seconds")))
                              : QStringLiteral("Falta --seconds: cuántos segundos escuchar.")));
    if (p.isSet(QStringLiteral("nod")) && p.value(QStringLiteral("nod")).isEmpty())
        return fail(usage(QStringLiteral("--nod necesita un nombre de archivo.")));
    MachineOutput out(p);
    LinkedApp linked;
    brisa::App& app = linked.app;
    if (auto f = readLinkChoices(p, linked.link)) return fail(*f);
    startHeadless(app);
    if (auto f = checkOutputs(p, app)) return fail(*f);
    if (auto f = applyLink(app, linked.link)) return fail(*f);

    std::optional<QString> failure;
    bool traceFailed = false;
    QEventLoop loop;
    QTimer::singleShot(std::chrono::seconds(*seconds), &loop, &QEventLoop::quit);
    QObject::connect(&app.dispatch, &brisa::exchange::Dispatch::failed, &loop,
                     [&](const QString& text) {
                         failure = text;
                         loop.quit();
                     });
    // Listening stops early for a stop or a trace that can no longer be written; nothing is
    // saved from a capture cut short.
    out.onStop([&] { loop.quit(); });
    if (activeTrace)
        activeTrace->onFailure = [&] {
            traceFailed = true;
            loop.quit();
        };
    app.form.chkInspec.setValue(1);
    if (!failure && !stopRequested && !traceFailed) loop.exec();
    app.form.chkInspec.setValue(0);
    out.onStop(nullptr);
    if (activeTrace) activeTrace->onFailure = nullptr;
    if (failure) return fail(linkFailure(app, linked.link.port, false));
    if (stopRequested) return fail(Failure{1, stoppedText()});
    if (traceFailed) return 1;
    // A node in normal mode answers the read that switching on sends: its reply is no list of
    // blocks, and neither is silence. Nothing is printed or saved as a capture.
    if (const QString none = app.inspection.noCaptureText(); !none.isEmpty())
        return fail(Failure{1, QStringLiteral("Inspección: ") + none + QLatin1Char('.')});

    const QStringList blocks = app.form.lstInspec.items();
    if (p.isSet(QStringLiteral("json")))
        printJson({{QStringLiteral("bloques"), QJsonArray::fromStringList(blocks)}});
    else
        print(blocks.isEmpty() ? QString() : blocks.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    if (p.isSet(QStringLiteral("nod"))) {
        // What the node asked for becomes the program of a default configuration.
        app.form.cmdAPrg.press();
        if (auto f = saveWindowAsProgram(app, p.value(QStringLiteral("nod")))) return fail(*f);
    }
    return 0;
}

}  // namespace

const QList<Subcommand>& subcommands() {
    static const QList<Subcommand> all{
        {QStringLiteral("compile"), QStringLiteral("compile ARCHIVO.nod [--json]"), JsonOption,
         runCompile},
        {QStringLiteral("image"),
         QStringLiteral("image ARCHIVO.nod [--node 232|eth] [--sw X.XX] [--memh] [--tcp-port N]"),
         NodeOptions, runImage},
        {QStringLiteral("program"),
         QStringLiteral("program ARCHIVO.nod --port DISPOSITIVO|COMn|n [--baud N] [--plc-port A|B] [--trace F]\n"
                        "          [--node 232|eth] [--sw X.XX] [--memh] [--tcp-port N] [--verify]"),
         NodeOptions | LinkOptions | VerifyOption | ProgressOption, runProgram},
        {QStringLiteral("audit"),
         QStringLiteral("audit ARCHIVO.nod --port DISPOSITIVO|COMn|n [--baud N] [--plc-port A|B] [--trace F]\n"
                        "          [--node 232|eth] [--sw X.XX] [--memh] [--tcp-port N]"),
         NodeOptions | LinkOptions | ProgressOption, runAudit},
        {QStringLiteral("readback"),
         QStringLiteral("readback --port DISPOSITIVO|COMn|n [--baud N] [--plc-port A|B] [--trace F] [--json]\n"
                        "          [--save ARCHIVO.nd] [--nod ARCHIVO.nod]"),
         LinkOptions | JsonOption | SaveOption | NodOption, runReadBack, false},
        {QStringLiteral("query"),
         QStringLiteral("query --port DISPOSITIVO|COMn|n [--baud N] [--plc-port A|B] [--trace F] [--json]"),
         LinkOptions | JsonOption | ProgressOption, runQuery, false},
        {QStringLiteral("fleet"),
         QStringLiteral("fleet PLAN.csv [--jobs N] [--retries K] [--report ARCHIVO.json|ARCHIVO.csv] [--check]"),
         FleetOptions, fleet::runFleet, true, QStringLiteral("Falta el plan (.csv).")},
        {QStringLiteral("mode"),
         QStringLiteral("mode inspect|normal --port DISPOSITIVO|COMn|n [--baud N] [--plc-port A|B] [--trace F]"),
         LinkOptions, runMode, true, QStringLiteral("Falta el modo: inspect o normal.")},
        {QStringLiteral("inspect"),
         QStringLiteral("inspect --port DISPOSITIVO|COMn|n --seconds N [--baud N] [--plc-port A|B] [--trace F]\n"
                        "          [--json] [--nod ARCHIVO.nod]"),
         LinkOptions | JsonOption | NodOption | SecondsOption, runInspect, false},
        {QStringLiteral("ports"), QStringLiteral("ports [--json]"), JsonOption, runPorts, false},
        {QStringLiteral("diagnostico"), QStringLiteral("diagnostico [--port DISPOSITIVO|COMn|n] [--json]"),
         PortOnlyOption | JsonOption, runDiagnosis, false},
    };
    return all;
}

int endCommand(int status) {
    if (!activeTrace) return status;
    const std::unique_ptr<TraceFile> trace = std::move(activeTrace);
    if (!trace->finish()) {
        if (!trace->told()) printError(traceFailureText(trace->error()));
        if (status == 0) status = 1;
    }
    return status;
}

QString usageText() {
    QString text = QStringLiteral("Uso:\n");
    for (const Subcommand& c : subcommands()) text += QStringLiteral("  brisa-cli ") + c.synopsis + QLatin1Char('\n');
    text += QStringLiteral(
        "\nOpciones:\n"
        "  --port P       puerto serie: un dispositivo (/dev/ttyUSB0), la dirección de un\n"
        "                 servidor de puertos (tcp://SERVIDOR:PUERTO, rfc2217://SERVIDOR:PUERTO,\n"
        "                 o tcp+tls:// / rfc2217+tls:// con ?ca=ARCHIVO o ?pin=ARCHIVO y\n"
        "                 &cert=ARCHIVO&key=ARCHIVO), o COMn / n (de 1 a 8) según la sección\n"
        "                 Puertos de Brisa.ini (junto al programa, o en ~/.config/brisa/ si el\n"
        "                 programa está instalado)\n"
        "  --baud N       velocidad del enlace con el nodo (1200 a 19200)\n"
        "  --plc-port A|B entramado del enlace: A = 8E2, B = 8N1 (B si no se indica)\n"
        "  --trace F      escribir en F cada trama enviada y recibida, como el monitor de tramas;\n"
        "                 F se reemplaza entero al terminar (legible solo por su dueño) y las\n"
        "                 contraseñas del nodo aparecen como **\n"
        "  --trace-secrets  con --trace: las contraseñas tal como se enviaron\n"
        "  --node 232|eth tipo de nodo (el del archivo si no se indica; 232 si el\n"
        "                 archivo no lo dice)\n"
        "  --sw X.XX      versión de software del nodo (la del archivo si no se indica)\n"
        "  --memh         activar memoria alta\n"
        "  --tcp-port N   puerto TCP del nodo Ethernet\n"
        "  --json         salida en JSON\n"
        "  --verify       tras programar, leer la memoria del nodo y compararla con la imagen\n"
        "                 de la configuración cargada y con lo enviado (lo que no queda en\n"
        "                 esa memoria, como el correo del nodo Ethernet, se nombra sin comparar)\n"
        "  --save F.nd    guardar la memoria leída del nodo (301 bytes)\n"
        "  --nod F.nod    readback: descompilar lo leído y guardarlo como archivo de programa;\n"
        "                 inspect: la lista capturada pasada a programa, guardada así\n"
        "  --seconds N    inspect: cuántos segundos escuchar (1 a 3600)\n"
        "  --progress     program, audit, query: en la salida, una línea JSON por bloque\n"
        "                 confirmado por el nodo y una última con el resultado\n"
        "\naudit: lee la memoria del nodo y la compara con lo que programaría el archivo,\n"
        "sin enviar nada; nombra cada byte que difiere y su campo.\n"
        "\nfleet: programa, verifica, audita o consulta muchos nodos según un plan CSV\n"
        "(una fila por nodo; separado por \",\" o \";\"; UTF-8 o Windows-1252) con las\n"
        "columnas name, port, file, node, sw, action (o nombre, puerto, archivo, nodo,\n"
        "version, accion); action: program, verify, audit o query; file relativo al plan.\n"
        "Antes de tocar ningún nodo se revisa cada fila; un plan con filas malas no empieza.\n"
        "  --jobs N       cuántos nodos a la vez (uno por puerto distinto si no se indica);\n"
        "                 nunca dos a la vez en un mismo puerto\n"
        "  --retries K    repetir hasta K veces un nodo cuyo enlace falló (no un rechazo)\n"
        "  --report F     escribir el resultado de cada nodo en F (.json o .csv)\n"
        "  --check        solo revisar el plan (y que cada dispositivo local exista)\n"
        "  Ctrl+C deja de empezar nodos, deja terminar los que están en curso (un segundo\n"
        "  Ctrl+C los detiene) y escribe el informe igualmente.\n"
        "\nports: cada puerto serie con su fabricante, producto, número de serie, VID:PID,\n"
        "el nombre que lleva a él y a ningún otro (/dev/serial/by-id/..., o el conector\n"
        "USB, /dev/serial/by-path/..., si otro adaptador igual comparte el primero) y el\n"
        "COMn de Brisa.ini que lo usa.\n"
        "diagnostico: comprueba el puerto (COM1 si no se indica): que exista, que su nombre\n"
        "lleve al adaptador elegido, el permiso (dueño, grupo y modo del dispositivo),\n"
        "otro programa que lo tenga abierto, brltty, ModemManager, el\n"
        "temporizador de latencia FTDI y la baja latencia; dice qué falla y cómo\n"
        "arreglarlo, sin cambiar nada; para un servidor de puertos, la dirección, el\n"
        "nombre, que responda, TLS y RFC 2217. Sale con 1 si alguna comprobación falla.\n"
        "\nSalida: 0 bien, 1 falla (mensaje en stderr; fleet: algún nodo falló o difiere),\n"
        "2 uso incorrecto (fleet: plan con errores).\n");
    return text;
}

}  // namespace brisacli
