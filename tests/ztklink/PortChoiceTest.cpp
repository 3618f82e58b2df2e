/*
 * Checks that QtSerialPort, used through its SerialPort base, picks a LocalSerialPort or
 * NetSerialPort child on each open, from the PortMap entry for the current port number. A
 * pseudo-terminal stands in for the local line and a loopback QTcpServer for the network one, so
 * each open can be confirmed by the bytes that arrive. The second test feeds the same bad
 * arguments to the chosen port and to each implementation on its own, and expects identical
 * refusals.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include "LocalSerialPort.h"
#include "NetSerialPort.h"
#include "Pty.h"
#include "QtPrinters.h"
#include "QtSerialPort.h"
#include "Wait.h"

using namespace ztklink;
using testsupport::Pty;
using testsupport::waitUntil;

namespace {

// The port chooses its implementation each time it opens, from the device its number maps to:
// a local line, a server's port, and a local line again.
TEST(PortChoice, EachOpenTakesTheImplementationOfItsDevice) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    PortMap map;
    map.set(1, pty.slavePath());
    // The certificate path cannot be read, so this entry's open fails; that lets the test check
    // the refusal and see which child was made for it.
    map.set(2,
            QStringLiteral("tcp+tls://127.0.0.1:%1?ca=/nowhere/ca.pem").arg(server.serverPort()));
    map.set(3, QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort()));
    QtSerialPort port;
    SerialPort& seen = port;  // what the driver and hosts have
    ASSERT_TRUE(seen.setPortMap(map));

    // Deferred deletes are flushed first so that a child dropped with deleteLater by the previous
    // open no longer counts. The result is "both or none" when the swap left two children or zero.
    auto inUse = [&]() -> QString {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const bool local = port.findChild<LocalSerialPort*>();
        const bool net = port.findChild<NetSerialPort*>();
        return local && !net ? "local" : net && !local ? "net" : "both or none";
    };
    EXPECT_EQ(inUse(), "local");  // a closed port answers as a local line

    ASSERT_TRUE(seen.setCommPort(1));
    ASSERT_TRUE(seen.setPortOpen(true));
    EXPECT_EQ(inUse(), "local");
    EXPECT_FALSE(seen.remote());
    EXPECT_EQ(seen.deviceShown(), pty.slavePath());
    ASSERT_TRUE(seen.output("ab"));
    ASSERT_TRUE(waitUntil([&] { return pty.received() == "ab"; }, 2000));
    ASSERT_TRUE(seen.setPortOpen(false));

    // A server's address whose files cannot be read: refused by the network port, naming it.
    ASSERT_TRUE(seen.setCommPort(2));
    const Result files = seen.setPortOpen(true);
    EXPECT_EQ(files.number(), 380);
    EXPECT_TRUE(files.description().startsWith(
        QStringLiteral("COM2 (tcp+tls://127.0.0.1:%1): no se pudo leer").arg(server.serverPort())))
        << files.description().toStdString();
    EXPECT_EQ(inUse(), "net");
    EXPECT_TRUE(seen.remote());
    EXPECT_EQ(seen.deviceShown(),
              QStringLiteral("tcp+tls://127.0.0.1:%1").arg(server.serverPort()));

    ASSERT_TRUE(seen.setCommPort(3));
    ASSERT_TRUE(seen.setPortOpen(true));
    EXPECT_EQ(inUse(), "net");
    // An open network port reports RemoteWatchdogAllowanceMs as its adapter delay.
    EXPECT_EQ(seen.adapterDelayMs(), RemoteWatchdogAllowanceMs);
    // The connection must be accepted before the peer socket exists to read from; unique_ptr
    // deletes it at the end of the test.
    ASSERT_TRUE(waitUntil([&] { return server.hasPendingConnections(); }, 2000));
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
    ASSERT_TRUE(seen.output("cd"));
    ASSERT_TRUE(waitUntil([&] { return peer->bytesAvailable() >= 2; }, 2000));
    EXPECT_EQ(peer->readAll(), "cd");
    ASSERT_TRUE(seen.setPortOpen(false));

    ASSERT_TRUE(seen.setCommPort(1));
    ASSERT_TRUE(seen.setPortOpen(true));
    EXPECT_EQ(inUse(), "local");
    EXPECT_FALSE(seen.remote());
}

// Every port refuses the same arguments with the same failure, whichever implementation.
TEST(PortChoice, EveryPortChecksItsArgumentsTheSameWay) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    QtSerialPort chosen;
    PortMap map;
    map.set(1, pty.slavePath());
    ASSERT_TRUE(chosen.setPortMap(map));
    LocalSerialPort local;
    local.setDevice(pty.slavePath(), pty.slavePath(), QString());
    NetSerialPort net;
    // The same checks run on every implementation, and the class name from metaObject marks which
    // one failed.
    for (SerialPort* port : std::initializer_list<SerialPort*>{&chosen, &local, &net}) {
        const char* name = port->metaObject()->className();
        const Result number = port->setCommPort(0);
        EXPECT_EQ(number.error(), (Error{8002, QStringLiteral("Número de puerto no válido (0)")}))
            << name;
        const Result settings = port->setSettings(QStringLiteral("4800,x,8,1"));
        EXPECT_EQ(
            settings.error(),
            (Error{380, QStringLiteral("Configuración del puerto no válida (\"4800,x,8,1\")")}))
            << name;
        // The refused settings text leaves the default in place.
        EXPECT_EQ(port->settings(), QStringLiteral("9600,n,8,1")) << name;
        // None of these ports is open here, so clearing input and writing both fail with the same
        // number.
        EXPECT_EQ(port->clearInBuffer().number(), 8018) << name;
        EXPECT_EQ(port->output("x").number(), 8018) << name;
    }
    // Once open, a new port number is refused and the old one is kept.
    ASSERT_TRUE(chosen.setPortOpen(true));
    EXPECT_EQ(chosen.setCommPort(2).error(),
              (Error{8005, QStringLiteral("El puerto ya está abierto")}));
    EXPECT_EQ(chosen.commPort(), 1);
}

}  // namespace
