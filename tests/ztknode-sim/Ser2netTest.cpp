// The driver on a node behind Debian's ser2net: raw TCP, telnet with RFC 2217, and both inside
// TLS, against the simulator's pseudo-terminal.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QScopeGuard>
#include <cstdio>

#include "ClosedPort.h"
#include "DriverClient.h"
#include "Frame.h"
#include "NetSerialPort.h"
#include "QtPrinters.h"
#include "QtSerialPort.h"
#include "Ser2net.h"
#include "SimBehindSer2net.h"
#include "SimProcess.h"
#include "TestTime.h"
#include "Wait.h"

using namespace simtest;
using ztklink::frame::Data;
using Accepter = Ser2net::Accepter;

namespace {

const int Watchdog = testsupport::scaledMs(2000);

// What went over the line both ways, as the driver saw it, in the simulator log's form.
struct Tap {
    explicit Tap(ztklink::CommZTK90& c) {
        QObject::connect(
            &c, &ztklink::CommZTK90::frameTraffic,
            [this](ztklink::FrameDirection d, const QByteArray& bytes, ztklink::FrameVerdict) {
                if (bytes.isEmpty()) return;
                frames << QString::fromLatin1((d == ztklink::FrameDirection::ToNode ? "< " : "> ") +
                                              bytes.toHex(' ').toUpper());
            });
    }
    QStringList frames;
};

QString lastLineSettings(const QByteArray& out) {
    QString last;
    for (const QByteArray& l : out.split('\n'))
        if (l.startsWith("line ")) last = QString::fromLatin1(l);
    return last;
}

// Block 0, asked again while the server turns the connection away: for a few milliseconds
// after a client leaves, ser2net still holds the device and refuses the next one ("Port's
// device already in use"), which the driver reports as 8002; a later request connects again.
// Each attempt ends with its reply or a short watchdog.
bool readWhenServed(DriverClient& client) {
    QStringList said;
    auto& control = client.control();
    const int watchdog = control.WatchDogTime();
    // Short, so a turned-away attempt ends soon, but long enough for a served one's reply on
    // a busy machine: a request given up while its reply was on the way would have reached
    // the node after all, and the frames the node saw would not be the ones counted here.
    (void)control.setWatchDogTime(testsupport::scaledMs(150));
    const auto c = QObject::connect(&control, &ztklink::CommZTK90::ErrorComm,
                                    [&](qint32, const QString& t) { said << t; });
    const auto restore = qScopeGuard([&] {
        QObject::disconnect(c);
        (void)control.setWatchDogTime(watchdog);
    });
    for (int attempt = 0; attempt < 50; ++attempt) {
        const std::size_t from = client.events.size();
        if (!control.RecibirPLC(1, 0)) break;
        const Event* outcome = nullptr;
        testsupport::waitUntil(
            [&] {
                for (std::size_t i = from; i < client.events.size(); ++i) {
                    const Event& e = client.events[i];
                    if (e.kind == Event::Reply || e.kind == Event::Watchdog) {
                        outcome = &client.events[i];
                        return true;
                    }
                }
                return false;
            },
            testsupport::scaledMs(5000));
        if (!outcome) break;
        if (outcome->kind == Event::Reply) return true;
    }
    std::fprintf(stderr, "%s\n", qPrintable(said.join(u'\n')));
    return false;
}

class OnSer2net : public SimBehindSer2net {};

TEST_F(OnSer2net, ProgramQueryAndReadBackFrameExactOnEveryAccepter) {
    struct Case {
        Accepter accepter;
        int baud;
        ztklink::ModeloPuertoPLC model;
        const char* lineSeen;  // what the simulator's terminal was set to
    };
    const Case cases[] = {
        {Accepter::Raw, 9600, ztklink::B, "line 9600 8 1"},
        {Accepter::Rfc2217, 4800, ztklink::A, "line 4800 8 2"},
        {Accepter::RawTls, 9600, ztklink::B, "line 9600 8 1"},
        {Accepter::Rfc2217Tls, 9600, ztklink::B, "line 9600 8 1"},
        {Accepter::Rfc2217, 19200, ztklink::A, "line 19200 8 2"},
    };
    const Data header{0x0F, 0x00, 0xFF, 0xFF, 3, 4, 0x80, 0x25, 0x00, 0x4B, 1, 0, 0, 3, 0, 0};
    QStringList expected;
    for (const Case& c : cases) {
        const QString address = server.address(c.accepter);
        SCOPED_TRACE(address.toStdString());
        DriverClient client(address, c.baud, c.model, Watchdog);
        ASSERT_EQ(client.control().qtPort()->deviceShown(), address.section(u'?', 0, 0));
        Tap all(client.control());
        ASSERT_TRUE(readWhenServed(client));
        // Requests turned away never reached the node: the last one and its reply did.
        expected += all.frames.mid(all.frames.size() - 2);
        Tap tap(client.control());
        const auto ack = client.write(5, header);
        ASSERT_TRUE(ack);
        EXPECT_EQ(*ack, header);
        const auto image = client.read(115);  // the header's last bytes in the memory image
        ASSERT_TRUE(image);
        EXPECT_EQ(lastLineSettings(sim.standardOutput()), QString::fromLatin1(c.lineSeen));
        expected += tap.frames;
        EXPECT_EQ(tap.frames.size(), 4);
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return logged().size() >= expected.size(); },
                                       testsupport::scaledMs(5000), 20));
    EXPECT_EQ(logged(), expected);
}

