#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

#include "CommZTK90.h"
#include "Frame.h"
#include "ManualClock.h"
#include "NetSerialPort.h"
#include "QtPrinters.h"
#include "QtSerialPort.h"
#include "ReceiveEngine.h"
#include "TestTime.h"
#include "Wait.h"

using namespace ztklink;
using testsupport::scaledMs;
using testsupport::waitUntil;

namespace {

// Telnet command bytes and the COM port option code, used to script both sides of the RFC 2217
// exchange.
constexpr char Iac = char(255);
constexpr char Sb = char(250);
constexpr char Se = char(240);
constexpr char Do = char(253);
constexpr char Dont = char(254);
constexpr char Will = char(251);
constexpr char ComPort = char(44);

QByteArray bytes(std::initializer_list<int> list) {
    QByteArray b;
    for (int v : list) b.append(char(v));
    return b;
}

// Wraps a COM port subnegotiation as IAC SB 44, the body, IAC SE; the body is not escaped, so it
// must not hold 255.
QByteArray sb(std::initializer_list<int> body) {
    return QByteArray() + Iac + Sb + ComPort + bytes(body) + Iac + Se;
}

// The server's answers to 4800 8E2 as ser2net gives them.
QByteArray acks4800e82() {
    // Each answer is the request's code plus 100, as RFC 2217 servers reply, and the rate is four
    // big-endian bytes: 0x12C0 = 4800.
    return sb({101, 0, 0, 0x12, 0xC0}) + sb({102, 8}) + sb({103, 3}) + sb({104, 2});
}

TEST(PortAddress, ReadsTheFormsAndRefusesTheRest) {
    struct Case {
        const char* text;
        bool ok;
        bool rfc2217;
        bool tls;
        const char* host;
        int port;
        const char* refusalHas;
    };
    // isAddress accepts every text with a scheme, even ones parse refuses, and a refusal is
    // matched only on a fragment of its message. Schemes match regardless of case, and a bracketed
    // IPv6 host comes back without brackets.
    const Case cases[] = {
        {"tcp://127.0.0.1:4001", true, false, false, "127.0.0.1", 4001, ""},
        {"rfc2217://gabinete-3:2217", true, true, false, "gabinete-3", 2217, ""},
        {"RFC2217+TLS://srv.planta:9001?ca=/etc/ca.pem", true, true, true, "srv.planta", 9001, ""},
        {"tcp+tls://[::1]:9001?pin=/p/s.pem&cert=/p/c.pem&key=/p/c.key", true, false, true, "::1",
         9001, ""},
        {"tcp://host", false, false, false, "", 0, "puerto TCP"},
        {"tcp://:4001", false, false, false, "", 0, "falta el servidor"},
        {"udp://host:4001", false, false, false, "", 0, "tipo conocido"},
        {"tcp://host:4001/x", false, false, false, "", 0, "ruta"},
        // A certificate on a plain connection would suggest a security that is not there.
        {"tcp://host:4001?ca=/etc/ca.pem", false, false, false, "", 0, "tcp+tls://"},
        {"tcp+tls://host:4001?ca=/a&pin=/b", false, false, false, "", 0, "no los dos"},
        {"tcp+tls://host:4001?cert=/a", false, false, false, "", 0, "cert y key"},
        {"tcp+tls://host:4001?ca=", false, false, false, "", 0, "falta el archivo"},
        {"tcp+tls://host:4001?verify=no", false, false, false, "", 0, "no se conoce"},
    };
    for (const Case& c : cases) {
        const auto parsed = PortAddress::parse(QString::fromUtf8(c.text));
        EXPECT_TRUE(PortAddress::isAddress(QString::fromUtf8(c.text)));
        if (!c.ok) {
            const auto* why = std::get_if<QString>(&parsed);
            ASSERT_TRUE(why) << c.text;
            EXPECT_TRUE(why->contains(QString::fromUtf8(c.refusalHas)))
                << c.text << ": " << why->toStdString();
            continue;
        }
        const auto* a = std::get_if<PortAddress>(&parsed);
        ASSERT_TRUE(a) << c.text << ": " << std::get<QString>(parsed).toStdString();
        EXPECT_EQ(a->rfc2217, c.rfc2217) << c.text;
        EXPECT_EQ(a->tls, c.tls) << c.text;
        EXPECT_EQ(a->host, QString::fromUtf8(c.host)) << c.text;
        EXPECT_EQ(a->port, c.port) << c.text;
    }
    // A device path has no scheme, so it is not an address.
    EXPECT_FALSE(PortAddress::isAddress(QStringLiteral("/dev/ttyUSB0")));
}

TEST(PortAddress, ShownWithoutItsFiles) {
    PortMap map;
    map.set(2, QStringLiteral("rfc2217+tls://srv:9001?ca=/secret/ca.pem"));
    QtSerialPort port;
    port.setPortMap(map);
    ASSERT_TRUE(port.setCommPort(2));
    EXPECT_TRUE(port.remote());
    // deviceShown keeps the scheme, host and port but drops the query with its file paths.
    EXPECT_EQ(port.deviceShown(), QStringLiteral("rfc2217+tls://srv:9001"));
}

// A scripted server on 127.0.0.1: takes one client and records what it sends.
class ScriptedServer {
  public:
    ScriptedServer() {
        // Port 0 lets the system pick a free port, which port() reads back.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // Only the latest client is kept for send, drop and close, but bytes from every client
            // add to got.
            client_ = server_.nextPendingConnection();
            ++connections;
            QObject::connect(client_, &QTcpSocket::readyRead,
                             [this, c = client_] { got += c->readAll(); });
        });
    }
    quint16 port() const { return server_.serverPort(); }
    // got only grows, so a part seen once stays seen; callers clear it when later traffic must be
    // checked on its own.
    bool waitForBytes(const QByteArray& part) {
        return waitUntil([&] { return got.contains(part); }, scaledMs(5000));
    }
    void send(const QByteArray& b) {
        client_->write(b);
        client_->flush();
    }
    // abort resets the connection at once, where close lets it end in order. client_ is null
    // afterwards, so no send or close may follow a drop.
    void drop() {
        client_->abort();
        client_ = nullptr;
    }
    void close() { client_->disconnectFromHost(); }
    QByteArray got;
    int connections = 0;

  private:
    QTcpServer server_;
    QTcpSocket* client_ = nullptr;
};

