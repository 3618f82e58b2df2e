// Generated program files of both node types, from the file to the node and back: each whole
// file is loaded as "Cargar" does, saved as "Salvar" saves and loaded again, compiled,
// programmed into a simulated node of that type and version and verified ("Verificar"); an
// RS-232/485 one is also read back and taken back with "Descompilar". A file accepted loads
// to exactly what it says (every field, the e-mail accounts and passwords too), comes back the
// same from its own save and is in the node as it was meant; a file refused (a value skipped on
// loading, as brisa-cli refuses it, or a scan list the node cannot take) sends no frame.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <iostream>
#include <map>
#include <memory>
#include <random>

#include "App.h"
#include "AppOnSim.h"
#include "ConfigFields.h"
#include "ExchangeFixture.h"
#include "IniFile.h"
#include "SimProcess.h"
#include "TestTime.h"
#include "Wait.h"
#include "compiler/ProgrammingSequence.h"

using namespace brisa;

namespace {

// One generated configuration: the file, the record it must load to, and whether it holds
// anything outside a field's domain or the block program's rules.
struct Generated {
    QByteArray file;
    NodeConfig expected;
    bool outside = false;
    bool ethernet = false;
    QString version;
};

class Generator {
  public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    Generated next() {
        Generated g;
        NodeConfig& c = g.expected;
        // A quarter of the files carry something outside; the rest stay inside every domain,
        // at its edges as often as anywhere.
        spoil_ = pick(4) == 0;
        g.ethernet = pick(2) == 0;
        g.version = g.ethernet ? QStringList{"1.10", "1.11", "1.15", "1.20", "1.25"}[pick(5)]
                               : QStringList{"1.00", "1.05", "1.10", "1.50", "2.00"}[pick(5)];
        utf8_ = pick(2) == 0;
        c.nodeType = g.ethernet ? 4 : 1;
        c.softVer = qint16(*versionPosition(g.version));
        QList<QPair<QString, QByteArray>> sets{{"Baudios", "4800"},
                                               {"Port", "1"},
                                               {"TipoNodo", g.ethernet ? "4" : "1"},
                                               {"VerNodo", g.version.toLatin1()}};
        QList<QPair<QString, QByteArray>> net, prog;
        const auto number = [&](int max, auto& out) -> QByteArray {
            out = edge(max);
            if (chance(20)) {
                g.outside = true;
                return QByteArray::number(pick(2) ? max + 1 : -1);
            }
            return QByteArray::number(out);
        };
        const auto text = [&](int limit, QString& out, bool alphanumeric = false) -> QByteArray {
            out = words(limit, alphanumeric);
            QString written = out;
            if (chance(10)) {
                g.outside = true;
                written = pick(3) ? words(limit + 1, alphanumeric).leftJustified(limit + 1, u'x')
                                  : QStringLiteral("Presión ő");  // a character the node lacks
                if (!utf8_) written = QStringLiteral("x").repeated(limit + 1);
            }
            return utf8_ ? written.toUtf8() : IniFile::encode(written);
        };
        for (int i = 0; i < 4; ++i) {
            net << qMakePair(QString::number(i) + "IP", number(255, c.ip[i]));
            net << qMakePair(QString::number(i) + "MASK", number(255, c.mask[i]));
            net << qMakePair(QString::number(i) + "Gate", number(255, c.gate[i]));
        }
        net << qMakePair(QStringLiteral("From"), text(limits::TextLen, c.from));
        net << qMakePair(QStringLiteral("Pass"), text(limits::PassLen, c.pass));
        net << qMakePair(QStringLiteral("POP"), text(limits::TextLen, c.pop));
        net << qMakePair(QStringLiteral("SMTP"), text(limits::TextLen, c.smtp));
        net << qMakePair(QStringLiteral("Usser"), text(limits::TextLen, c.usser));
        c.minPop = qint16(pick(limits::MinPopEntries));
        net << qMakePair(QStringLiteral("MinPop"), QByteArray::number(c.minPop));
        // A node that reads its mailbox needs its four-character password.
        c.nodoPass = c.minPop > 0 || pick(2)
                         ? words(limits::NodoPassLen, true).leftJustified(4, u'Z')
                         : QString();
        net << qMakePair(QStringLiteral("NodoPASS"), c.nodoPass.toLatin1());
        c.mailRta = qint16(pick(MailAccounts));
        net << qMakePair(QStringLiteral("MailRta"), QByteArray::number(c.mailRta));
        c.autenticar = qint16(pick(2));
        net << qMakePair(QStringLiteral("Autenticar"), QByteArray::number(c.autenticar));
        net << qMakePair(QStringLiteral("TcpPort"), number(limits::TcpPort, c.tcpPort));
        const auto trigger = [&](int n) {
            TriggerSet& t = c.trigger[n];
            const int type = pick(3), comparison = pick(3);
            t.mBit = type == 0;
            t.mByte = type == 1;
            t.mWord = type == 2;
            t.menor = comparison == 0;
            t.igual = comparison == 1;
            t.mayor = comparison == 2;
            const QString d = QString::number(n);
            net << qMakePair(d + "VrTr", number(limits::Variable, t.vrTr));
            net << qMakePair(d + "VlTr", number(limits::Value, t.vlTr));
            for (const auto& [name, on] :
                 {qMakePair("MBit", t.mBit), qMakePair("MByte", t.mByte),
                  qMakePair("MWord", t.mWord), qMakePair("Menor", t.menor),
                  qMakePair("Igual", t.igual), qMakePair("Mayor", t.mayor)})
                net << qMakePair(d + QLatin1String(name), QByteArray(on ? "True" : "False"));
        };
        for (int n = 0; n < MailAccounts; ++n) {
            MailAccount& m = c.mail[n];
            const QString d = QString::number(n);
            net << qMakePair(d + "Msg", text(limits::MsgLen, m.msg));
            net << qMakePair(d + "Dst", text(limits::TextLen, m.dst));
            net << qMakePair(d + "Subject", text(limits::TextLen, m.subject));
            net << qMakePair(d + "VarAttch", number(limits::Variable, m.varAttch));
            m.attch = qint16(pick(2));
            net << qMakePair(d + "Attch", QByteArray::number(m.attch));
            trigger(n);
        }
        trigger(PopTrigger);

        // The block program: distinct blocks, high ones where the node has high memory.
        const bool highAllowed = !g.ethernet && g.version >= QLatin1String("1.10");
        const bool high = highAllowed && pick(3) == 0;
        QList<int> pool;
        for (int b = 0; b < 192; ++b) pool << b;
        if (high || chance(4)) {
            for (int b = 192; b < 256; ++b) pool << b;
            // Some high block lands in one of the lists, which this node cannot have.
            if (!highAllowed) g.outside = true;
        }
        std::shuffle(pool.begin(), pool.end(), rng_);
        const int usedCount = pick(41);
        QByteArray used;
        QStringList usedList;
        for (int i = 0; i < usedCount; ++i) {
            usedList << QStringLiteral("%1").arg(pool[i], 3, 10, QLatin1Char('0'));
            used += usedList.last().toLatin1() + ",";
        }
        if (chance(6)) {  // no block as the lists write one, or a block listed twice
            g.outside = true;
            used += QList<QByteArray>{"999,", "abc,", "-3,", "256,", ",", "7,", "01,"}[pick(7)];
            if (!usedList.isEmpty()) used += usedList.first().toLatin1() + ",";
        }
        const auto priority = [&](int at, QString& out) -> QByteArray {
            if (pick(3) == 0) return {};
            if (chance(5)) {
                g.outside = true;
                return pick(2) || usedList.isEmpty() ? QByteArray("300")
                                                     : usedList.first().toLatin1();
            }
            out = QStringLiteral("%1").arg(pool[usedCount + at], 3, 10, QLatin1Char('0'));
            return out.toLatin1();
        };
        const QByteArray f1 = priority(0, c.blockF1), f2 = priority(1, c.blockF2);
        QList<int> freeBlocks;
        for (int i = usedCount + 2; i < pool.size(); ++i)
            if (pool[i] < 32 || pool[i] >= 192) freeBlocks << pool[i];
        QByteArray freeList;
        for (int b : freeBlocks)
            freeList += QStringLiteral("%1,").arg(b, 3, 10, QLatin1Char('0')).toLatin1();
        std::sort(freeBlocks.begin(), freeBlocks.end());
        for (int b : freeBlocks)
            c.blockFree += QStringLiteral("%1,").arg(b, 3, 10, QLatin1Char('0'));
        c.blockUsed = usedList.isEmpty() ? QString() : usedList.join(u',') + u',';
        prog << qMakePair(QStringLiteral("BlockFree"), freeList)
             << qMakePair(QStringLiteral("BlockUsed"), used)
             << qMakePair(QStringLiteral("BlockF1"), f1)
             << qMakePair(QStringLiteral("BlockF2"), f2);
        prog << qMakePair(QStringLiteral("Baud232"), number(limits::Speeds - 1, c.baud232));
        prog << qMakePair(QStringLiteral("Baud485"), number(limits::Speeds - 1, c.baud485));
        // An Ethernet node's PLC port is B whatever the file says.
        const bool portA = pick(2) == 0;
        c.port232 = portA && !g.ethernet ? -1 : 0;
        prog << qMakePair(QStringLiteral("Port232"), QByteArray(portA ? "-1" : "0"));
        prog << qMakePair(QStringLiteral("Id232"), number(limits::Ids - 1, c.id232));
        prog << qMakePair(QStringLiteral("Id485"), number(limits::Ids - 1, c.id485));

        // The keys in an order of their own in each section, as a file edited by hand may have.
        for (auto* section : {&sets, &net, &prog})
            std::shuffle(section->begin(), section->end(), rng_);
        QByteArray f = utf8_ && pick(2) ? QByteArray("\xEF\xBB\xBF") : QByteArray();
        for (const auto& [name, section] :
             {qMakePair("Sets", &sets), qMakePair("Net", &net), qMakePair("Prog", &prog)}) {
            f += "[" + QByteArray(name) + "]\r\n";
            for (const auto& [key, value] : *section) f += key.toLatin1() + "=" + value + "\r\n";
        }
        g.file = f;
        return g;
    }