TEST_F(OnSer2net, IacBytesInEveryPositionOfAFrame) {
    struct Case {
        const char* what;
        int block;
        Data data;
    };
    std::vector<Case> cases;
    for (int i = 0; i < ztklink::frame::DataSize; ++i) {
        Data d{};
        d[i] = 0xFF;
        cases.push_back({"one 0xFF", 31, d});
    }
    Data all;
    all.fill(0xFF);
    cases.push_back({"all 0xFF", 31, all});
    // Block 511 goes out as block byte 0xFF; the data makes the checksum 0xFF as well.
    Data sum{};
    const auto at511 = ztklink::frame::blockAddress(511, true);
    sum[0] = static_cast<std::uint8_t>(1 ^ at511.command);
    const auto framed = ztklink::frame::blockFrame(1, at511.command, at511.blockByte, sum);
    ASSERT_EQ(framed[2], 0xFF);
    ASSERT_EQ(framed[19], 0xFF);
    cases.push_back({"block byte and checksum 0xFF", 511, sum});
    for (Accepter a : {Accepter::Raw, Accepter::Rfc2217, Accepter::Rfc2217Tls}) {
        DriverClient client(server.address(a), 9600, ztklink::B, Watchdog);
        ASSERT_TRUE(readWhenServed(client));
        Tap tap(client.control());
        for (const Case& c : cases) {
            SCOPED_TRACE(server.address(a).toStdString() + ", " + c.what);
            const auto ack = client.write(c.block, c.data);
            ASSERT_TRUE(ack);
            EXPECT_EQ(*ack, c.data);
            const auto back = client.read(c.block);
            ASSERT_TRUE(back);
            EXPECT_EQ(*back, c.data);
        }
        EXPECT_EQ(tap.frames.size(), 4 * cases.size());
    }
}

TEST_F(OnSer2net, APinnedServerCertificateIsTrustedAlone) {
    // No CA signs it for this client: the pinned copy is the whole trust.
    const QString address = QStringLiteral("rfc2217+tls://127.0.0.1:%1?pin=%2")
                                .arg(server.port(Accepter::Rfc2217Tls))
                                .arg(server.serverCertFile());
    DriverClient client(address, 4800, ztklink::A, Watchdog);
    ASSERT_TRUE(readWhenServed(client));
    EXPECT_EQ(lastLineSettings(sim.standardOutput()), QStringLiteral("line 4800 8 2"));
}

