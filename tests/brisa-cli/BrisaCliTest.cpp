// brisa-cli as a process: each subcommand end to end, failures of the node, bad usage.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "App.h"
#include "AppOnSim.h"
#include "IniFile.h"
#include "PrivateProgram.h"
#include "Pty.h"
#include "QtPrinters.h"
#include "QtSerialPort.h"
#include "Ser2net.h"
#include "SimProcess.h"
#include "TestTime.h"
#include "Wait.h"

namespace {

const QString kData = QStringLiteral(TEST_DATA_DIR);

// The window's core in the test's own process: its messages go to stderr, where a failure
// shows them.
class StderrMessages : public brisa::MessagePresenter {
  public:
    void information(const QString& title, const QString& text) override { show(title, text); }
    void warning(const QString& title, const QString& text) override { show(title, text); }

  private:
    static void show(const QString& title, const QString& text) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    }
};

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// brisa-cli as the tests run it: a copy in a folder of its own, which holds no "Brisa.ini"
// (whatever ./run.sh left beside the built one).
QString cliProgram() { return testsupport::privateCopy(QStringLiteral(BRISA_CLI_PATH)); }

// Runs brisa-cli to its end without blocking the event loop the simulator needs; exit code
// -1 when it had to be killed.
CliRun brisaCli(const QStringList& args, int timeoutMs = testsupport::scaledMs(20000)) {
    QProcess p;
    p.start(cliProgram(), args);
    testsupport::waitUntil([&] { return p.state() == QProcess::NotRunning; }, timeoutMs);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(3000);
        return {};
    }
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QString data(const char* name) { return kData + QLatin1Char('/') + QLatin1String(name); }

TEST(BrisaCli, CompilePrintsTheScanListAndTheReport) {
    const CliRun text = brisaCli({"compile", data("serial.nod")});
    EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_EQ(text.out, QStringLiteral("005 010 011 005 012 020 005 021\n"
                                       "Recorrido total bloques: 8\n"
                                       "Tiempo estimado de scan: 0.8 seg.\n"
                                       "Bloques con prioridad: 1\n"));

    const CliRun json = brisaCli({"compile", data("serial.nod"), "--json"});
    EXPECT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(o.value("scan").toArray().size(), 8);
    EXPECT_EQ(o.value("scan").toArray().first().toString(), QStringLiteral("005"));
    // The report's lines as the text output has them: no CR for a script to strip.
    EXPECT_EQ(o.value("report").toString(), QStringLiteral("Recorrido total bloques: 8\n"
                                                           "Tiempo estimado de scan: 0.8 seg.\n"
                                                           "Bloques con prioridad: 1\n"));
    EXPECT_FALSE(json.out.contains("\\r")) << json.out.toStdString();
}

// A file older than the node keys: the node it is taken for is worth a word only when the
// command line does not name one.
TEST(BrisaCli, AFileThatNamesNoNodeIsMentionedOnlyWhenTheCommandLineNamesNone) {
    const struct {
        QStringList args;
        bool mentioned;
    } cases[] = {
        {{"image", data("serial.nod")}, true},
        {{"image", data("serial.nod"), "--node", "232"}, false},
        {{"image", data("serial.nod"), "--sw", "2.00"}, false},
    };
    for (const auto& c : cases) {
        const CliRun r = brisaCli(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.err.contains("no indica para qué nodo es: se mantiene el tipo de nodo"),
                  c.mentioned)
            << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
    }
}

TEST(BrisaCli, ImagePrintsEveryBlockInSendingOrder) {
    const CliRun serial = brisaCli({"image", data("serial.nod")});
    ASSERT_EQ(serial.exitCode, 0) << serial.err.toStdString();
    const QStringList lines = serial.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 14);  // the file's software version 2.00
    EXPECT_EQ(lines[0], QStringLiteral("005: 05 00 FF FF 05 02 C0 12 00 4B 00 00 00 08 00 00"));
    EXPECT_EQ(lines[1], QStringLiteral("001: 05 0A 0B 05 0C 14 05 15 00 00 00 00 00 00 00 00"));
    EXPECT_EQ(lines[5], QStringLiteral("006: C0 A8 01 0A FF FF FF 00 01 F6 00 00 00 00 00 00"));

    const CliRun eth = brisaCli(
        {"image", data("ethernet.nod"), "--node", "eth", "--sw", "1.15", "--tcp-port", "502"});
    ASSERT_EQ(eth.exitCode, 0) << eth.err.toStdString();
    const QStringList e = eth.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(e.size(), 138);
    EXPECT_EQ(e[5], QStringLiteral("006: 0A 00 00 07 FF FF 00 00 01 F6 00 00 00 00 00 00"));
    EXPECT_EQ(e[6], QStringLiteral("030: 0A 00 00 07 FF FF 00 00 01 F6 00 00 00 00 00 00"));
    EXPECT_EQ(e[9], QStringLiteral("033: 9C 40 00 01 00 00 00 00 00 00 02 01 01 01 01 02"));
    EXPECT_TRUE(e[137].startsWith("161: ") && e[137].endsWith(" 04 05 06 07"));

    const CliRun sw100 = brisaCli({"image", data("serial.nod"), "--sw", "1.00"});
    EXPECT_EQ(sw100.out.split('\n', Qt::SkipEmptyParts).size(), 6);
}

