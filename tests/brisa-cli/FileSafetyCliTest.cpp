// What brisa-cli writes (--nod, --save, --trace, --report): the whole file or the old one byte
// for byte, only over a file of its own kind, through no link of another user's, private where
// a password may be, the cause named; and text from a plan reaches no terminal or spreadsheet
// as orders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <memory>

#include "FileTargets.h"
#include "PrivateProgram.h"
#include "QtPrinters.h"
#include "SimProcess.h"
#include "TestTime.h"
#include "Wait.h"

namespace {

using testsupport::FileTargets;
using testsupport::TargetKind;

const QString kData = QStringLiteral(TEST_DATA_DIR);

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

QProcess* startCli(const QStringList& args, QObject* owner) {
    auto* p = new QProcess(owner);
    p->start(testsupport::privateCopy(QStringLiteral(BRISA_CLI_PATH)), args);
    return p;
}

CliRun finish(QProcess& p, int timeoutMs = testsupport::scaledMs(30000)) {
    testsupport::waitUntil([&] { return p.state() == QProcess::NotRunning; }, timeoutMs);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(3000);
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

CliRun brisaCli(const QStringList& args) {
    QObject owner;
    return finish(*startCli(args, &owner));
}

QByteArray dataFile(const char* name) {
    return FileTargets::bytesOf(kData + u'/' + QLatin1String(name));
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QStringList namesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

unsigned modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// One writer of brisa-cli: a file of its kind, and the command that writes `target` reading
// what it writes from the simulated node on `link`.
struct Writer {
    const char* name;
    QByteArray own;
    QString suffix;   // what its names must end in
    bool secret;      // may hold a password
    int refusedExit;  // the exit status of a refusal before the run
    std::function<QStringList(const QString& target, const QString& link, const QString& folder)>
        args;
};

const QByteArray kTraceLine =
    "       0 ms  PC → nodo  01 0B 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 0A  OK"
    "              lectura bloque 0\n";

QString writePlan(const QString& folder, const QString& link, const QByteArray& name = "nodo") {
    const QString plan = folder + QStringLiteral("/plan.csv");
    writeFile(plan, "name,port,file,action\r\n\"" + name + "\"," + link.toUtf8() + ",,query\r\n");
    return plan;
}

const Writer kWriters[] = {
    {"Nod",
     dataFile("serial.nod"),
     {},
     true,
     1,
     [](const QString& t, const QString& link, const QString&) {
         return QStringList{"readback", "--port", link, "--nod", t};
     }},
    {"Save",
     QByteArray(301, '\0'),
     {},
     false,
     1,
     [](const QString& t, const QString& link, const QString&) {
         return QStringList{"readback", "--port", link, "--save", t};
     }},
    {"Trace",
     kTraceLine,
     {},
     true,
     1,
     [](const QString& t, const QString& link, const QString&) {
         return QStringList{"query", "--port", link, "--trace", t};
     }},
    {"Report", "[]\n", QStringLiteral(".json"), false, 2,
     [](const QString& t, const QString& link, const QString& folder) {
         return QStringList{"fleet", writePlan(folder, link), "--report", t};
     }},
};

class Simulated : public ::testing::Test {
  protected:
    bool startSim(const QStringList& args = {}) {
        return sim.start(args + QStringList{"--log", sim.pathInFolder("log")});
    }
    int framesLogged() {
        return int(simtest::SimProcess::loggedFrames(sim.pathInFolder("log")).size());
    }
    simtest::SimProcess sim;
    QTemporaryDir dir;
};

struct TargetCase {
    const Writer* writer;
    TargetKind kind;
};

const char* reasonOf(TargetKind kind) {
    switch (kind) {
        case TargetKind::Plan:
        case TargetKind::Text:
        case TargetKind::JunkProgram:
            return "no se sobrescribe";
        case TargetKind::Folder:
            return "es una carpeta";
        case TargetKind::ReadOnlyFolder:
            return "carpeta de solo lectura";
        case TargetKind::ForeignLink:
            return "enlace simbólico de otro usuario";
        case TargetKind::OwnLink:
            return "";
    }
    return "";
}

class WriterTargets : public Simulated, public ::testing::WithParamInterface<TargetCase> {};

// Each writer over each kind of target: written through a link of the user's own, refused
// otherwise with the file and the cause named, the target as it was, and the refusal made
// before a frame goes to the node.
TEST_P(WriterTargets, AreWrittenOrRefusedBeforeTheNodeIsTouched) {
    const Writer& w = *GetParam().writer;
    const TargetKind kind = GetParam().kind;
    FileTargets targets(w.own, w.suffix);
    const testsupport::MadeTarget t = targets.make(kind);
    if (!t.skipReason.isEmpty()) GTEST_SKIP() << t.skipReason.toStdString();
    ASSERT_TRUE(startSim());

    const CliRun r = brisaCli(w.args(t.path, sim.link(), dir.path()));
    if (kind == TargetKind::OwnLink) {
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(QFileInfo(t.path).isSymLink());
        EXPECT_NE(FileTargets::bytesOf(t.resolved), t.before);
        return;
    }
    EXPECT_EQ(r.exitCode, w.refusedExit) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(reasonOf(kind)))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(kind == TargetKind::ForeignLink ? t.path : t.resolved))
        << r.err.toStdString();
    EXPECT_EQ(FileTargets::bytesOf(t.resolved), t.before);
    EXPECT_EQ(framesLogged(), 0);
}

std::vector<TargetCase> allTargets() {
    std::vector<TargetCase> cases;
    for (const Writer& w : kWriters)
        for (TargetKind k :
             {TargetKind::Plan, TargetKind::Text, TargetKind::JunkProgram, TargetKind::Folder,
              TargetKind::ReadOnlyFolder, TargetKind::ForeignLink, TargetKind::OwnLink})
            cases.push_back({&w, k});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, WriterTargets, ::testing::ValuesIn(allTargets()),
                         [](const auto& info) {
                             return std::string(info.param.writer->name) +
                                    testsupport::targetKindName(info.param.kind);
                         });

// A full disk: the command ends with a failure naming the file and "disco lleno", and the old
// file is there byte for byte, with nothing left beside it. A trace stops at its first line
// that cannot be written, says so at once, and the command still fails.
TEST_F(Simulated, AFullDiskFailsEveryWriterAndKeepsTheOldFile) {
    testsupport::SmallDisk disk(256);
    if (!disk.mounted()) GTEST_SKIP() << disk.skipReason().toStdString();
    ASSERT_TRUE(startSim());
    for (const Writer& w : kWriters) {
        const QString path = disk.filePath(QString::fromLatin1(w.name) + w.suffix);
        ASSERT_TRUE(writeFile(path, w.own));
        ASSERT_TRUE(disk.fill());
        const QStringList before = namesIn(disk.path());
        const CliRun r = brisaCli(w.args(path, sim.link(), dir.path()));
        EXPECT_EQ(r.exitCode, 1) << w.name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("\"" + path + "\": disco lleno"))
            << w.name << ": " << r.err.toStdString();
        EXPECT_EQ(FileTargets::bytesOf(path), w.own) << w.name;
        EXPECT_EQ(namesIn(disk.path()), before) << w.name;
        QFile::remove(disk.filePath(QStringLiteral(".relleno")));
    }
}

