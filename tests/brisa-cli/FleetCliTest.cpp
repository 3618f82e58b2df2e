// brisa-cli fleet end to end: plans against simulated nodes, each on its own pseudo-terminal.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <memory>

#include "PrivateProgram.h"
#include "QtPrinters.h"
#include "SimProcess.h"
#include "TestTime.h"
#include "Wait.h"

namespace {

const QString kData = QStringLiteral(TEST_DATA_DIR);
QString data(const char* name) { return kData + QLatin1Char('/') + QLatin1String(name); }

QString cliProgram() { return testsupport::privateCopy(QStringLiteral(BRISA_CLI_PATH)); }

struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;
};

CliResult finish(QProcess& p, int timeoutMs) {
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

CliResult brisaCli(const QStringList& args, int timeoutMs = testsupport::scaledMs(30000)) {
    QProcess p;
    p.start(cliProgram(), args);
    return finish(p, timeoutMs);
}

class FleetCli : public ::testing::Test {
  protected:
    // A simulator with a log of its frames.
    simtest::SimProcess& sim(const QStringList& args = {}) {
        sims.push_back(std::make_unique<simtest::SimProcess>());
        simtest::SimProcess& s = *sims.back();
        EXPECT_TRUE(s.start(args + QStringList{"--log", s.pathInFolder("log")}));
        return s;
    }
    static QStringList commandsLogged(simtest::SimProcess& s) {
        // "0A 05" for a write of block 5: command and block of every request, in order.
        QStringList out;
        for (const QString& frame : simtest::SimProcess::loggedFrames(s.pathInFolder("log")))
            if (frame.startsWith(QLatin1String("< ")))
                out << frame.mid(2).split(u' ').mid(1, 2).join(u' ');
        return out;
    }
    QString writePlan(const QByteArray& text, const char* name = "plan.csv") {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    QJsonArray report(const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return QJsonDocument::fromJson(f.readAll()).array();
    }
    static QString copyOf(const char* source, const QString& to,
                          const QList<std::pair<QByteArray, QByteArray>>& changes = {}) {
        QFile in(data(source));
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        for (const auto& [from, into] : changes) {
            EXPECT_TRUE(bytes.contains(from)) << from.toStdString();
            bytes.replace(from, into);
        }
        QFile out(to);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return to;
    }

    QTemporaryDir dir;
    std::vector<std::unique_ptr<simtest::SimProcess>> sims;
};

// A plan as a Spanish spreadsheet exports it (";", Windows-1252 names, Spanish headers in
// another order), every action, two rows on one port.
TEST_F(FleetCli, RunsEveryRowAndReportsThemInPlanOrder) {
    simtest::SimProcess& one = sim();
    simtest::SimProcess& two = sim();
    copyOf("serial.nod", dir.filePath("serie.nod"));
    const QByteArray plan =
        "accion;nombre;puerto;archivo;nodo;version\r\n"
        "program;Bomba Pe\xF1"
        "a;" +
        one.link().toUtf8() +
        ";serie.nod;232;2.00\r\n"
        "verify;\"Dep\xF3"
        "sito; norte\";" +
        two.link().toUtf8() +
        ";serie.nod;232;2.00\r\n"
        "query;Consulta;" +
        one.link().toUtf8() +
        ";;;\r\n"
        ";;;;;\r\n"
        "audit;Auditor\xED"
        "a;" +
        two.link().toUtf8() + ";serie.nod;232;2.00\r\n";
    const QString reportPath = dir.filePath("informe.json");
    const CliResult r = brisaCli({"fleet", writePlan(plan), "--report", reportPath});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Flota: 4 nodos, 4 bien, 0 con fallo")) << r.out.toStdString();

    const QJsonArray rows = report(reportPath);
    ASSERT_EQ(rows.size(), 4);
    const struct {
        QString name, action;
        int blocks;
    } expected[] = {{"Bomba Peña", "program", 14},
                    {"Depósito; norte", "verify", 14 + 16},
                    {"Consulta", "query", 2},
                    {"Auditoría", "audit", 16}};
    for (int i = 0; i < 4; ++i) {
        const QJsonObject o = rows[i].toObject();
        EXPECT_EQ(o["name"].toString(), expected[i].name);
        EXPECT_EQ(o["action"].toString(), expected[i].action);
        EXPECT_EQ(o["result"].toString(), QStringLiteral("ok"))
            << o["message"].toString().toStdString();
        EXPECT_EQ(o["tries"].toInt(), 1);
        EXPECT_EQ(o["blocks"].toInt(), expected[i].blocks) << expected[i].name.toStdString();
        EXPECT_EQ(o.contains("differences"), i == 1 || i == 3);
        EXPECT_TRUE(o["differences"].toArray().isEmpty());
    }
    // One row at a time per port: the first simulator saw the whole programming (14 writes),
    // then the query (reads of blocks 0 and 1), never the two mixed.
    const QStringList first = commandsLogged(one);
    ASSERT_EQ(first.size(), 16) << first.join(", ").toStdString();
    for (int i = 0; i < 14; ++i) EXPECT_TRUE(first[i].startsWith("0A ")) << first[i].toStdString();
    EXPECT_EQ(first.mid(14), (QStringList{"0B 00", "0B 01"}));
    // The second: program, read back (verify), read back with the node's block 0 first (audit).
    const QStringList second = commandsLogged(two);
    ASSERT_EQ(second.size(), 14 + 16 + 17);
    for (int i = 14; i < second.size(); ++i)
        EXPECT_TRUE(second[i].startsWith("0B ")) << second[i].toStdString();
}

TEST_F(FleetCli, APlanWithABadRowTouchesNoNode) {
    simtest::SimProcess& s = sim();
    copyOf("serial.nod", dir.filePath("bueno.nod"));
    copyOf("serial.nod", dir.filePath("malo.nod"),
           {{"BlockUsed=010,011,012,020,021,", "BlockUsed=010,999,abc,"}});
    const QByteArray head = "name,port,file,node,sw,action\n";
    const QByteArray good = "a," + s.link().toUtf8() + ",bueno.nod,232,2.00,program\n";
    const QString bad = writePlan(head + good + "b," + s.link().toUtf8() +
                                  ",malo.nod,232,2.00,program\n"
                                  "c,/dev/nodo,bueno.nod,232,7.00,audit\n");
    for (const QStringList& extra : {QStringList{}, QStringList{"--check"}}) {
        const CliResult r = brisaCli(QStringList{"fleet", bad} << extra);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains("no se toca ningún nodo")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("Fila 3 (b): El archivo")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("BlockUsed 999")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("Fila 4 (c): Versión de software no válida: \"7.00\""))
            << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("Fila 2")) << r.err.toStdString();
    }
    const CliResult checked = brisaCli({"fleet", writePlan(head + good, "bueno.csv"), "--check"});
    EXPECT_EQ(checked.exitCode, 0) << checked.err.toStdString();
    EXPECT_EQ(checked.out, QStringLiteral("Plan correcto: 1 nodos en 1 puertos.\n"));
    EXPECT_TRUE(commandsLogged(s).isEmpty());
}