TEST(BrisaCli, ValuesOutsideTheirFieldsAreNamedAndRefusedForTheImage) {
    QTemporaryDir dir;
    QFile original(data("ethernet.nod"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QByteArray bytes = original.readAll();
    bytes.replace("0IP=10\r\n", "0IP=300\r\n");
    bytes.replace("TcpPort=50000\r\n", "TcpPort=70000\r\n");
    ASSERT_TRUE(bytes.contains("0IP=300") && bytes.contains("TcpPort=70000"));
    const QString path = dir.filePath("fuera.nod");
    QFile copy(path);
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(bytes);
    copy.close();

    // "compile" reports them and goes on; "image" refuses: nobody sees the window here, and
    // the image would carry what the fields kept instead of what the file says.
    const CliRun compiled = brisaCli({"compile", path});
    EXPECT_EQ(compiled.exitCode, 0) << compiled.err.toStdString();
    EXPECT_TRUE(compiled.err.contains("0IP, TcpPort")) << compiled.err.toStdString();
    const CliRun r = brisaCli({"image", path, "--node", "eth", "--sw", "1.15"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("se cargó sin estos valores: 0IP, TcpPort")) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
}

// High blocks in the file: a node chosen on the command line that has no high memory would
// leave them out of the program without anyone seeing it; the command refuses instead.
TEST(BrisaCli, ANodeWithoutHighMemoryIsRefusedForAProgramWithHighBlocks) {
    const QString path = data("serial-alta.nod");  // blocks 200 and 255, for software 1.50
    const CliRun fits = brisaCli({"image", path});
    EXPECT_EQ(fits.exitCode, 0) << fits.err.toStdString();
    for (const QStringList& choice :
         {QStringList{"--sw", "1.00"}, QStringList{"--node", "eth", "--sw", "1.15"}}) {
        const CliRun r = brisaCli(QStringList{"image", path} + choice);
        EXPECT_EQ(r.exitCode, 1) << choice.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("no tiene memoria alta")) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

class ProgramCli : public ::testing::Test {
  protected:
    void SetUp() override {}
    bool startSim(const QStringList& args = {}) {
        return sim.start(args + QStringList{"--log", sim.pathInFolder("log")});
    }
    int writesLogged() {
        QFile log(sim.pathInFolder("log"));
        if (!log.open(QIODevice::ReadOnly)) return 0;
        int n = 0;
        for (const QByteArray& line : log.readAll().split('\n'))
            if (line.startsWith("< ") && line.split(' ').value(3) == "0A") ++n;
        return n;
    }
    simtest::SimProcess sim;
};

// The diagnosis of the simulator's link, as a newcomer following the README runs it, agrees
// with what works: the simulator holding the far end of its own line is no other program.
TEST_F(ProgramCli, TheSimulatorsLinkIsDiagnosedAsTheQueryFindsIt) {
    ASSERT_TRUE(startSim());
    const CliRun query = brisaCli({"query", "--port", sim.link()});
    ASSERT_EQ(query.exitCode, 0) << query.err.toStdString();
    const CliRun r = brisaCli({"diagnostico", "--port", sim.link(), "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    QString busy;
    for (const QJsonValue& c : QJsonDocument::fromJson(r.out.toUtf8()).array())
        if (c.toObject().value("check") == QStringLiteral("en_uso"))
            busy = c.toObject().value("verdict").toString() + u' ' +
                   c.toObject().value("message").toString();
    EXPECT_TRUE(busy.startsWith(QStringLiteral("ok "))) << busy.toStdString();
    EXPECT_TRUE(
        busy.contains(QStringLiteral("En el otro extremo de la línea está ztknode-sim (PID %1)")
                          .arg(sim.processId())))
        << busy.toStdString();
}

TEST_F(ProgramCli, ProgramsBothNodeTypes) {
    ASSERT_TRUE(startSim());
    const CliRun eth = brisaCli(
        {"program", data("ethernet.nod"), "--node", "eth", "--sw", "1.15", "--port", sim.link()});
    EXPECT_EQ(eth.exitCode, 0) << eth.err.toStdString();
    EXPECT_EQ(eth.out, QStringLiteral("Programado!\n"));
    EXPECT_EQ(writesLogged(), 138);

    const CliRun serial = brisaCli({"program", data("serial.nod"), "--sw", "1.00", "--port",
                                    sim.link(), "--baud", "9600", "--plc-port", "A"});
    EXPECT_EQ(serial.exitCode, 0) << serial.err.toStdString();
    EXPECT_EQ(serial.out, QStringLiteral("Programado\n"));
    EXPECT_EQ(writesLogged(), 138 + 6);
}

// A file with bad block entries, or no program file at all: "program --verify" sends nothing
// and ends with exit 1 naming every skipped value (or why the file is no program).
TEST_F(ProgramCli, AFileThatDidNotLoadWholeIsNeverProgrammed) {
    ASSERT_TRUE(startSim());
    QFile original(data("serial.nod"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QByteArray bad = original.readAll();
    const qsizetype used = bad.indexOf("BlockUsed=");
    ASSERT_GE(used, 0);
    bad.replace(used, bad.indexOf("\r\n", used) - used, "BlockUsed=005,999,abc,");
    const qsizetype f1 = bad.indexOf("BlockF1=");
    ASSERT_GE(f1, 0);
    bad.replace(f1, bad.indexOf("\r\n", f1) - f1, "BlockF1=300");
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList said;
    };
    const Case cases[] = {
        {"bad blocks", bad, {"BlockF1 300", "BlockUsed 999", "BlockUsed abc"}},
        {"random bytes",
         QByteArray::fromHex("00ff13fe7a0d0a00"),
         {"no es un programa de Brisa o está dañado"}},
        {"empty", QByteArray(), {"no es un programa de Brisa o está dañado"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = sim.pathInFolder("malo.nod");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        for (const char* command : {"program", "image"}) {
            SCOPED_TRACE(command);
            const QStringList args =
                QString::fromLatin1(command) == "program"
                    ? QStringList{"program", path, "--port", sim.link(), "--verify"}
                    : QStringList{"image", path};
            const CliRun r = brisaCli(args);
            EXPECT_EQ(r.exitCode, 1);
            for (const QString& s : c.said) EXPECT_TRUE(r.err.contains(s)) << r.err.toStdString();
            EXPECT_FALSE(r.out.contains("Programado")) << r.out.toStdString();
        }
    }
    EXPECT_EQ(writesLogged(), 0);
}

// The settings file beside the program is the window's: whatever brisa-cli runs, the user's
// saved program and settings stay as they were (a read-back taken into the defaults once wrote
// them over). brisa-cli is copied into a folder of its own so that its settings file is the
// test's.
TEST_F(ProgramCli, RunsLeaveTheWindowsSettingsFileAsItWas) {
    ASSERT_TRUE(startSim());
    QTemporaryDir folder;
    const QString cli = folder.filePath("brisa-cli");
    ASSERT_TRUE(QFile::copy(QStringLiteral(BRISA_CLI_PATH), cli));
    const QString ini = folder.filePath("Brisa.ini");
    const QByteArray saved =
        "[Sets]\r\nSoftVer=50\r\nBaudios=2\r\nPort=3\r\n"
        "[Prog]\r\nBlockUsed=100,101,102\r\n"
        "[Puertos]\r\nCOM3=" +
        sim.link().toUtf8() + "\r\n";
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(saved);
    }
    const QStringList runs[] = {
        {"program", data("serial.nod"), "--port", "COM3"},
        {"readback", "--port", "COM3", "--nod", folder.filePath("back.nod"), "--save",
         folder.filePath("back.nd")},
        {"query", "--port", "COM3"},
        {"mode", "normal", "--port", "COM3"},
    };
    for (const QStringList& args : runs) {
        QProcess p;
        p.start(cli, args);
        ASSERT_TRUE(testsupport::waitUntil([&] { return p.state() == QProcess::NotRunning; },
                                           testsupport::scaledMs(20000)))
            << args.join(' ').toStdString() << ": brisa-cli did not end";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << args.join(' ').toStdString();
        EXPECT_EQ(p.exitCode(), 0)
            << args.join(' ').toStdString() << ": " << p.readAllStandardError().toStdString();
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromLatin1(f.readAll()), QString::fromLatin1(saved))
            << args.join(' ').toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(folder.filePath("back.nod")));
}

struct FaultCase {
    const char* name;
    QStringList simArgs;
    QString message;
};

class ProgramFaults : public ProgramCli, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ProgramFaults, EndWithExitOneAndTheWindowsText) {
    ASSERT_TRUE(startSim(GetParam().simArgs));
    const CliRun r = brisaCli({"program", data("serial.nod"), "--port", sim.link()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(GetParam().message)) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ProgramFaults,
    ::testing::Values(
        FaultCase{"Drop", {"--drop", "7"}, "Error BL 007: el nodo no respondió a tiempo"},
        FaultCase{
            "Partial",
            {"--partial", "8"},
            "Error BL 008: respuesta incompleta del nodo (si el nodo está en modo inspección"},
        FaultCase{"Corrupt",
                  {"--corrupt", "3"},
                  "Error BL 002: Los datos recibidos no son validos (no da checksum) (si el nodo "
                  "está en modo "
                  "inspección"}),
    [](const auto& info) { return std::string(info.param.name); });

// --trace: every frame of the run in the file, as the frame monitor shows it, byte for byte
// what the node took in and sent.
struct TraceCase {
    const char* name;
    QStringList simArgs;
    // Verdicts of the trace's last lines; every line before them is "OK". After a faulty reply
    // the run still waits for a good one until the watchdog expires.
    QStringList lastVerdicts;
    int exitCode;
};

class ProgramTrace : public ProgramCli, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(ProgramTrace, WritesEveryFrameWithItsVerdictAndMeaning) {
    const TraceCase& c = GetParam();
    ASSERT_TRUE(startSim(c.simArgs));
    const QString trace = sim.pathInFolder("trace.txt");
    const CliRun r =
        brisaCli({"program", data("serial.nod"), "--port", sim.link(), "--trace", trace});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();

    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    // Columns: time, direction, bytes (59 wide), verdict (14 wide), meaning.
    const auto field = [](const QString& line, int from, int width) {
        return line.mid(from, width).trimmed();
    };
    QStringList seen;  // "< hex" taken in by the node, "> hex" sent by it, as its log has them
    QString request;   // meaning of the last frame sent
    QStringList verdicts;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& l = lines[i];
        EXPECT_TRUE(l.left(11).endsWith(" ms")) << l.toStdString();
        const QString direction = field(l, 13, 9), hex = field(l, 24, 59), meaning = l.mid(101);
        const bool sent = direction == QStringLiteral("PC → nodo");
        if (sent) {
            EXPECT_TRUE(meaning.startsWith("escritura bloque ")) << l.toStdString();
            EXPECT_TRUE(request.isEmpty())
                << "two frames sent without a reply between: " << l.toStdString();
            request = meaning;
        } else {
            EXPECT_EQ(direction, QStringLiteral("nodo → PC")) << l.toStdString();
            EXPECT_EQ(meaning, "respuesta a " + request) << l.toStdString();
            if (field(l, 85, 14) == QStringLiteral("OK")) request.clear();
        }
        verdicts << field(l, 85, 14);
        if (!hex.isEmpty()) seen << (sent ? "< " : "> ") + hex;
    }
    const qsizetype ok = lines.size() - c.lastVerdicts.size();
    ASSERT_GE(ok, 0);
    EXPECT_EQ(verdicts.mid(0, ok), QStringList(ok, QStringLiteral("OK")));
    EXPECT_EQ(verdicts.mid(ok), c.lastVerdicts);

    EXPECT_EQ(seen, simtest::SimProcess::loggedFrames(sim.pathInFolder("log")));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ProgramTrace,
    ::testing::Values(TraceCase{"None", {}, {"OK"}, 0},
                      TraceCase{"Drop", {"--drop", "7"}, {"sin respuesta"}, 1},
                      TraceCase{"Partial", {"--partial", "8"}, {"incompleta", "sin respuesta"}, 1},
                      TraceCase{"Corrupt", {"--corrupt", "3"}, {"checksum", "sin respuesta"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramCli, TraceOnQueryAndModeAndAnUnwritableFile) {
    ASSERT_TRUE(startSim());
    const QString trace = sim.pathInFolder("q.txt");
    ASSERT_EQ(brisaCli({"query", "--port", sim.link(), "--trace", trace}).exitCode, 0);
    QFile q(trace);
    ASSERT_TRUE(q.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(q.readAll());
    EXPECT_TRUE(text.contains("lectura bloque 0") && text.contains("respuesta a lectura bloque 1"))
        << text.toStdString();

    const QString modeTrace = sim.pathInFolder("m.txt");
    ASSERT_EQ(brisaCli({"mode", "inspect", "--port", sim.link(), "--trace", modeTrace}).exitCode,
              0);
    QFile m(modeTrace);
    ASSERT_TRUE(m.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(m.readAll()).contains("respuesta a cambio de modo: inspección"));

    const CliRun bad =
        brisaCli({"query", "--port", sim.link(), "--trace", sim.pathInFolder("no/such/dir/t.txt")});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.err.contains("No se puede escribir la traza en \"" +
                                 sim.pathInFolder("no/such/dir/t.txt") +
                                 "\": la carpeta no existe."))
        << bad.err.toStdString();
}

// --- the node query, the mode switch and inspection ---

TEST_F(ProgramCli, QueryShowsWhatWasProgrammed) {
    ASSERT_TRUE(startSim());
    ASSERT_EQ(brisaCli({"program", data("serial.nod"), "--port", sim.link()}).exitCode, 0);

    const CliRun text = brisaCli({"query", "--port", sim.link()});
    EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_EQ(text.out, QStringLiteral("Modelo: EtModbus <> TALVO (Ethernet <> 232)\n"
                                       "Software versión: 1.15\n"
                                       "Prioritario 1: 5 (80 - 95)\nPrioritario 2: No usado\n"
                                       "Bloques: 8\nBaudios232: 4800\nID: 2\nBaudios485: 19200\n"
                                       "ID: 5\nPuerto PLC: A\nDirección ip: 192.168.001.010\n"
                                       "Máscara: 255.255.255.000\nPuerto: 502\n"));

    const CliRun json = brisaCli({"query", "--port", sim.link(), "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(o.keys(), QStringList({"lbBaud232", "lbBaud485", "lbBlPri1", "lbBlPri2",
                                     "lbBloquesEnNodo", "lbIP", "lbId232", "lbId485", "lbIpPort",
                                     "lbModelo", "lbMsk", "lbPortPLC", "lbSoftwarever"}));
    EXPECT_EQ(o.value("lbId485").toString(), "5");
    EXPECT_EQ(o.value("lbBlPri1").toString(), "5 (80 - 95)");
}

// Silence may mean an inspected node, except when the mode switch itself goes unanswered.
TEST_F(ProgramCli, NoAnswerSuggestsInspectionModeUnlessSwitchingModes) {
    ASSERT_TRUE(startSim({"--drop", "1"}));
    const struct {
        QStringList args;
        bool suggestsInspection;
    } cases[] = {
        {{"query", "--port", sim.link()}, true},
        {{"readback", "--port", sim.link()}, true},
        {{"mode", "normal", "--port", sim.link()}, false},
    };
    for (const auto& c : cases) {
        const CliRun r = brisaCli(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args.join(' ').toStdString();
        EXPECT_TRUE(
            r.err.contains("el nodo no respondió a tiempo (¿está conectado y en \"Modo prog\"?"))
            << r.err.toStdString();
        EXPECT_EQ(r.err.contains("si el nodo está en modo inspección, vuélvalo a modo normal"),
                  c.suggestsInspection)
            << r.err.toStdString();
    }
}

TEST_F(ProgramCli, AQueryWhoseSecondBlockGetsNoAnswerNamesIt) {
    ASSERT_TRUE(startSim({"--drop", "2"}));
    const CliRun r = brisaCli({"query", "--port", sim.link()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Error BL 001")) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
}

// Program, inspected, capture, normal again: the capture is the programmed scan list.
TEST_F(ProgramCli, InspectionCapturesTheScanListOfTheNode) {
    QTemporaryDir dir;
    ASSERT_TRUE(startSim());
    ASSERT_EQ(brisaCli({"program", data("serial.nod"), "--port", sim.link()}).exitCode, 0);
    const CliRun inspect = brisaCli({"mode", "inspect", "--port", sim.link()});
    EXPECT_EQ(inspect.exitCode, 0) << inspect.err.toStdString();
    EXPECT_EQ(inspect.out, QStringLiteral("Nodo en modo inspección\n"));

    const QString nod = dir.filePath("capturado.nod");
    // A block is taken only when its byte comes alone: a process late to read may find two of
    // the node's bytes (50 ms apart) together now and then, which the next rounds of its scan
    // (one every 400 ms) make up for.
    const CliRun capture =
        brisaCli({"inspect", "--port", sim.link(), "--seconds", "2", "--json", "--nod", nod});
    ASSERT_EQ(capture.exitCode, 0) << capture.err.toStdString();
    const QJsonArray blocks =
        QJsonDocument::fromJson(capture.out.toUtf8()).object().value("bloques").toArray();
    EXPECT_EQ(blocks.toVariantList(), QVariantList({"005", "010", "011", "012", "020", "021"}));
    const CliRun compiled = brisaCli({"compile", nod});
    EXPECT_TRUE(compiled.out.startsWith("005 010 011 012 020 021\n")) << compiled.out.toStdString();
    // The captured blocks over the defaults of a fresh start: the file the window's "A
    // programa" then "Salvar" writes (the e-mail triggers "Bit" and "Igual" among them).
    {
        StderrMessages messages;
        brisa::App window(messages);
        window.startUp(dir.path(), brisa::App::Host::Headless);
        for (const QVariant& b : blocks.toVariantList())
            window.form.lstInspec.addItem(b.toString());
        window.form.cmdAPrg.press();
        window.files.CollectSettings();
        brisa::IniFile expected;
        window.files.writeRecord(expected);
        QFile saved(nod);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), expected.toBytes());
        EXPECT_EQ(expected.value("Net", "0MBit"), QStringLiteral("True"));
        EXPECT_EQ(expected.value("Net", "5Igual"), QStringLiteral("True"));
    }

    // An inspected node answers nothing but the switch; the failure says so.
    const CliRun inspected = brisaCli({"query", "--port", sim.link()});
    EXPECT_EQ(inspected.exitCode, 1);
    EXPECT_TRUE(
        inspected.err.contains("si el nodo está en modo inspección, vuélvalo a modo normal"))
        << inspected.err.toStdString();
    const CliRun normal = brisaCli({"mode", "normal", "--port", sim.link()});
    EXPECT_EQ(normal.exitCode, 0) << normal.err.toStdString();
    EXPECT_EQ(normal.out, QStringLiteral("Nodo en modo normal\n"));
    EXPECT_EQ(brisaCli({"query", "--port", sim.link()}).exitCode, 0);
}

// A node in normal mode answers the read that switching inspection on sends: its reply, bytes
// back to back, is no list of blocks. The capture says so and gives nothing: no file, no list.
TEST_F(ProgramCli, InspectingANodeInNormalModeIsRefusedWithNothingWritten) {
    QTemporaryDir dir;
    ASSERT_TRUE(startSim());
    ASSERT_EQ(brisaCli({"program", data("serial.nod"), "--port", sim.link()}).exitCode, 0);
    const QString nod = dir.filePath("capturado.nod");
    const CliRun r = brisaCli({"inspect", "--port", sim.link(), "--seconds", "1", "--nod", nod});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(
        r.err.contains("Inspección: el nodo no parece estar en modo inspección (llegaron 20 "
                       "bytes que no son pedidos de bloques de un nodo en inspección)."))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_FALSE(QFile::exists(nod));
}

// A node that stalls past the watchdog and resumes once the next run has sent its first frame
// (the simulator holds the reply until then): its late reply lands in that run. The run that
// waited for it fails naming the block; the next one drops the late reply as what it is and
// programs the node, and so does the one after it, back to back.
TEST_F(ProgramCli, ALateReplyOfAStalledNodeIsNotTheNextRunsAnswer) {
    ASSERT_TRUE(startSim({"--stall-once", "5"}));  // the fifth request: block 004
    const QStringList run{"program", data("serial.nod"), "--sw", "2.00", "--port", sim.link()};
    const CliRun stalled = brisaCli(run);
    EXPECT_EQ(stalled.exitCode, 1);
    EXPECT_TRUE(stalled.err.contains("Error BL 004: el nodo no respondió a tiempo"))
        << stalled.err.toStdString();

    const QString trace = sim.pathInFolder("traza.txt");
    const CliRun next = brisaCli(run + QStringList{"--trace", trace});
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
    EXPECT_EQ(next.out, QStringLiteral("Programado!\n"));
    QFile lines(trace);
    ASSERT_TRUE(lines.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(lines.readAll());
    EXPECT_TRUE(
        text.contains(QRegularExpression("nodo → PC  01 0A 04 [0-9A-F ]+ ajena +respuesta a "
                                         "escritura bloque 4, descartada: no es la "
                                         "de escritura bloque 5")))
        << text.toStdString();

    const CliRun after = brisaCli(run);
    EXPECT_EQ(after.exitCode, 0) << after.err.toStdString();
    EXPECT_EQ(writesLogged(), 5 + 14 + 14);
}

// --- reading the node back, and programming with verification ---

class ReadBackCli : public ProgramCli {
  protected:
    QTemporaryDir dir;
};

TEST_F(ReadBackCli, ReadsWhatWasProgrammedAsTextJsonAndFiles) {
    ASSERT_TRUE(startSim());
    ASSERT_EQ(brisaCli({"program", data("serial.nod"), "--port", sim.link()}).exitCode, 0);

    const CliRun text = brisaCli({"readback", "--port", sim.link()});
    EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_EQ(text.out,
              QStringLiteral("Bloques usados: 8\nPrioridad 1: 5\nPrioridad 2: \nId 485: 5\n"
                             "Baudios 485: 19200\nId 232: 2\nBaudios 232: 4800\n"
                             "Puerto PLC: A\nDirección IP: 192.168.001.010\n"
                             "Máscara de red: 255.255.255.000\nPuerto Tcp/Ip: 502\n"
                             "5 10 11 5 12 20 5 21\n"));

    const QString nd = dir.filePath("nodo.nd"), nod = dir.filePath("nodo.nod");
    const CliRun json =
        brisaCli({"readback", "--port", sim.link(), "--json", "--save", nd, "--nod", nod});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(o.keys(),
              QStringList({"bloques", "lbBaud232", "lbBaud485", "lbBlUsed", "lbId232", "lbId485",
                           "lbIpMsk0", "lbIpMsk1", "lbPort232", "lbPri0", "lbPri1", "lbTcpPort"}));
    EXPECT_EQ(o.value("lbIpMsk0").toString(), "192.168.001.010");
    EXPECT_EQ(o.value("lbPri1").toString(), "");
    EXPECT_EQ(o.value("bloques").toArray().size(), 8);
    EXPECT_EQ(o.value("bloques").toArray().at(1).toString(), "10");

    QFile file(nd);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.size(), 301);
    EXPECT_EQ(quint8(bytes[229]), 8);
    EXPECT_EQ(quint8(bytes[1]), 10);

    // The program file compiles to the scan list the node holds.
    const CliRun again = brisaCli({"compile", nod});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.startsWith("005 010 011 005 012 020 005 021\n"))
        << again.out.toStdString();
}

// A node holding high blocks: the program file taken back keeps them, as the version it names
// has high memory.
TEST_F(ReadBackCli, HighBlocksOfTheNodeAreKeptInTheProgramFile) {
    ASSERT_TRUE(startSim({"--model", "1", "--sw", "1.50"}));
    QFile in(data("serial.nod"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray text = in.readAll();
    text.replace("BlockUsed=010,011,012,020,021,", "BlockUsed=010,011,012,020,021,200,255,");
    const QString high = dir.filePath("alta.nod"), nod = dir.filePath("nodo.nod");
    QFile out(high);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(text) == text.size());
    out.close();
    const CliRun programmed = brisaCli({"program", high, "--port", sim.link()});
    ASSERT_EQ(programmed.exitCode, 0) << programmed.err.toStdString();

    const CliRun back = brisaCli({"readback", "--port", sim.link(), "--nod", nod});
    ASSERT_EQ(back.exitCode, 0) << back.err.toStdString();
    const CliRun again = brisaCli({"compile", nod});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.startsWith("005 010 011 005 012 020 005 021 200 005 255\n"))
        << again.out.toStdString();
    // It names the node the node said it is.
    const auto saved = brisa::IniFile::load(nod);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->value("Sets", "TipoNodo"), QStringLiteral("1"));
    EXPECT_EQ(saved->value("Sets", "VerNodo"), QStringLiteral("1.50"));
}

// "readback --nod" writes the file the window's "Salvar" writes after "Descompilar" of the
// same read-back, started as every host starts: the node type and version the node reported
// (the simulator says EtModbus, software 1.15), over the defaults of a fresh start.
TEST_F(ReadBackCli, TheProgramFileIsTheOneTheWindowSavesAfterDescompilar) {
    ASSERT_TRUE(startSim());
    ASSERT_EQ(brisaCli({"program", data("ethernet.nod"), "--port", sim.link()}).exitCode, 0);
    const QString nod = dir.filePath("cli.nod");
    const CliRun back = brisaCli({"readback", "--port", sim.link(), "--nod", nod});
    ASSERT_EQ(back.exitCode, 0) << back.err.toStdString();

    QTemporaryDir folder;  // a new settings folder: the window starts from the defaults
    StderrMessages messages;
    brisa::App window(messages);
    window.startUp(folder.path());
    simtest::pointAppAt(window, sim);
    ASSERT_TRUE(window.form.opNodo232x485.value());
    window.form.nmRecupProg.choose();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !window.exchange.running(); },
                                       testsupport::scaledMs(10000)));
    ASSERT_TRUE(window.readBack.hasImage());
    window.dwPrg.cmdDescompilar.press();
    const QString saved = dir.filePath("ventana.nod");
    ASSERT_TRUE(window.files.saveProgramFile(saved));

    QFile a(nod), b(saved);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray bytes = a.readAll();
    EXPECT_EQ(bytes, b.readAll());
    const brisa::IniFile file = brisa::IniFile::fromBytes(bytes);
    EXPECT_EQ(file.value("Sets", "TipoNodo"), QStringLiteral("4"));
    EXPECT_EQ(file.value("Sets", "VerNodo"), QStringLiteral("1.15"));
    EXPECT_EQ(file.value("Net", "TcpPort"), QStringLiteral("50000"));
    EXPECT_EQ(file.value("Net", "3MBit"), QStringLiteral("True"));
    // Programmed back, that file sends the Ethernet image.
    const CliRun image = brisaCli({"image", nod});
    EXPECT_EQ(image.out.split('\n', Qt::SkipEmptyParts).size(), 138) << image.err.toStdString();
}

// The Ethernet node's memory is read as every node's: "--verify" compares what it holds and
// names what it cannot hold; a cell that flips a bit is found.
TEST_F(ReadBackCli, TheEthernetNodeIsVerifiedToo) {
    for (const bool faulty : {false, true}) {
        SCOPED_TRACE(faulty ? "a faulty cell" : "a good node");
        sim.stop();
        ASSERT_TRUE(startSim(faulty ? QStringList{"--flip", "233"} : QStringList{}));
        const CliRun r =
            brisaCli({"program", data("ethernet.nod"), "--port", sim.link(), "--verify"});
        EXPECT_TRUE(r.err.contains("No comparado: bloques 030 a 161 (132 bloques"))
            << r.err.toStdString();
        if (!faulty) {
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            EXPECT_EQ(r.out, QStringLiteral("Programado!\nVerificado\n"));
            continue;
        }
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains("No verificado: 1 byte difiere\n233: esperado 00, leído FF"))
            << r.err.toStdString();
    }
}

TEST_F(ReadBackCli, AFileThatCannotBeWrittenIsAFailure) {
    ASSERT_TRUE(startSim());
    const QString nd = dir.filePath("no-existe/nodo.nd");
    const CliRun r = brisaCli({"readback", "--port", sim.link(), "--save", nd});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("No se pudo guardar el archivo \"" + nd + "\""))
        << r.err.toStdString();
}

TEST_F(ReadBackCli, ALinkFailureEndsWithExitOneAndTheWindowsText) {
    ASSERT_TRUE(startSim({"--drop", "6"}));  // block 0, then 100 to 103 answered
    const CliRun r = brisaCli({"readback", "--port", sim.link(), "--save", dir.filePath("n.nd")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Error BL 104: el nodo no respondió a tiempo"))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("n.nd")));
}

// The driver's refusal reaches the user as it is: what to do about a port another program holds.
TEST(BrisaCli, APortHeldByAnotherProgramIsSaidSoOnStderr) {
    testsupport::Pty pty;
    ASSERT_TRUE(pty.ok());
    ztklink::QtSerialPort holder;
    ztklink::PortMap map;
    map.set(1, pty.slavePath());
    holder.setPortMap(map);
    ASSERT_TRUE(holder.setCommPort(1).ok());
    ASSERT_TRUE(holder.setPortOpen(true).ok());
    const CliRun r = brisaCli({"query", "--port", pty.slavePath()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("está en uso por otro programa")) << r.err.toStdString();
}

// A node behind ser2net: programmed, read back and verified through each kind of address,
// every frame as the node took it in; a server stopped in the middle of a run is named with
// the block, and the next run goes through.
// ser2net holds the device a moment after a client leaves and
// turns the next client away, saying so ("Port's device already in use") or closing at once
// before the line is set: such a run is tried again.
bool turnedAway(const QString& err) {
    return err.contains(QStringLiteral("already in use")) ||
           err.contains(QStringLiteral("cerró la conexión antes de configurar la línea"));
}

class ProgramOnSer2net : public ProgramCli {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.makeCertificates()) << server.error().toStdString();
        ASSERT_TRUE(startSim({"--pace", "--baud", "9600"}));
        ASSERT_TRUE(server.start(sim.link(), QStringLiteral("9600n81")))
            << server.error().toStdString();
    }
    simtest::Ser2net server;
};

TEST_F(ProgramOnSer2net, ProgramsAndVerifiesThroughEveryKindOfAddress) {
    using A = simtest::Ser2net::Accepter;
    int runs = 0, perRun = 0;
    for (A a : {A::Raw, A::Rfc2217, A::Rfc2217Tls}) {
        SCOPED_TRACE(server.address(a).toStdString());
        // ser2net frees the device a moment after the last client left: a run may find it
        // still held and say so; the next one goes through.
        CliRun r;
        for (int attempt = 0; attempt < 5; ++attempt) {
            r = brisaCli({"program", data("serial.nod"), "--port", server.address(a), "--verify"});
            if (!turnedAway(r.err)) break;
        }
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, QStringLiteral("Programado!\nVerificado\n"));
        // Each run writes the same blocks once: nothing lost, nothing twice.
        if (++runs == 1) perRun = writesLogged();
        EXPECT_GT(perRun, 0);
        EXPECT_EQ(writesLogged(), runs * perRun);
    }
}

TEST_F(ProgramOnSer2net, AServerStoppedMidRunIsNamedWithTheBlockAndTheNextRunWorks) {
    const QString address = server.address(simtest::Ser2net::Accepter::Rfc2217);
    QProcess cli;
    cli.start(cliProgram(), {"program", data("serial.nod"), "--port", address});
    // Stopped once the node took its second write.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return writesLogged() >= 2 || cli.state() == QProcess::NotRunning; },
        testsupport::scaledMs(20000), 5));
    ASSERT_TRUE(server.stop());
    ASSERT_TRUE(testsupport::waitUntil([&] { return cli.state() == QProcess::NotRunning; },
                                       testsupport::scaledMs(20000)));
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    EXPECT_EQ(cli.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Error BL "))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("se perdió la conexión con el servidor 127.0.0.1:%1")
                                 .arg(server.port(simtest::Ser2net::Accepter::Rfc2217))))
        << err.toStdString();
    EXPECT_TRUE(err.contains(address)) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("..\n"))) << err.toStdString();
    // What the next run does, not what a window's next request would.
    EXPECT_TRUE(err.contains(QStringLiteral("La próxima orden vuelve a conectar con él.")))
        << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("próximo pedido"))) << err.toStdString();

    // The node answered the interrupted write while no server had the line; a pseudo-terminal
    // keeps that answer (a real line loses it) and, now and then, the restarted server hands
    // it over after the purge the next run asks for. That run is told the truth, an
    // unexpected reply naming the interrupted block, and the one after it goes through.
    const QRegularExpressionMatch interrupted =
        QRegularExpression(QStringLiteral("Error BL (\\d+)")).match(err);
    ASSERT_TRUE(interrupted.hasMatch()) << err.toStdString();
    const QString leftover = QStringLiteral("respuesta inesperada del nodo (comando 10, bloque %1)")
                                 .arg(interrupted.captured(1).toInt());

    ASSERT_TRUE(server.restart()) << server.error().toStdString();
    CliRun again;
    bool leftoverMet = false;
    for (int attempt = 0; attempt < 5; ++attempt) {
        again = brisaCli({"program", data("serial.nod"), "--port", address});
        if (!leftoverMet && again.err.contains(leftover)) {
            leftoverMet = true;
            continue;
        }
        if (!turnedAway(again.err)) break;
    }
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
}