  private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool chance(int in) { return spoil_ && pick(in) == 0; }
    // 0..max, its two ends a third of the time.
    int edge(int max) {
        const int r = pick(6);
        return r == 0 ? 0 : r == 1 ? max : pick(max + 1);
    }
    // Text of at most `limit` characters, as often exactly `limit` as empty: letters, digits,
    // punctuation and, unless `alphanumeric`, what the code page holds beyond ASCII.
    QString words(int limit, bool alphanumeric) {
        static const QString plain = QStringLiteral("abcdefghXYZ0123456789");
        static const QString other = QStringLiteral(" .,:;@-_/=ñáéíóúÑ€¿¡\"'");
        const int r = pick(4);
        const int length = r == 0 ? 0 : r == 1 ? limit : pick(limit + 1);
        QString t;
        for (int i = 0; i < length; ++i) {
            const QString& from = alphanumeric || pick(3) ? plain : other;
            t += from[pick(int(from.size()))];
        }
        // The files keep a text as it is; the image trims an address: none starts or ends in a
        // blank here.
        if (t.startsWith(u' ')) t[0] = u'a';
        if (t.endsWith(u' ')) t[t.size() - 1] = u'z';
        return t;
    }
    std::mt19937 rng_;
    bool spoil_ = false;
    bool utf8_ = false;
};

class ProgramFileProperty : public ::testing::Test {
  protected:
    void waitIdle() {
        ASSERT_TRUE(testsupport::waitUntil([&] { return !app.exchange.running(); },
                                           testsupport::scaledMs(10000)))
            << "the exchange did not end";
    }
    // A simulated node of that type and software version, started at its first use.
    simtest::SimProcess& node(bool ethernet, const QString& version) {
        auto& sim = sims[{ethernet, version}];
        if (!sim) {
            sim = std::make_unique<simtest::SimProcess>();
            EXPECT_TRUE(sim->start({"--model", ethernet ? "4" : "1", "--sw", version}))
                << sim->standardError().constData();
        }
        return *sim;
    }