// A node that stalls past the watchdog and resumes when the next try has sent its first frame:
// the first try fails naming the block, and the retry drops the late reply that lands in it and
// ends well, instead of failing on it try after try.
TEST_F(FleetCli, ARetryAfterAStalledNodeEndsWell) {
    simtest::SimProcess& stalled = sim({"--stall-once", "3"});  // the third request: block 002
    copyOf("serial.nod", dir.filePath("serie.nod"));
    const QString plan = writePlan(
        "name,port,file,node,sw,action\n"
        "lento," +
        stalled.link().toUtf8() + ",serie.nod,232,2.00,program\n");
    const QString reportPath = dir.filePath("informe.json");
    const CliResult r = brisaCli({"fleet", plan, "--report", reportPath, "--retries", "4"});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    const QJsonArray rows = report(reportPath);
    ASSERT_EQ(rows.size(), 1);
    const QJsonObject row = rows[0].toObject();
    EXPECT_EQ(row["result"].toString(), QStringLiteral("ok"))
        << row["message"].toString().toStdString();
    EXPECT_EQ(row["tries"].toInt(), 2);
    EXPECT_EQ(row["blocks"].toInt(), 14);
    // The first try's three writes, then the whole second one.
    const QStringList writes = commandsLogged(stalled);
    ASSERT_EQ(writes.size(), 3 + 14) << writes.join(", ").toStdString();
    EXPECT_EQ(writes.mid(0, 3), (QStringList{"0A 05", "0A 01", "0A 02"}));
    EXPECT_EQ(writes[3], QStringLiteral("0A 05"));
}