struct VerifyCase {
    const char* name;
    QStringList simArgs;
    int exitCode;
    QString out;
    QString err;  // contained in stderr
};

class ProgramVerify : public ProgramCli, public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(ProgramVerify, ReadsTheNodeBackAndComparesWhatWasSent) {
    const VerifyCase c = GetParam();
    ASSERT_TRUE(startSim(c.simArgs));
    const CliRun r = brisaCli({"program", data("serial.nod"), "--port", sim.link(), "--verify"});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    EXPECT_EQ(r.out, c.out);
    EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, ProgramVerify,
    ::testing::Values(
        VerifyCase{"Sound", {}, 0, "Programado!\nVerificado\n", ""},
        // Entry count 8 and the RS-485 id 5 come back inverted.
        VerifyCase{"FaultyCells",
                   {"--flip", "229", "--flip", "220"},
                   1,
                   "Programado!\n",
                   "No verificado: 2 bytes difieren\n220: esperado 05, leído FA\n229: esperado 08, "
                   "leído F7"}),
    [](const auto& info) { return std::string(info.param.name); });

struct UsageCase {
    const char* name;
    QStringList args;
    int exitCode;
    QString message;
};

class BadUsage : public ::testing::TestWithParam<UsageCase> {};

// A usage error is one Spanish line and where the usage is, never the whole usage text or
// Qt's English; a failure is its one line. A device given directly is named as given.
TEST_P(BadUsage, IsRefusedWithAClearMessageAndNothingWritten) {
    QTemporaryDir dir;
    const QString copy = dir.filePath("serial.nod");
    ASSERT_TRUE(QFile::copy(data("serial.nod"), copy));
    const QString settings = QFileInfo(cliProgram()).dir().filePath("Brisa.ini");
    QStringList args = GetParam().args;
    args.replaceInStrings("FILE", copy);
    args.replaceInStrings("MISSING", dir.filePath("no-existe.nod"));
    args.replaceInStrings("FOLDER", dir.path());
    QString message = GetParam().message;
    message.replace("FOLDER", dir.path());

    const CliRun r = brisaCli(args);
    EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.err.toStdString();
    const QStringList lines = r.err.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().startsWith("brisa-cli: ")) << r.err.toStdString();
    EXPECT_TRUE(lines.first().contains(message)) << r.err.toStdString();
    if (GetParam().exitCode == 2)
        EXPECT_EQ(lines.mid(1),
                  QStringList{"Pruebe \"brisa-cli --help\" para ver las órdenes y sus opciones."})
            << r.err.toStdString();
    else
        EXPECT_EQ(lines.size(), 1) << r.err.toStdString();
    for (const char* english : {"Unknown", "Missing", "Unexpected", "option", "Usage"})
        EXPECT_FALSE(r.err.contains(QLatin1String(english))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("(dispositivo ")) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"serial.nod"});
    EXPECT_FALSE(QFile::exists(settings));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadUsage,
    ::testing::Values(
        UsageCase{"NoArguments",
                  {},
                  2,
                  "Falta la orden: compile, image, program, audit, readback, query, fleet, mode, "
                  "inspect, ports, diagnostico."},
        UsageCase{"UnknownSubcommand", {"burn", "FILE"}, 2, "Orden desconocida: \"burn\"."},
        UsageCase{"UnknownOption", {"image", "FILE", "--fast"}, 2, "Opción desconocida: --fast."},
        UsageCase{
            "UnknownShortOptions", {"image", "FILE", "-qz"}, 2, "Opciones desconocidas: -q, -z."},
        UsageCase{"OptionOfAnotherSubcommand",
                  {"compile", "FILE", "--node", "eth"},
                  2,
                  "La orden compile no admite --node."},
        UsageCase{
            "OptionWithoutItsValue", {"program", "FILE", "--port"}, 2, "Falta el valor de --port."},
        UsageCase{"ValueForASwitch", {"compile", "FILE", "--json=sí"}, 2, "--json no lleva valor."},
        UsageCase{"NoFile", {"image"}, 2, "Falta el archivo"},
        UsageCase{"TwoFiles", {"image", "FILE", "FILE"}, 2, "Sobran argumentos"},
        UsageCase{"MissingFile", {"compile", "MISSING"}, 1, "No existe el archivo"},
        UsageCase{"FolderForFile", {"image", "FOLDER"}, 1, "No se puede leer el archivo"},
        UsageCase{"BadNode", {"image", "FILE", "--node", "485"}, 2, "Tipo de nodo no válido"},
        UsageCase{
            "BadSoftwareVersion", {"image", "FILE", "--sw", "3.00"}, 2, "Versión de software"},
        UsageCase{"HighMemoryOnEthernet",
                  {"image", "FILE", "--node", "eth", "--memh"},
                  2,
                  "memoria alta"},
        UsageCase{"BadTcpPort", {"image", "FILE", "--tcp-port", "70000"}, 2, "Puerto TCP"},
        UsageCase{"NegativeTcpPort", {"image", "FILE", "--tcp-port", "-1"}, 2, "Puerto TCP"},
        UsageCase{"NoPort", {"program", "FILE"}, 2, "Falta --port"},
        UsageCase{"ArgumentToPorts", {"ports", "FILE"}, 2, "Sobran argumentos"},
        UsageCase{"LinkOptionToDiagnosis",
                  {"diagnostico", "--baud", "9600"},
                  2,
                  "La orden diagnostico no admite --baud."},
        UsageCase{"BadPortToDiagnosis", {"diagnostico", "--port", "COM99"}, 2, "Puerto no válido"},
        UsageCase{"BadPort", {"program", "FILE", "--port", "COM99"}, 2, "Puerto no válido"},
        UsageCase{"PortTheDriverDoesNotTake",
                  {"program", "FILE", "--port", "12"},
                  2,
                  "El puerto COM12 no se puede usar: el enlace solo acepta COM1 a COM8."},
        UsageCase{"BadBaud",
                  {"program", "FILE", "--port", "/dev/null", "--baud", "300"},
                  2,
                  "Velocidad no válida"},
        UsageCase{"BadPlcPort",
                  {"program", "FILE", "--port", "/dev/null", "--plc-port", "C"},
                  2,
                  "Puerto del PLC"},
        UsageCase{"PortThatDoesNotExist",
                  {"program", "FILE", "--node", "232", "--port", "FOLDER/ttyNADA"},
                  1,
                  "No se puede abrir FOLDER/ttyNADA: no existe."},
        UsageCase{"ReadBackWithoutPort", {"readback"}, 2, "Falta --port"},
        UsageCase{"FleetWithoutPlan", {"fleet"}, 2, "Falta el plan (.csv)."},
        UsageCase{"FleetWithNoJobs",
                  {"fleet", "FILE", "--jobs", "0"},
                  2,
                  "--jobs no válido: \"0\" (de 1 a 64)."},
        UsageCase{"FleetReportOfAnotherKind",
                  {"fleet", "FILE", "--report", "x.txt"},
                  2,
                  "El informe debe terminar en .json o .csv: \"x.txt\"."},
        UsageCase{"FleetReportInAFolderThatIsNot",
                  {"fleet", "FILE", "--report", "FOLDER/no/r.csv"},
                  2,
                  "No se puede escribir el informe en \"FOLDER/no/r.csv\": la carpeta no existe."},
        UsageCase{"FleetWithAPort",
                  {"fleet", "FILE", "--port", "/dev/null"},
                  2,
                  "La orden fleet no admite --port."},
        UsageCase{"QueryWithoutPort", {"query"}, 2, "Falta --port"},
        UsageCase{"ModeWithoutMode", {"mode", "--port", "/dev/null"}, 2, "Falta el modo"},
        UsageCase{"UnknownMode", {"mode", "sleep", "--port", "/dev/null"}, 2, "Modo no válido"},
        UsageCase{
            "InspectWithoutSeconds", {"inspect", "--port", "/dev/null"}, 2, "Falta --seconds"},
        UsageCase{"InspectForNoTime",
                  {"inspect", "--port", "/dev/null", "--seconds", "0"},
                  2,
                  "Segundos no válidos"},
        UsageCase{"ReadBackTakesNoFile",
                  {"readback", "FILE", "--port", "/dev/null"},
                  2,
                  "Sobran argumentos"},
        UsageCase{
            "ReadBackSaveWithoutName", {"readback", "--port", "/dev/null", "--save="}, 2, "--save"},
        UsageCase{"ReadBackFromAPortThatDoesNotExist",
                  {"readback", "--port", "FOLDER/ttyNADA"},
                  1,
                  "No se puede abrir FOLDER/ttyNADA: no existe."}),
    [](const auto& info) { return std::string(info.param.name); });