// A port for RFC 2217 at 127.0.0.1:`port` that gives a server 300 ms to answer.
void aimQuickly(NetSerialPort& p, quint16 port) {
    // A short limit, so the cases with a silent server end quickly.
    p.setReadyTimeoutMs(300);
    PortAddress a;
    a.rfc2217 = true;
    a.host = QStringLiteral("127.0.0.1");
    a.port = port;
    p.setAddress(a);
}

class NetPortTest : public ::testing::Test {
  protected:
    // COM3 is the number the port puts in its error texts. Every onComm event is recorded, and
    // each Receive's input is appended to received.
    void open(bool rfc2217, const QString& settings = QStringLiteral("4800,e,8,2")) {
        PortAddress a;
        a.rfc2217 = rfc2217;
        a.host = QStringLiteral("127.0.0.1");
        a.port = server.port();
        port.setAddress(a);
        ASSERT_TRUE(port.setCommPort(3));
        ASSERT_TRUE(port.setSettings(settings));
        QObject::connect(&port, &SerialPort::onComm, [this] {
            events.push_back(port.commEvent());
            if (port.commEvent() == CommEvent::Receive) received += port.input();
        });
        ASSERT_TRUE(port.setPortOpen(true));
    }
    bool waitForEvent(int code) {
        return waitUntil(
            [&] { return std::find(events.begin(), events.end(), code) != events.end(); },
            scaledMs(5000));
    }
    // Opens over RFC 2217 and answers the negotiation as ser2net does.
    void openReady() {
        open(true);
        // Each step waits for the port's bytes before answering, so the server never runs ahead of
        // the negotiation; got is cleared so later checks see only traffic after ready.
        ASSERT_TRUE(server.waitForBytes(QByteArray() + Iac + Will + ComPort));
        server.send(QByteArray() + Iac + Do + ComPort);
        ASSERT_TRUE(server.waitForBytes(sb({4, 2})));
        server.send(acks4800e82());
        ASSERT_TRUE(waitUntil([&] { return port.ready(); }, scaledMs(5000)));
        server.got.clear();
    }

