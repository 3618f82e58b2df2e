// The diagnosis of a port behind a serial device server, against Debian's ser2net serving the
// simulator: each stage a connection goes through gets its own verdict, and the stage that
// fails is the one named.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMap>
#include <iostream>

#include "App.h"
#include "AppOnSim.h"
#include "ClosedPort.h"
#include "NetSerialPort.h"
#include "QtSerialPort.h"
#include "RemoteDiagnosis.h"
#include "Ser2net.h"
#include "SimBehindSer2net.h"
#include "SimProcess.h"
#include "TestTime.h"
#include "Wait.h"

using namespace simtest;
using Accepter = Ser2net::Accepter;
using brisa::diagnosis::Finding;

namespace {

class RemoteDiagnosisOnSer2net : public SimBehindSer2net {
  protected:
    static void SetUpTestSuite() {
        // Where no name server answers, the unknown name's lookup lasts as long as the
        // resolver's own retries: one try of one second each.
        if (qEnvironmentVariableIsEmpty("RES_OPTIONS"))
            qputenv("RES_OPTIONS", "timeout:1 attempts:1");
    }

    // check -> verdict ("ok", "aviso", "falla"), in the order given, joined for messages.
    QString diagnose(const brisa::diagnosis::Target& address, QList<Finding>* findings = nullptr) {
        QList<Finding> got;
        bool done = false;
        QObject context;
        brisa::diagnosis::diagnoseAny(address, brisa::diagnosis::SystemView::thisMachine(),
                                      QStringLiteral("4800,e,8,2"), &context,
                                      [&](const QList<Finding>& f) {
                                          got = f;
                                          done = true;
                                      });
        // The slowest stage is a server that never finishes the handshake: 5 s, then refused.
        EXPECT_TRUE(testsupport::waitUntil([&] { return done; }, testsupport::scaledMs(8000)));
        if (findings) *findings = got;
        QStringList verdicts;
        for (const Finding& f : got)
            verdicts << f.check + QLatin1Char('=') + brisa::diagnosis::verdictName(f.verdict);
        return verdicts.join(u' ');
    }

    static std::string said(const QList<Finding>& findings) {
        QStringList lines;
        for (const Finding& f : findings) lines << f.check + QStringLiteral(": ") + f.message;
        return lines.join(u'\n').toStdString();
    }
};

TEST_F(RemoteDiagnosisOnSer2net, EachStageHasItsVerdictAndTheFailingOneIsNamed) {
    const quint16 closed = testsupport::closedLocalPort();
    ASSERT_NE(closed, 0);
    struct Case {
        const char* what;
        QString address;
        const char* verdicts;
        const char* messageHas;  // in the failing finding's message
        // A server without TLS passes the TLS greeting on to the line, as it would any data.
        bool greetingReachesLine = false;
    };
    const Case cases[] = {
        {"everything right",
         QStringLiteral("rfc2217+tls://127.0.0.1:%1?ca=%2")
             .arg(server.port(Accepter::Rfc2217Tls))
             .arg(server.caFile()),
         "direccion=ok nombre=ok servidor=ok tls=ok rfc2217=ok", ""},
        {"not an address", QStringLiteral("rfc2217://127.0.0.1"), "direccion=falla", "puerto"},
        {"an unknown host name", QStringLiteral("tcp://nodo-inexistente.invalid:4001"),
         "direccion=ok nombre=falla", "nodo-inexistente.invalid"},
        {"a closed port", QStringLiteral("tcp://127.0.0.1:%1").arg(closed),
         "direccion=ok nombre=ok servidor=falla", "rechazó la conexión"},
        {"a certificate of another CA",
         QStringLiteral("tcp+tls://127.0.0.1:%1?ca=%2")
             .arg(server.port(Accepter::RawTls))
             .arg(server.otherCaFile()),
         "direccion=ok nombre=ok servidor=ok tls=falla", "no está firmado por la CA"},
        {"a CA file that cannot be read",
         QStringLiteral("tcp+tls://127.0.0.1:%1?ca=/no-existe/ca.pem")
             .arg(server.port(Accepter::RawTls)),
         "direccion=ok nombre=ok tls=falla", "/no-existe/ca.pem"},
        // RFC 2217 asked of a raw port: the server says nothing of telnet, and passes the few
        // bytes of the offer on to the line, where the node takes no frame from them.
        {"a raw port asked for RFC 2217",
         QStringLiteral("rfc2217://127.0.0.1:%1").arg(server.port(Accepter::Raw)),
         "direccion=ok nombre=ok servidor=ok rfc2217=falla",
         "no negocia RFC 2217: ¿es un puerto tcp://?"},
        {"a TLS port asked for RFC 2217",
         QStringLiteral("rfc2217://127.0.0.1:%1").arg(server.port(Accepter::RawTls)),
         "direccion=ok nombre=ok servidor=ok tls=falla", "habla TLS"},
        // Last: the rest of its greeting may reach the line after the diagnosis has ended.
        {"a server without TLS",
         QStringLiteral("rfc2217+tls://127.0.0.1:%1?ca=%2")
             .arg(server.port(Accepter::Rfc2217))
             .arg(server.caFile()),
         "direccion=ok nombre=ok servidor=ok tls=falla", "no habla TLS", true},
        {"a raw server without TLS",
         QStringLiteral("tcp+tls://127.0.0.1:%1?ca=%2")
             .arg(server.port(Accepter::Raw))
             .arg(server.caFile()),
         "direccion=ok nombre=ok servidor=ok tls=falla", "no habla TLS", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A server just left by a client turns the next one away for a moment ("Port's device
        // already in use"): each case meets a server that has had no client yet.
        ASSERT_TRUE(server.stop());
        ASSERT_TRUE(server.restart()) << server.error().toStdString();
        const qsizetype before = logged().size();
        QList<Finding> findings;
        QElapsedTimer took;
        took.start();
        EXPECT_EQ(diagnose(c.address, &findings), QString::fromLatin1(c.verdicts))
            << said(findings);
        std::cout << c.what << ": " << took.elapsed() << " ms" << std::endl;
        // Nothing of ours reached the node.
        if (!c.greetingReachesLine) {
            EXPECT_EQ(logged().mid(before), QStringList());
        }
        for (const Finding& f : findings) {
            EXPECT_FALSE(f.message.isEmpty());
            if (f.verdict == brisa::diagnosis::Verdict::Ok) continue;
            EXPECT_TRUE(f.message.contains(QString::fromUtf8(c.messageHas)))
                << f.message.toStdString();
            EXPECT_FALSE(f.fix.isEmpty()) << f.check.toStdString();
        }
    }
}

// The advice follows what the server said: a port another client holds is no RFC 2217 setting.
TEST_F(RemoteDiagnosisOnSer2net, APortAnotherClientHoldsGetsTheAdviceForThat) {
    const QString address = server.address(Accepter::Rfc2217);
    ztklink::NetSerialPort holder;
    holder.setAddress(std::get<ztklink::PortAddress>(ztklink::PortAddress::parse(address)));
    ASSERT_TRUE(holder.setPortOpen(true).ok());
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return holder.ready(); }, testsupport::scaledMs(5000)));
    QList<Finding> findings;
    EXPECT_EQ(diagnose(address, &findings), QStringLiteral("direccion=ok nombre=ok servidor=falla"))
        << said(findings);
    ASSERT_EQ(findings.size(), 3);
    EXPECT_TRUE(findings[2].message.contains(QStringLiteral("lo usa otro cliente")))
        << findings[2].message.toStdString();
    EXPECT_TRUE(findings[2].fix.contains(QStringLiteral("Otro cliente está conectado")))
        << findings[2].fix.toStdString();
    EXPECT_FALSE(findings[2].fix.contains(QStringLiteral("RFC 2217")))
        << findings[2].fix.toStdString();
    EXPECT_TRUE(holder.ready());
}