// Asked for, the usage goes to stdout; after a subcommand, that subcommand's usage only.
TEST(BrisaCli, HelpIsTheUsageOnStdout) {
    const struct {
        QStringList args;
        const char* start;
        const char* absent;  // in that subcommand's help: another's usage
    } cases[] = {
        {{"--help"}, "Uso:\n  brisa-cli compile", nullptr},
        {{"-h"}, "Uso:\n  brisa-cli compile", nullptr},
        {{"program", "--port", "1", "--help"},
         "Uso:\n  brisa-cli program ARCHIVO.nod --port",
         "brisa-cli compile"},
    };
    for (const auto& c : cases) {
        const CliRun r = brisaCli(c.args);
        EXPECT_EQ(r.exitCode, 0) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.out.startsWith(c.start)) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("(de 1 a 8)")) << r.out.toStdString();
        if (c.absent) {
            EXPECT_FALSE(r.out.contains(c.absent)) << r.out.toStdString();
        }
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
    // Each subcommand's help names its own options only.
    const CliRun fleet = brisaCli({"fleet", "--help"});
    EXPECT_EQ(fleet.exitCode, 0);
    EXPECT_TRUE(fleet.out.contains("  --jobs N ")) << fleet.out.toStdString();
    EXPECT_FALSE(fleet.out.contains("--port")) << fleet.out.toStdString();
}

}  // namespace