// Files that may hold a password are made readable by their owner only, whatever the umask;
// the others as the umask says. Written again, a file keeps the mode its owner gave it.
TEST_F(Simulated, NewFilesArePrivateWhereTheyMustBeAndKeepTheirModeWhenWrittenAgain) {
    ASSERT_TRUE(startSim());
    const mode_t umaskBefore = ::umask(022);
    for (const Writer& w : kWriters) {
        const QString path =
            dir.filePath(QStringLiteral("nuevo-") + QLatin1String(w.name) + w.suffix);
        const CliRun first = brisaCli(w.args(path, sim.link(), dir.path()));
        EXPECT_EQ(first.exitCode, 0) << w.name << ": " << first.err.toStdString();
        EXPECT_EQ(modeOf(path), w.secret ? 0600u : 0644u) << w.name;
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        const CliRun again = brisaCli(w.args(path, sim.link(), dir.path()));
        EXPECT_EQ(again.exitCode, 0) << w.name << ": " << again.err.toStdString();
        EXPECT_EQ(modeOf(path), 0640u) << w.name;
    }
    ::umask(umaskBefore);
}

// The data bytes a trace shows of the frames sent to the node, in order ("*" for a hidden
// byte): a text that spans blocks reads whole. The node's echoes are checked apart.
QByteArray dataInTrace(const QByteArray& trace,
                       const QString& direction = QStringLiteral("PC → nodo")) {
    QByteArray bytes;
    for (const QString& line : QString::fromUtf8(trace).split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.contains(direction)) continue;
        const QStringList hex = line.mid(24, 59).split(u' ', Qt::SkipEmptyParts);
        for (qsizetype i = 3; i < hex.size() && i < 19; ++i)
            bytes += hex[i] == QStringLiteral("**") ? QByteArray("*")
                                                    : QByteArray::fromHex(hex[i].toLatin1());
    }
    return bytes;
}

