// Generated program files, from the file to the node and back: each is loaded as "Cargar" does,
// compiled and programmed into the simulated node, read back and taken back with
// "Descompilar". A file accepted comes back as it was written (every field the image carries);
// a file refused (a value skipped on loading, as brisa-cli refuses it, or a scan list the node
// cannot take) sends no frame.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <iostream>
#include <random>

#include "App.h"
#include "AppOnSim.h"
#include "ExchangeFixture.h"
#include "SimProcess.h"
#include "TestTime.h"
#include "Wait.h"

using namespace brisa;

namespace {

// One generated configuration: what the file says, and whether it holds anything outside a
// field's domain or the block program's rules.
struct Generated {
    QByteArray file;
    bool outside = false;
    QStringList used;  // three digits, in order
    QString pri1, pri2;
    int baud232 = 0, baud485 = 0, id232 = 0, id485 = 0;
    std::array<int, 4> ip{}, mask{};
    int tcpPort = 0;
};

class Generator {
  public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    Generated next() {
        Generated g;
        // A quarter of the files carry something outside; the rest stay inside every domain,
        // at its edges as often as anywhere.
        const bool spoil = pick(4) == 0;
        const auto chance = [&](int in) { return spoil && pick(in) == 0; };
        const QString version = QStringList{"1.00", "1.05", "1.10", "1.15", "1.50", "2.00"}[pick(6)];
        const bool highAllowed = version >= QLatin1String("1.10");
        QByteArray f = "[Sets]\r\nBaudios=4800\r\nPort=1\r\nTipoNodo=1\r\nVerNodo=" +
                       version.toLatin1() + "\r\n[Net]\r\n";
        const auto number = [&](int max, int& out) -> QByteArray {
            out = edge(max);
            if (chance(12)) {
                g.outside = true;
                return QByteArray::number(pick(2) ? max + 1 : -1);
            }
            return QByteArray::number(out);
        };
        for (int i = 0; i < 4; ++i) {
            int gate = 0;
            f += QByteArray::number(i) + "IP=" + number(255, g.ip[i]) + "\r\n";
            f += QByteArray::number(i) + "MASK=" + number(255, g.mask[i]) + "\r\n";
            f += QByteArray::number(i) + "Gate=" + number(255, gate) + "\r\n";
        }
        f += "TcpPort=" + number(65535, g.tcpPort) + "\r\n";

        // The block program: distinct blocks, high ones where the version has high memory.
        const bool high = highAllowed && pick(3) == 0;
        QList<int> pool;
        for (int b = 0; b < 192; ++b) pool << b;
        if (high || chance(4)) {
            for (int b = 192; b < 256; ++b) pool << b;
            // Some high block lands in one of the lists, which this version cannot have.
            if (!highAllowed) g.outside = true;
        }
        std::shuffle(pool.begin(), pool.end(), rng_);
        const int usedCount = pick(41);
        QByteArray used;
        for (int i = 0; i < usedCount; ++i) {
            const int b = pool[i];
            g.used << QStringLiteral("%1").arg(b, 3, 10, QLatin1Char('0'));
            // The text form does not matter: "7" is block 7.
            used += (pick(5) == 0 ? QByteArray::number(b) : g.used.last().toLatin1()) + ",";
        }
        if (chance(6)) {  // no block, or a block listed twice
            g.outside = true;
            used += QList<QByteArray>{"999,", "abc,", "-3,", "256,", ","}[pick(5)];
            if (!g.used.isEmpty()) used += g.used.first().toLatin1() + ",";
        }
        const auto priority = [&](int at, QString& out) -> QByteArray {
            if (pick(3) == 0) return {};
            if (chance(5)) {
                g.outside = true;
                return pick(2) || g.used.isEmpty() ? QByteArray("300") : g.used.first().toLatin1();
            }
            const int b = pool[usedCount + at];
            out = QStringLiteral("%1").arg(b, 3, 10, QLatin1Char('0'));
            return out.toLatin1();
        };
        const QByteArray f1 = priority(0, g.pri1), f2 = priority(1, g.pri2);
        QByteArray freeList;
        for (int i = usedCount + 2; i < pool.size(); ++i)
            if (pool[i] < 32 || pool[i] >= 192)
                freeList += QStringLiteral("%1,").arg(pool[i], 3, 10, QLatin1Char('0')).toLatin1();
        f += "[Prog]\r\nBlockFree=" + freeList + "\r\nBlockUsed=" + used + "\r\nBlockF1=" + f1 +
             "\r\nBlockF2=" + f2 + "\r\n";
        f += "Baud232=" + number(5, g.baud232) + "\r\nBaud485=" + number(5, g.baud485) + "\r\n";
        f += "Port232=" + QByteArray(pick(2) ? "-1" : "0") + "\r\n";
        f += "Id232=" + number(254, g.id232) + "\r\nId485=" + number(254, g.id485) + "\r\n";
        g.file = f;
        return g;
    }