// --check knows what it can without touching a node: each local device is there and is a
// device; a server's port is reached only when the plan runs, and it says so.
TEST_F(FleetCli, CheckingAPlanLooksForEachLocalDevice) {
    simtest::SimProcess& s = sim();
    copyOf("serial.nod", dir.filePath("bueno.nod"));
    const QString notADevice = dir.filePath("puerto.txt");
    {
        QFile f(notADevice);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no soy un puerto\n");
    }
    const QByteArray head = "name,port,file,node,sw,action\n";
    const QByteArray here = "a," + s.link().toUtf8() + ",bueno.nod,232,2.00,program\n";
    const QByteArray remote = "r,rfc2217://127.0.0.1:4001,bueno.nod,232,2.00,program\n";
    struct Case {
        const char* what;
        QByteArray rows;
        int exitCode;
        QString said;  // on stdout for 0, stderr otherwise
    };
    const Case cases[] = {
        {"every device there", here, 0, QStringLiteral("Plan correcto: 1 nodos en 1 puertos.\n")},
        {"a server's port beside it", here + remote, 0,
         QStringLiteral(
             "Plan correcto: 2 nodos en 2 puertos.\n1 filas usan un servidor de puertos: se "
             "comprueba al "
             "conectar, cuando el plan se ejecuta (o antes, con brisa-cli diagnostico --port "
             "DIRECCIÓN).\n")},
        {"a device that is not there",
         here + "b," + dir.filePath("ttyNADA").toUtf8() + ",bueno.nod,232,2.00,program\n", 2,
         QStringLiteral("Fila 3 (b): no existe el dispositivo %1.").arg(dir.filePath("ttyNADA"))},
        {"a regular file", here + "c," + notADevice.toUtf8() + ",bueno.nod,232,2.00,program\n", 2,
         QStringLiteral("Fila 3 (c): %1 es un archivo común, no un dispositivo serie.")
             .arg(notADevice)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CliResult r = brisaCli({"fleet", writePlan(head + c.rows), "--check"});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        if (c.exitCode == 0)
            EXPECT_EQ(r.out, c.said);
        else
            EXPECT_TRUE(r.err.contains(c.said)) << r.err.toStdString();
    }
    EXPECT_TRUE(commandsLogged(s).isEmpty());
}

// A node that misses one reply: its row fails and the others end well; tried again, it ends
// well on its second try.
TEST_F(FleetCli, ALinkFailureFailsItsRowOnlyAndIsTriedAgainWhenAsked) {
    for (const int retries : {0, 1}) {
        SCOPED_TRACE(retries);
        sims.clear();
        simtest::SimProcess& good = sim();
        simtest::SimProcess& flaky = sim({"--drop-once", "3"});
        copyOf("serial.nod", dir.filePath("serie.nod"));
        const QString plan = writePlan(
            "name,port,file,node,sw,action\n"
            "bien," +
            good.link().toUtf8() +
            ",serie.nod,232,2.00,program\n"
            "mal," +
            flaky.link().toUtf8() + ",serie.nod,232,2.00,program\n");
        const QString reportPath = dir.filePath("informe.json");
        const CliResult r = brisaCli(
            {"fleet", plan, "--report", reportPath, "--retries", QString::number(retries)});
        EXPECT_EQ(r.exitCode, retries == 0 ? 1 : 0) << r.out.toStdString() << r.err.toStdString();
        const QJsonArray rows = report(reportPath);
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[0].toObject()["result"].toString(), QStringLiteral("ok"));
        const QJsonObject m = rows[1].toObject();
        EXPECT_EQ(m["result"].toString(),
                  retries == 0 ? QStringLiteral("fallo") : QStringLiteral("ok"));
        EXPECT_EQ(m["tries"].toInt(), retries + 1);
        // The row's time counts the first try too, which waited out the 2 s watchdog.
        EXPECT_GE(m["seconds"].toDouble(), 2.0);
        if (retries == 0) {
            EXPECT_TRUE(
                m["message"].toString().contains("Error BL 002: el nodo no respondió a tiempo"))
                << m["message"].toString().toStdString();
            EXPECT_EQ(m["blocks"].toInt(), 2);
        } else {
            EXPECT_EQ(m["blocks"].toInt(), 14);
        }
    }
}