// Programming an Ethernet node whose passwords are known: its trace holds neither, as text or
// as the bytes of the frames that carry them (the account's spans two frames), unless asked.
TEST_F(Simulated, ATraceHoldsNoPasswordUnlessAsked) {
    ASSERT_TRUE(startSim());
    // The account's at its field's whole length (15): 9 bytes in block 158, 6 in block 159.
    const QByteArray nodePassword = "Zq7w", accountPassword = "claveSecreta-24";
    QByteArray program = dataFile("ethernet.nod");
    program.replace("Pass=clave\r\n", "Pass=" + accountPassword + "\r\n")
        .replace("NodoPASS=AB12\r\n", "NodoPASS=" + nodePassword + "\r\n");
    ASSERT_TRUE(program.contains(accountPassword) && program.contains(nodePassword));
    const QString file = dir.filePath("eth.nod");
    ASSERT_TRUE(writeFile(file, program));
    for (const bool asked : {false, true}) {
        const QString trace = dir.filePath(asked ? "con.txt" : "sin.txt");
        QStringList args{"program", file,     "--node",   "eth",     "--sw",
                         "1.15",    "--port", sim.link(), "--trace", trace};
        if (asked) args << "--trace-secrets";
        const CliRun r = brisaCli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QByteArray text = FileTargets::bytesOf(trace);
        const QByteArray data = dataInTrace(text),
                         echoed = dataInTrace(text, QStringLiteral("nodo → PC"));
        ASSERT_EQ(data.size(), 138 * 16);
        for (const QByteArray& secret :
             {nodePassword, accountPassword, accountPassword.left(9), accountPassword.mid(9)}) {
            EXPECT_EQ(data.contains(secret), asked) << secret.toStdString();
            EXPECT_EQ(echoed.contains(secret), asked) << secret.toStdString();
            EXPECT_FALSE(text.contains(secret)) << secret.toStdString();
            EXPECT_FALSE(r.out.toUtf8().contains(secret) || r.err.toUtf8().contains(secret));
        }
    }
}