    std::map<std::pair<bool, QString>, std::unique_ptr<simtest::SimProcess>> sims;
    SilentPresenter messages;
    App app{messages};
    form::MainForm& form = app.form;
};

TEST_F(ProgramFileProperty, WhatIsAcceptedComesBackAndWhatIsRefusedSendsNothing) {
    simtest::SimProcess& first = node(false, QStringLiteral("2.00"));
    simtest::linkAppToSim(app, first);
    QSignalSpy sent(&app.programming, &exchange::Programming::blockSent);

    // Every file is a programming, a verification and (RS-232/485) a read-back at the
    // simulator's full speed; the sanitizer build, several times slower, takes a third of
    // them, still every kind of file many times.
    const unsigned Seeds = testsupport::buildFactor() > 1 ? 100 : 300;
    int accepted[2] = {0, 0}, refusedOnLoad = 0, refusedByTheNode = 0;
    const QString path = first.pathInFolder(QStringLiteral("generado.nod"));
    for (unsigned seed = 1; seed <= Seeds; ++seed) {
        const Generated g = Generator(seed).next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(g.file);
        file.close();
        const auto failed = [&] {
            return testing::Message() << "seed " << seed << ", file:\n" << g.file.constData();
        };

        sent.clear();
        LoadResult loaded;
        ASSERT_TRUE(app.files.loadProgramFile(path, &loaded)) << failed();
        if (!loaded.skipped.isEmpty()) {
            // brisa-cli refuses such a file before anything is sent (BrisaCliTest); the window
            // keeps what the fields had instead.
            EXPECT_TRUE(g.outside)
                << failed() << "skipped: " << loaded.skipped.join(", ").toStdString();
            ++refusedOnLoad;
            continue;
        }
        ASSERT_FALSE(g.outside) << failed();
        EXPECT_TRUE(loaded.keptNode.isEmpty()) << failed();
        EXPECT_EQ(app.session.config, g.expected) << failed();
        EXPECT_EQ(form.opNodoEth.value(), g.ethernet) << failed();
        EXPECT_EQ(form.cbSoftVer.text(), g.version) << failed();

        // "Salvar", then "Cargar" of what was saved: the same record, quietly.
        app.files.CollectSettings();
        IniFile saved;
        app.files.writeRecord(saved);
        ASSERT_TRUE(
            app.files.loadProgram(IniFile::fromBytes(saved.toBytes()), "salvado.nod", &loaded))
            << failed();
        EXPECT_TRUE(loaded.skipped.isEmpty() && loaded.warnings.isEmpty()) << failed();
        EXPECT_EQ(app.session.config, g.expected) << failed();

        form.cmdCompilar.press();
        if (!form.cmdProgramar.visible()) {
            // The node cannot take the scan list: even a press behind the hidden button sends
            // nothing.
            app.programming.cmdProgramar_Click();
            EXPECT_EQ(sent.count(), 0) << failed() << form.lbProgramado.caption().toStdString();
            ++refusedByTheNode;
            continue;
        }
        simtest::pointAppAt(app, node(g.ethernet, g.version));
        form.cmdProgramar.press();
        ASSERT_NO_FATAL_FAILURE(waitIdle());
        ASSERT_TRUE(form.lbProgramado.caption().startsWith(QStringLiteral("Programado")))
            << failed() << form.lbProgramado.caption().toStdString();
        EXPECT_EQ(sent.count(),
                  compiler::sendingOrder(g.ethernet ? 4 : 1, g.version.toDouble()).size())
            << failed();
        ASSERT_TRUE(form.cmdVerificar.visible()) << failed();
        form.cmdVerificar.press();
        ASSERT_NO_FATAL_FAILURE(waitIdle());
        EXPECT_TRUE(form.lbProgramado.caption().startsWith(QStringLiteral("Verificado")))
            << failed() << form.lbProgramado.caption().toStdString();
        ++accepted[g.ethernet];
        if (g.ethernet) {
            if (HasFailure()) break;
            continue;
        }

        form.nmRecupProg.choose();
        ASSERT_NO_FATAL_FAILURE(waitIdle());
        ASSERT_TRUE(app.readBack.hasImage()) << failed();
        app.dwPrg.cmdDescompilar.press();
        const auto octets = [](const std::array<form::TextBox, 4>& fields) {
            std::array<qint16, 4> o{};
            for (int i = 0; i < 4; ++i) o[i] = qint16(fields[i].text().toInt());
            return o;
        };
        const QStringList used = g.expected.blockUsed.split(u',', Qt::SkipEmptyParts);
        EXPECT_EQ(form.lstUsed.items(), used) << failed();
        EXPECT_EQ(form.txtPri[0].text(), g.expected.blockF1) << failed();
        EXPECT_EQ(form.txtPri[1].text(), g.expected.blockF2) << failed();
        EXPECT_EQ(form.cbBaudios232.listIndex(), g.expected.baud232) << failed();
        EXPECT_EQ(form.cbBaudios485.listIndex(), g.expected.baud485) << failed();
        EXPECT_EQ(form.cbId232.listIndex(), g.expected.id232) << failed();
        EXPECT_EQ(form.cbId485.listIndex(), g.expected.id485) << failed();
        EXPECT_EQ(octets(form.txtIP), g.expected.ip) << failed();
        EXPECT_EQ(octets(form.txtMsk), g.expected.mask) << failed();
        EXPECT_EQ(form.txtPort.text().toInt(), g.expected.tcpPort) << failed();
        EXPECT_EQ(form.cbSoftVer.text(), g.version) << failed();
        if (HasFailure()) break;  // one file is enough to look at
    }
    std::cout << "[ property ] " << Seeds << " files: " << accepted[0] << " RS-232/485 and "
              << accepted[1] << " Ethernet accepted, verified and loaded back equal, "
              << refusedOnLoad << " refused on loading, " << refusedByTheNode
              << " refused for the node's capacity\n";
    EXPECT_GT(accepted[0], int(Seeds) / 6);
    EXPECT_GT(accepted[1], int(Seeds) / 6);
    EXPECT_GT(refusedOnLoad, 0);
    EXPECT_GT(refusedByTheNode, 0);
}

}  // namespace