TEST_F(OnSer2net, AStoppedServerIsReportedAndTheNextRequestConnectsAgain) {
    DriverClient client(server.address(Accepter::Rfc2217), 4800, ztklink::A, Watchdog);
    ASSERT_TRUE(readWhenServed(client));
    const std::size_t from = client.events.size();
    ASSERT_TRUE(server.stop());
    const Event* lost = client.waitFor(from, Event::Error, testsupport::scaledMs(5000));
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->a, 8020);

    ASSERT_TRUE(server.restart()) << server.error().toStdString();
    ASSERT_TRUE(readWhenServed(client));
}

TEST_F(OnSer2net, RefusalsSayWhyAndSendNothing) {
    const quint16 closed = testsupport::closedLocalPort();
    ASSERT_NE(closed, 0);
    struct Case {
        const char* what;
        QString address;
        const char* textHas;
    };
    const Case cases[] = {
        {"a certificate of another CA",
         QStringLiteral("tcp+tls://127.0.0.1:%1?ca=%2")
             .arg(server.port(Accepter::RawTls))
             .arg(server.otherCaFile()),
         "no está firmado por la CA"},
        {"a server without TLS",
         QStringLiteral("rfc2217+tls://127.0.0.1:%1?ca=%2")
             .arg(server.port(Accepter::Rfc2217))
             .arg(server.caFile()),
         "TLS"},
        {"a pinned certificate that is not the server's",
         QStringLiteral("tcp+tls://127.0.0.1:%1?pin=%2")
             .arg(server.port(Accepter::RawTls))
             .arg(server.caFile()),
         "no es el fijado"},
        {"a closed port", QStringLiteral("rfc2217://127.0.0.1:%1").arg(closed),
         "rechazó la conexión"},
        {"an unknown host name", QStringLiteral("tcp://nodo-inexistente.invalid:4001"),
         "no se encuentra"},
    };
    QStringList written;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The refusal comes whatever the watchdog: a short one ends each request soon. One that
        // expires first says what the line still waited for; the refusal follows it.
        DriverClient client(c.address, 9600, ztklink::B, 300);
        Tap tap(client.control());
        QStringList texts;
        QObject::connect(&client.control(), &ztklink::CommZTK90::ErrorComm,
                         [&](qint32, const QString& t) { texts << t; });
        ASSERT_TRUE(client.control().RecibirPLC(1, 0));
        const auto refused = [&] { return !texts.filter(QString::fromUtf8(c.textHas)).isEmpty(); };
        ASSERT_TRUE(testsupport::waitUntil(refused, testsupport::scaledMs(8000)))
            << texts.join(u'\n').toStdString();
        for (const Event& e : client.events)
            if (e.kind == Event::Error) {
                EXPECT_EQ(e.a, 8002);
            }
        for (const QString& text : std::as_const(texts))
            EXPECT_TRUE(text.startsWith(QStringLiteral("COM1 ("))) << text.toStdString();
        // The watchdog still ends the request; the frame never went anywhere.
        ASSERT_TRUE(client.waitFor(0, Event::Watchdog, testsupport::scaledMs(8000)));
        EXPECT_EQ(client.control().port().outBufferCount().valueOr(-1), 0);
        written += tap.frames;
    }
    // A TLS greeting may have reached the line through a server without TLS; the request never.
    ASSERT_FALSE(written.isEmpty());
    for (const QString& frame : written)
        EXPECT_FALSE(logged().contains(frame)) << frame.toStdString();
}