    ScriptedServer server;
    NetSerialPort port;
    std::vector<int> events;
    QByteArray received;
};

TEST_F(NetPortTest, Rfc2217SetsTheLineBeforeAnyDataAndEscapesIac) {
    open(true);
    // Given while connecting: waits for the line to be set.
    const QByteArray frame = bytes({0x01, 0xFF, 0x02, 0xFF, 0xFF});
    // Handed over before the line is set, the frame is held and counted in the output buffer.
    ASSERT_TRUE(port.output(frame));
    EXPECT_EQ(port.outBufferCount().value(), frame.size());
    ASSERT_TRUE(server.waitForBytes(QByteArray() + Iac + Will + ComPort));
    server.send(QByteArray() + Iac + Do + ComPort);
    // Baud 4800, 8 data bits, even parity, 2 stop bits, DTR off.
    for (const QByteArray& part :
         {sb({1, 0, 0, 0x12, 0xC0}), sb({2, 8}), sb({3, 3}), sb({4, 2}), sb({5, 9})})
        ASSERT_TRUE(server.waitForBytes(part)) << part.toHex().toStdString();
    // No part of the frame, in its escaped form, may reach the server before the settings are
    // acknowledged.
    EXPECT_FALSE(server.got.contains(bytes({0x01, 0xFF, 0xFF, 0x02})));
    EXPECT_FALSE(port.ready());

    server.send(acks4800e82());
    // What the server read off the line meanwhile is purged ahead of the frame.
    ASSERT_TRUE(
        server.waitForBytes(sb({12, 1}) + bytes({0x01, 0xFF, 0xFF, 0x02, 0xFF, 0xFF, 0xFF, 0xFF})));
    ASSERT_TRUE(waitForEvent(CommEvent::Send));
    // Confirms the purge, so whatever follows counts as data.
    server.send(sb({112, 1}));

    // From the server: doubled IAC, a notification and a split in the middle of a command.
    server.send(QByteArray() + char(0xAA) + Iac + Iac + Iac);
    // The first write ended with 0xAA, an IAC IAC pair for one 0xFF, and a lone IAC that this
    // write completes as a subnegotiation. That notification is dropped, CR NUL passes unchanged,
    // and the trailing IAC waits for the next write.
    server.send(QByteArray() + Sb + ComPort + char(107) + char(0) + Iac + Se + char(0x0D) +
                char(0x00) + Iac);
    // This IAC pairs with the one held over to give 0xFF, then 0x55 follows.
    server.send(QByteArray() + Iac + char(0x55));
    ASSERT_TRUE(waitUntil([&] { return received.size() >= 6; }, scaledMs(5000)));
    // Six bytes survive and nothing of the notification does.
    EXPECT_EQ(received, bytes({0xAA, 0xFF, 0x0D, 0x00, 0xFF, 0x55}));
}