class NoBoxes : public brisa::MessagePresenter {
  public:
    void information(const QString&, const QString&) override {}
    void warning(const QString&, const QString&) override {}
};

// The window's link holds a port whose server hands it to the newest client ("kickolduser"):
// the diagnosis of that port says the window has it and does not connect, so the window keeps
// its link. Asked without that, a diagnosis would take the port away from the window.
TEST_F(RemoteDiagnosisOnSer2net, APortTheWindowHoldsIsNotConnectedToAgain) {
    const QString address = server.address(Accepter::Rfc2217Kick);
    NoBoxes messages;
    brisa::App app(messages);
    simtest::linkAppToSim(app, sim);
    ztklink::PortMap map;
    map.set(1, address);
    app.ZTK90->qtPort()->setPortMap(map);
    QStringList linkErrors;
    QObject::connect(app.ZTK90.get(), &ztklink::CommZTK90::ErrorComm,
                     [&](qint32, const QString& t) { linkErrors << t; });
    bool answered = false;
    QObject::connect(&app.dispatch, &brisa::exchange::Dispatch::queryCompleted,
                     [&] { answered = true; });
    const auto query = [&] {
        answered = false;
        app.form.cmdQuery.press();
        return testsupport::waitUntil([&] { return answered || !app.exchange.running(); },
                                      testsupport::scaledMs(8000)) &&
               answered;
    };
    // The window's link, open and set. At 1200 baud the query's automatic watchdog (the line
    // time and the server's allowance) leaves a busy machine room for the round trip.
    ASSERT_TRUE(app.ZTK90->setBaudios(1200).ok());
    ASSERT_TRUE(app.ZTK90->port().setPortOpen(true).ok());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !app.ZTK90->qtPort()->notReadyYet(); },
                                       testsupport::scaledMs(5000)));
    ASSERT_TRUE(query()) << app.form.lbStatus.caption().toStdString();

    brisa::diagnosis::Target target(address);
    target.heldHere = app.portDevices.linkHolds(address);
    EXPECT_TRUE(target.heldHere);
    QList<Finding> findings;
    EXPECT_EQ(diagnose(target, &findings), QStringLiteral("direccion=ok servidor=ok"))
        << said(findings);
    ASSERT_EQ(findings.size(), 2);
    EXPECT_TRUE(findings[1].message.contains(QStringLiteral("Esta ventana ya está conectada")))
        << said(findings);
    // The window's link is as it was: no word from it, and the node answers through it.
    ASSERT_TRUE(query()) << app.form.lbStatus.caption().toStdString();
    EXPECT_EQ(linkErrors, QStringList());

    // What the diagnosis spared it: a second client takes the port from the window.
    target.heldHere = false;
    diagnose(target);
    EXPECT_TRUE(
        testsupport::waitUntil([&] { return !linkErrors.isEmpty(); }, testsupport::scaledMs(5000)));
}

}  // namespace