  private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    // 0..max, its two ends a third of the time.
    int edge(int max) {
        const int r = pick(6);
        return r == 0 ? 0 : r == 1 ? max : pick(max + 1);
    }
    std::mt19937 rng_;
};

class ProgramFileProperty : public ::testing::Test {
  protected:
    void waitIdle() {
        ASSERT_TRUE(testsupport::waitUntil([&] { return !app.exchange.running(); },
                                           testsupport::scaledMs(10000)))
            << "the exchange did not end";
    }

    simtest::SimProcess sim;
    SilentPresenter messages;
    App app{messages};
    form::MainForm& form = app.form;
};

TEST_F(ProgramFileProperty, WhatIsAcceptedComesBackAndWhatIsRefusedSendsNothing) {
    ASSERT_TRUE(sim.start({})) << sim.standardError().constData();
    simtest::linkAppToSim(app, sim);
    form.opNodo232x485.setValue(true);
    QSignalSpy sent(&app.programming, &exchange::Programming::blockSent);

    // Every file is a programming and a read-back at the simulator's full speed; the sanitizer
    // build, several times slower, takes a third of them, still every kind of file many times.
    const unsigned Seeds = testsupport::buildFactor() > 1 ? 100 : 300;
    int accepted = 0, refusedOnLoad = 0, refusedByTheNode = 0;
    const QString path = sim.pathInFolder(QStringLiteral("generado.nod"));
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
            EXPECT_TRUE(g.outside) << failed() << "skipped: " << loaded.skipped.join(", ").toStdString();
            ++refusedOnLoad;
            continue;
        }
        EXPECT_FALSE(g.outside) << failed();

        form.cmdCompilar.press();
        if (!form.cmdProgramar.visible()) {
            // The node cannot take the scan list: even a press behind the hidden button sends
            // nothing.
            app.programming.cmdProgramar_Click();
            EXPECT_EQ(sent.count(), 0) << failed() << form.lbProgramado.caption().toStdString();
            ++refusedByTheNode;
            continue;
        }
        form.cmdProgramar.press();
        ASSERT_NO_FATAL_FAILURE(waitIdle());
        ASSERT_TRUE(form.lbProgramado.caption().startsWith(QStringLiteral("Programado")))
            << failed() << form.lbProgramado.caption().toStdString();
        form.nmRecupProg.choose();
        ASSERT_NO_FATAL_FAILURE(waitIdle());
        ASSERT_TRUE(app.readBack.hasImage()) << failed();
        app.dwPrg.cmdDescompilar.press();

        const auto octets = [](const std::array<form::TextBox, 4>& fields) {
            std::array<int, 4> o{};
            for (int i = 0; i < 4; ++i) o[i] = fields[i].text().toInt();
            return o;
        };
        EXPECT_EQ(form.lstUsed.items(), g.used) << failed();
        EXPECT_EQ(form.txtPri[0].text(), g.pri1) << failed();
        EXPECT_EQ(form.txtPri[1].text(), g.pri2) << failed();
        EXPECT_EQ(form.cbBaudios232.listIndex(), g.baud232) << failed();
        EXPECT_EQ(form.cbBaudios485.listIndex(), g.baud485) << failed();
        EXPECT_EQ(form.cbId232.listIndex(), g.id232) << failed();
        EXPECT_EQ(form.cbId485.listIndex(), g.id485) << failed();
        EXPECT_EQ(octets(form.txtIP), g.ip) << failed();
        EXPECT_EQ(octets(form.txtMsk), g.mask) << failed();
        EXPECT_EQ(form.txtPort.text().toInt(), g.tcpPort) << failed();
        ++accepted;
        if (HasFailure()) break;  // one file is enough to look at
    }
    std::cout << "[ property ] " << Seeds << " files: " << accepted << " accepted and read back equal, "
              << refusedOnLoad << " refused on loading, " << refusedByTheNode
              << " refused for the node's capacity\n";
    EXPECT_GT(accepted, int(Seeds) / 3);
    EXPECT_GT(refusedOnLoad, 0);
    EXPECT_GT(refusedByTheNode, 0);
}

}  // namespace