// Interrupted (Ctrl+C) while the node answers slowly, a traced command ends at the frame on its
// way and keeps its trace: the file then holds every frame that went over the line.
TEST_F(Simulated, AnInterruptedCommandKeepsItsTrace) {
    ASSERT_TRUE(startSim({"--delay", "300"}));
    const QString trace = dir.filePath("interrumpida.txt");
    QObject owner;
    QProcess* cli = startCli({"readback", "--port", sim.link(), "--trace", trace}, &owner);
    // The simulator's log is another process's file: looked at every 20 ms.
    ASSERT_TRUE(testsupport::waitUntil([&] { return framesLogged() >= 2; },
                                       testsupport::scaledMs(10000), 20));
    ::kill(pid_t(cli->processId()), SIGINT);
    const CliRun r = finish(*cli);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Detenido por el usuario")) << r.err.toStdString();
    QStringList logged;  // as the monitor writes the bytes
    for (const QString& frame : simtest::SimProcess::loggedFrames(sim.pathInFolder("log")))
        logged << frame.mid(2);
    const QStringList lines =
        QString::fromUtf8(FileTargets::bytesOf(trace)).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    ASSERT_LT(lines.size(), 32);  // it did stop early
    QStringList traced;
    for (const QString& line : lines) traced << line.mid(24, 59).trimmed();
    EXPECT_EQ(traced, logged);
}

// Two commands tracing into one file at once: the file is one whole trace in the end (the last
// to finish wins), never lines of both or a line cut.
TEST_F(Simulated, TwoCommandsTracingIntoOneFileLeaveOneWholeTrace) {
    simtest::SimProcess other;
    ASSERT_TRUE(startSim());
    ASSERT_TRUE(other.start());
    const QString trace = dir.filePath("comun.txt");
    QObject owner;
    QProcess* a = startCli({"program", kData + "/ethernet.nod", "--node", "eth", "--sw", "1.15",
                            "--port", sim.link(), "--trace", trace},
                           &owner);
    QProcess* b = startCli({"program", kData + "/ethernet.nod", "--node", "eth", "--sw", "1.15",
                            "--port", other.link(), "--trace", trace},
                           &owner);
    const CliRun ra = finish(*a), rb = finish(*b);
    ASSERT_EQ(ra.exitCode, 0) << ra.err.toStdString();
    ASSERT_EQ(rb.exitCode, 0) << rb.err.toStdString();
    static const QRegularExpression whole(
        QStringLiteral("^ *\\d+ ms  (PC → nodo|nodo → PC)  ([0-9A-F*]{2} ){19}[0-9A-F*]{2}  OK "
                       "+(respuesta a )?escritura bloque \\d+$"));
    const QStringList lines =
        QString::fromUtf8(FileTargets::bytesOf(trace)).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 2 * 138);
    qint64 last = 0;
    for (const QString& line : lines) {
        EXPECT_TRUE(whole.match(line).hasMatch()) << line.toStdString();
        const qint64 ms = line.section(u' ', 0, 0, QString::SectionSkipEmpty).toLongLong();
        EXPECT_GE(ms, last) << line.toStdString();
        last = ms;
    }
}

// A plan's names reach the terminal and the report without control characters (a terminal
// takes escape sequences as orders), and a cell that starts like a formula is kept from being
// one in a spreadsheet.
TEST_F(Simulated, PlanTextReachesTheTerminalAndTheReportHarmless) {
    ASSERT_TRUE(startSim());
    // As the CSV cell holds it: the quotes doubled.
    const QByteArray name = "=HYPERLINK(\"\"http://x\"\")\x1b]2;titulo\x07\x1b[2J";
    const QString plan = writePlan(dir.path(), sim.link(), name);
    const QString report = dir.filePath("informe.csv");
    const CliRun r = brisaCli({"fleet", plan, "--report", report});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const QString& output : {r.out, r.err}) {
        EXPECT_FALSE(output.contains(QChar(0x1b)) || output.contains(QChar(0x07)))
            << output.toStdString();
        EXPECT_TRUE(output.isEmpty() || output.contains("=HYPERLINK(\"http://x\")]2;titulo[2J"))
            << output.toStdString();
    }
    const QString csv = QString::fromUtf8(FileTargets::bytesOf(report));
    EXPECT_FALSE(csv.contains(QChar(0x1b)) || csv.contains(QChar(0x07))) << csv.toStdString();
    EXPECT_TRUE(csv.contains("\r\n\"'=HYPERLINK(\"\"http://x\"\")]2;titulo[2J\","))
        << csv.toStdString();
}

}  // namespace