// A server that speaks something else than the address says is named for what it speaks, and
// the node is not blamed: RFC 2217 asked of a raw port or of a TLS port, TLS asked of a raw
// port, a port another client holds. No request frame reaches the node where RFC 2217 was
// asked for (the few bytes of the offer may: the node takes no frame from them).
TEST_F(OnSer2net, EachServerIsNamedForWhatItSpeaks) {
    struct Case {
        const char* what;
        QString address;
        const char* textHas;
        bool offerOnly;  // RFC 2217 asked: nothing of ours but the offer may reach the line
    };
    const Case cases[] = {
        {"RFC 2217 asked of a raw port",
         QStringLiteral("rfc2217://127.0.0.1:%1").arg(server.port(Accepter::Raw)),
         "no negocia RFC 2217: ¿es un puerto tcp://?", true},
        {"RFC 2217 asked of a TLS port",
         QStringLiteral("rfc2217://127.0.0.1:%1").arg(server.port(Accepter::RawTls)), "habla TLS",
         true},
        {"TLS asked of a raw port",
         QStringLiteral("tcp+tls://127.0.0.1:%1?ca=%2")
             .arg(server.port(Accepter::Raw))
             .arg(server.caFile()),
         "no habla TLS", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case meets a server no client has just left.
        ASSERT_TRUE(server.stop());
        ASSERT_TRUE(server.restart()) << server.error().toStdString();
        const qsizetype before = logged().size();
        DriverClient client(c.address, 9600, ztklink::B, Watchdog);
        Tap tap(client.control());
        QStringList texts;
        QObject::connect(&client.control(), &ztklink::CommZTK90::ErrorComm,
                         [&](qint32, const QString& t) { texts << t; });
        QElapsedTimer took;
        took.start();
        ASSERT_TRUE(client.control().RecibirPLC(1, 0));
        const Event* e = client.waitFor(0, Event::Error, testsupport::scaledMs(8000));
        ASSERT_TRUE(e);
        const qint64 namedMs = took.elapsed();
        std::printf("%s: named in %lld ms\n", c.what, static_cast<long long>(namedMs));
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_TRUE(texts.first().contains(QString::fromUtf8(c.textHas)))
            << texts.join(u'\n').toStdString();
        EXPECT_FALSE(texts.first().contains(QStringLiteral("nodo no respondió")))
            << texts.first().toStdString();
        // Named before the node could be blamed: ahead of the watchdog's own event.
        ASSERT_TRUE(client.waitFor(0, Event::Watchdog, testsupport::scaledMs(8000)));
        EXPECT_EQ(client.events.front().kind, Event::Error);
        if (c.offerOnly) {
            // The server's own time to say nothing of telnet, and a margin.
            EXPECT_LT(namedMs, testsupport::scaledMs(ztklink::NetNegotiationTimeoutMs + 1000));
            EXPECT_EQ(logged().mid(before), QStringList());
        }
        // The request itself never reached the node.
        ASSERT_FALSE(tap.frames.isEmpty());
        for (const QString& frame : std::as_const(tap.frames))
            if (frame.startsWith(u'<')) {
                EXPECT_FALSE(logged().mid(before).contains(frame)) << frame.toStdString();
            }
    }
}

// A second client of a port that serves one at a time is told so, by what the server said,
// and the first one keeps working.
TEST_F(OnSer2net, APortAnotherClientHoldsIsNamedSo) {
    for (Accepter a : {Accepter::Raw, Accepter::Rfc2217}) {
        SCOPED_TRACE(server.address(a).toStdString());
        ASSERT_TRUE(server.stop());
        ASSERT_TRUE(server.restart()) << server.error().toStdString();
        DriverClient first(server.address(a), 9600, ztklink::B, Watchdog);
        ASSERT_TRUE(readWhenServed(first));
        DriverClient second(server.address(a), 9600, ztklink::B, Watchdog);
        QStringList texts;
        QObject::connect(&second.control(), &ztklink::CommZTK90::ErrorComm,
                         [&](qint32, const QString& t) { texts << t; });
        ASSERT_TRUE(second.control().RecibirPLC(1, 0));
        ASSERT_TRUE(second.waitFor(0, Event::Watchdog, testsupport::scaledMs(8000)));
        EXPECT_FALSE(
            texts.filter(QStringLiteral("lo usa otro cliente (dijo: \"Port already in use\")"))
                .isEmpty())
            << texts.join(u'\n').toStdString();
        EXPECT_TRUE(first.read(0));
    }
}

}  // namespace