// Nodes changed behind the plan's back are named field by field; an Ethernet node's e-mail
// blocks, which its memory read-back does not hold, are named as not compared.
TEST_F(FleetCli, AnAuditNamesTheFieldsANodeHoldsOtherwise) {
    simtest::SimProcess& serial = sim();
    simtest::SimProcess& eth = sim();
    const QString file = copyOf("serial.nod", dir.filePath("serie.nod"));
    const QString changed =
        copyOf("serial.nod", dir.filePath("otro.nod"), {{"Id232=1", "Id232=7"}});
    ASSERT_EQ(
        brisaCli({"program", changed, "--node", "232", "--sw", "2.00", "--port", serial.link()})
            .exitCode,
        0);
    ASSERT_EQ(brisaCli({"program", data("ethernet.nod"), "--node", "eth", "--sw", "1.15", "--port",
                        eth.link()})
                  .exitCode,
              0);
    const QString plan = writePlan(
        "name,port,file,node,sw,action\n"
        "serie," +
        serial.link().toUtf8() +
        ",serie.nod,232,2.00,audit\n"
        "red," +
        eth.link().toUtf8() + "," + data("ethernet.nod").toUtf8() + ",eth,1.15,audit\n");
    const QString reportPath = dir.filePath("informe.csv");
    const CliResult r = brisaCli({"fleet", plan, "--report", reportPath});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();

    QFile csv(reportPath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    EXPECT_TRUE(bytes.startsWith(
        "\xEF\xBB\xBFname,port,action,result,message,tries,seconds,blocks,differences"));
    const QString text = QString::fromUtf8(bytes);
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << text.toStdString();
    EXPECT_TRUE(lines[1].startsWith("serie,")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(",audit,fallo,")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains("221: esperado 02, leído 08 (Id 232)")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("red,")) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains(",audit,ok,")) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains("bloques 030 a 161 (132 bloques")) << lines[2].toStdString();
    EXPECT_EQ(commandsLogged(serial).mid(14).size(), 17);  // the audit only read

    // The same command on its own, for a person: the file the node was programmed with.
    const CliResult same =
        brisaCli({"audit", changed, "--node", "232", "--sw", "2.00", "--port", serial.link()});
    EXPECT_EQ(same.exitCode, 0) << same.err.toStdString();
    EXPECT_EQ(same.out, QStringLiteral("El nodo tiene lo que dice el archivo\n"));
    const CliResult other =
        brisaCli({"audit", file, "--node", "232", "--sw", "2.00", "--port", serial.link()});
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_TRUE(other.err.contains("(1 byte difiere):\n221: esperado 02, leído 08 (Id 232)"))
        << other.err.toStdString();
}

// Ctrl+C: no new row starts, the running one ends (or, at a second Ctrl+C, is stopped), the
// report says so, no child is left holding the port, and the node answers the next client.
TEST_F(FleetCli, AnInterruptionEndsWithAReportAndThePortFree) {
    for (const int interruptions : {1, 2}) {
        SCOPED_TRACE(interruptions);
        sims.clear();
        // 14 blocks in their line time at 4800 baud take over a second: the interruption comes
        // well inside the first row.
        simtest::SimProcess& s = sim({"--pace"});
        copyOf("serial.nod", dir.filePath("serie.nod"));
        const QByteArray row = "," + s.link().toUtf8() + ",serie.nod,232,2.00,program\n";
        const QString reportPath = dir.filePath("informe.json");
        QFile::remove(reportPath);
        QProcess fleet;
        fleet.start(cliProgram(),
                    {"fleet", writePlan("name,port,file,node,sw,action\nuno" + row + "dos" + row),
                     "--report", reportPath});
        QByteArray out;
        QObject::connect(&fleet, &QProcess::readyReadStandardOutput,
                         [&] { out += fleet.readAllStandardOutput(); });
        // The first row is under way once the node has taken its first request.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !commandsLogged(s).isEmpty(); },
                                           testsupport::scaledMs(10000), 20));
        ::kill(fleet.processId(), SIGINT);
        if (interruptions == 2) {
            // Two signals sent at once may arrive as one: the second follows the runner's answer.
            ASSERT_TRUE(testsupport::waitUntil([&] { return out.contains("Interrumpido"); },
                                               testsupport::scaledMs(5000)));
            ::kill(fleet.processId(), SIGINT);
        }
        const CliResult r = finish(fleet, testsupport::scaledMs(20000));
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        const QJsonArray rows = report(reportPath);
        ASSERT_EQ(rows.size(), 2);
        const QJsonObject first = rows[0].toObject();
        if (interruptions == 1) {
            EXPECT_EQ(first["result"].toString(), QStringLiteral("ok"));
            EXPECT_EQ(first["blocks"].toInt(), 14);
        } else {
            EXPECT_EQ(first["result"].toString(), QStringLiteral("fallo"));
            EXPECT_TRUE(first["message"].toString().startsWith("Detenido"))
                << first["message"].toString().toStdString();
        }
        EXPECT_EQ(rows[1].toObject()["tries"].toInt(), 0);
        EXPECT_EQ(rows[1].toObject()["message"].toString(),
                  QStringLiteral("No se empezó: interrumpido"));
        EXPECT_TRUE(QString::fromUtf8(out).append(r.out).contains("Interrumpido"))
            << out.toStdString();
        const CliResult query = brisaCli({"query", "--port", s.link()});
        EXPECT_EQ(query.exitCode, 0) << query.err.toStdString();
        EXPECT_TRUE(s.running());
    }
}

}  // namespace