TEST_F(NetPortTest, ASettingTheServerAnswersDifferentlyIsAnErrorAndNothingIsSent) {
    open(true);
    ASSERT_TRUE(port.output(bytes({0x01, 0x02})));
    ASSERT_TRUE(server.waitForBytes(QByteArray() + Iac + Will + ComPort));
    server.send(QByteArray() + Iac + Do + ComPort);
    ASSERT_TRUE(server.waitForBytes(sb({4, 2})));
    // The server keeps 9600 baud and no parity.
    server.send(sb({101, 0, 0, 0x25, 0x80}) + sb({102, 8}) + sb({103, 1}) + sb({104, 2}));
    // 0x2580 is 9600 and parity code 1 is not the 3 that was sent. The mismatch closes the port
    // with 380, names COM3 and both rates, and the held bytes never leave.
    ASSERT_TRUE(waitForEvent(CommEvent::DeviceLost));
    EXPECT_EQ(port.lastError().number, 380);
    const QString text = port.lastError().description;
    EXPECT_TRUE(text.contains(QStringLiteral("COM3"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("4800 baudios")) &&
                text.contains(QStringLiteral("9600 baudios")))
        << text.toStdString();
    EXPECT_FALSE(port.portOpen());
    EXPECT_FALSE(server.got.contains(bytes({0x01, 0x02})));
}

TEST_F(NetPortTest, AServerThatStaysSilentIsReportedAndGetsNoData) {
    struct Case {
        const char* what;
        bool acceptsComPort;  // answers DO COM-PORT-OPTION but acknowledges no setting
        const char* textHas;
    };
    // A server that says nothing of telnet is no RFC 2217 server; one that takes the COM port
    // option and then sets nothing has not confirmed the line.
    for (const Case& c :
         {Case{"never answers", false, "no negocia RFC 2217: ¿es un puerto tcp://?"},
          Case{"never acknowledges", true, "no confirmó"}}) {
        SCOPED_TRACE(c.what);
        ScriptedServer silent;
        NetSerialPort p;
        // Both cases end when the 300 ms limit expires, with error 8002 either way and the byte
        // 0x42 never sent.
        aimQuickly(p, silent.port());
        ASSERT_TRUE(p.setSettings(QStringLiteral("9600,n,8,1")));
        bool lost = false;
        QObject::connect(&p, &SerialPort::onComm,
                         [&] { lost |= p.commEvent() == CommEvent::DeviceLost; });
        ASSERT_TRUE(p.setPortOpen(true));
        ASSERT_TRUE(p.output(bytes({0x42})));
        ASSERT_TRUE(silent.waitForBytes(QByteArray() + Iac + Will + ComPort));
        if (c.acceptsComPort) silent.send(QByteArray() + Iac + Do + ComPort);
        ASSERT_TRUE(waitUntil([&] { return lost; }, scaledMs(5000)));
        EXPECT_EQ(p.lastError().number, 8002);
        EXPECT_TRUE(p.lastError().description.contains(QString::fromUtf8(c.textHas)))
            << p.lastError().description.toStdString();
        EXPECT_FALSE(silent.got.contains(char(0x42)));
    }
}

TEST_F(NetPortTest, AServerWithoutTheComPortOptionIsRefused) {
    open(true);
    ASSERT_TRUE(server.waitForBytes(QByteArray() + Iac + Will + ComPort));
    // DONT refuses the option, and the port gives up with 380 and a text naming RFC 2217.
    server.send(QByteArray() + Iac + Dont + ComPort);
    ASSERT_TRUE(waitForEvent(CommEvent::DeviceLost));
    EXPECT_EQ(port.lastError().number, 380);
    EXPECT_TRUE(port.lastError().description.contains(QStringLiteral("RFC 2217")));
}

TEST_F(NetPortTest, AServerThatTurnsTheConnectionAwayIsQuoted) {
    open(true);
    ASSERT_TRUE(server.waitForBytes(QByteArray() + Iac + Will + ComPort));
    // Text after DO, such as a refusal line, is quoted in the 8002 error and is not delivered as
    // received data.
    server.send(QByteArray() + Iac + Do + ComPort + "Port's device already in use\r\n");
    server.close();
    ASSERT_TRUE(waitForEvent(CommEvent::DeviceLost));
    EXPECT_EQ(port.lastError().number, 8002);
    EXPECT_TRUE(
        port.lastError().description.contains(QStringLiteral("\"Port's device already in use\"")))
        << port.lastError().description.toStdString();
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(NetPortTest, ClearingPurgesTheServerAndWhatIsHeldHere) {
    openReady();
    QObject::disconnect(&port, &SerialPort::onComm, nullptr, nullptr);  // nobody takes the input
    server.send(bytes({0x11, 0x22}));
    // With no listener, the two bytes stay in the port's input buffer.
    ASSERT_TRUE(waitUntil([&] { return port.inBufferCount().value() == 2; }, scaledMs(5000)));
    // clearInBuffer empties that buffer at once and asks the server to purge its receive side with
    // code 12, value 1; clearOutBuffer sends value 2.
    ASSERT_TRUE(port.clearInBuffer());
    EXPECT_EQ(port.inBufferCount().value(), 0);
    ASSERT_TRUE(server.waitForBytes(sb({12, 1})));
    ASSERT_TRUE(port.clearOutBuffer());
    ASSERT_TRUE(server.waitForBytes(sb({12, 2})));
}

// A reply left on the line by a connection that dropped reaches the server's buffer before
// the next request's frame: whatever the server forwards before it confirms the purge is
// not an answer. A server that never confirms one is waited for once, then no more.
TEST_F(NetPortTest, WhatArrivesBeforeThePurgeIsConfirmedIsNotAnAnswer) {
    struct Case {
        const char* what;
        bool confirms;
    };
    for (const Case& c : {Case{"confirms the purge", true}, Case{"never confirms it", false}}) {
        SCOPED_TRACE(c.what);
        ScriptedServer server;
        NetSerialPort p;
        aimQuickly(p, server.port());
        ASSERT_TRUE(p.setSettings(QStringLiteral("4800,e,8,2")));
        QByteArray got;
        QObject::connect(&p, &SerialPort::onComm, [&] {
            if (p.commEvent() == CommEvent::Receive) got += p.input();
        });
        ASSERT_TRUE(p.setPortOpen(true));
        // The purge asked for here goes out ahead of the next output, so 0x42 follows the purge
        // request.
        ASSERT_TRUE(p.clearInBuffer());
        ASSERT_TRUE(p.output(bytes({0x42})));
        ASSERT_TRUE(server.waitForBytes(QByteArray() + Iac + Will + ComPort));
        server.send(QByteArray() + Iac + Do + ComPort);
        ASSERT_TRUE(server.waitForBytes(sb({4, 2})));
        server.send(acks4800e82());
        ASSERT_TRUE(server.waitForBytes(sb({12, 1}) + char(0x42)));
        if (c.confirms) {
            server.send(bytes({0x99, 0x98}));  // the old reply
            // Bytes that arrive before the confirmation 112 1 are dropped, so only 0x43 reaches
            // the listener.
            server.send(sb({112, 1}) + bytes({0x43}));
            ASSERT_TRUE(waitUntil([&] { return !got.isEmpty(); }, scaledMs(5000)));
            EXPECT_EQ(got, bytes({0x43}));
        } else {
            // A timer started after the port's own and twice as long fires after it, even
            // with the slack both may take.
            QTimer later;
            later.setSingleShot(true);
            later.start(600);
            ASSERT_TRUE(waitUntil([&] { return !later.isActive(); }, scaledMs(5000)));
            // After the first unconfirmed purge the port no longer waits, so 0x45 is delivered
            // with no confirmation.
            ASSERT_TRUE(p.clearInBuffer());
            ASSERT_TRUE(p.output(bytes({0x44})));
            ASSERT_TRUE(server.waitForBytes(sb({12, 1}) + char(0x44)));
            server.send(bytes({0x45}));
            ASSERT_TRUE(waitUntil([&] { return !got.isEmpty(); }, scaledMs(5000)));
            EXPECT_EQ(got, bytes({0x45}));
        }
    }
}

TEST_F(NetPortTest, ADroppedConnectionIsReportedAndTheNextOpenConnectsAgain) {
    openReady();
    // The server resets the connection. The port reports 8020 with host and port, closes, and a
    // new open makes a second connection.
    server.drop();
    ASSERT_TRUE(waitForEvent(CommEvent::DeviceLost));
    EXPECT_EQ(port.lastError().number, 8020);
    EXPECT_TRUE(
        port.lastError().description.contains(QStringLiteral("127.0.0.1:%1").arg(server.port())))
        << port.lastError().description.toStdString();
    EXPECT_FALSE(port.portOpen());
    ASSERT_TRUE(port.setPortOpen(true));
    ASSERT_TRUE(waitUntil([&] { return server.connections == 2; }, scaledMs(5000)));
}

TEST_F(NetPortTest, RawBytesPassUnchanged) {
    open(false);
    const QByteArray all = [] {
        QByteArray b;
        for (int i = 0; i < 256; ++i) b.append(char(i));
        return b;
    }();
    ASSERT_TRUE(port.output(all));
    ASSERT_TRUE(waitUntil([&] { return server.got.size() >= all.size(); }, scaledMs(5000)));
    EXPECT_EQ(server.got, all);
    server.send(all);
    ASSERT_TRUE(waitUntil([&] { return received.size() >= all.size(); }, scaledMs(5000)));
    EXPECT_EQ(received, all);
}

// The automatic watchdog allows for the network, and a request it gave up while the server
// had not yet set the line is dropped, never sent late.
TEST(NetPort, WatchdogAllowsForTheNetworkAndAGivenUpRequestIsNeverSent) {
    ScriptedServer server;
    testsupport::ManualClock clock;
    CommZTK90 ztk(std::make_unique<QtSerialPort>(), clock);
    PortMap map;
    // The port map sends COMM 1 to the scripted server over RFC 2217.
    map.set(1, QStringLiteral("rfc2217://127.0.0.1:%1").arg(server.port()));
    ztk.qtPort()->setPortMap(map);
    ASSERT_TRUE(ztk.setCOMM(1));
    ASSERT_TRUE(ztk.setBaudios(9600));
    ztk.setPuertoPLC(B);
    // In automatic mode the watchdog time is autoWatchdogMs for the rate plus
    // RemoteWatchdogAllowanceMs for a remote port.
    ztk.setWatchDogAuto(true);
    int watchdogs = 0, replies = 0;
    QObject::connect(&ztk, &CommZTK90::PerroGuardian, [&] { ++watchdogs; });
    QObject::connect(&ztk, &CommZTK90::RespuestaPLC, [&] { ++replies; });

    ASSERT_TRUE(ztk.RecibirPLC(1, 5));
    ASSERT_TRUE(server.waitForBytes(QByteArray() + Iac + Will + ComPort));
    // One millisecond short of that total nothing fires; the next millisecond fires the watchdog
    // exactly once.
    clock.advance(autoWatchdogMs(9600) + RemoteWatchdogAllowanceMs - 1);
    EXPECT_EQ(watchdogs, 0);
    clock.advance(1);
    EXPECT_EQ(watchdogs, 1);

    // The server sets the line only now: the request given up must not follow.
    server.send(QByteArray() + Iac + Do + ComPort);
    // Model B at 9600 baud asks for one stop bit.
    ASSERT_TRUE(server.waitForBytes(sb({4, 1})));
    // Data after the acknowledgements reaches the driver only once the line is ready, which
    // is when a pending request would have gone out.
    server.send(sb({101, 0, 0, 0x25, 0x80}) + sb({102, 8}) + sb({103, 1}) + sb({104, 1}) +
                char(0x55));
    // 0x55, sent after the acknowledgements, reaches the input buffer only once the line is ready.
    ASSERT_TRUE(
        waitUntil([&] { return ztk.port().inBufferCount().valueOr(0) > 0; }, scaledMs(5000)));
    // A second request follows it on the same connection: its frame is the only one.
    const QByteArray request = [] {
        // Built by hand: id 1, a read of block 5, zero data and a sealed checksum, the same frame
        // the given-up request would have carried.
        frame::Bytes f{};
        f[0] = 1;
        const auto a = frame::blockAddress(5, false);
        f[1] = a.command;
        f[2] = a.blockByte;
        frame::seal(f);
        return frame::toByteArray(f);
    }();
    ASSERT_TRUE(ztk.RecibirPLC(1, 5));
    ASSERT_TRUE(server.waitForBytes(request));
    // Exactly one copy arrives, because the first request, given up by the watchdog, was never
    // sent.
    EXPECT_EQ(server.got.count(request), 1);
}

TEST(NetPort, AClosedPortIsRefusedNamingTheServer) {
    quint16 freePort = 0;
    {
        // The listener closes when s leaves the block, so nothing listens on freePort and the
        // connection is refused.
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        freePort = s.serverPort();
    }
    NetSerialPort p;
    PortAddress a;
    a.host = QStringLiteral("127.0.0.1");
    a.port = freePort;
    p.setAddress(a);
    bool lost = false;
    QObject::connect(&p, &SerialPort::onComm,
                     [&] { lost |= p.commEvent() == CommEvent::DeviceLost; });
    ASSERT_TRUE(p.setPortOpen(true));
    ASSERT_TRUE(waitUntil([&] { return lost; }, scaledMs(5000)));
    // A refused connection gives 8002, with "rechazó" and host:port in the text.
    EXPECT_EQ(p.lastError().number, 8002);
    EXPECT_TRUE(p.lastError().description.contains(QStringLiteral("rechazó")));
    EXPECT_TRUE(p.lastError().description.contains(QStringLiteral("127.0.0.1:%1").arg(freePort)));
}

}  // namespace
