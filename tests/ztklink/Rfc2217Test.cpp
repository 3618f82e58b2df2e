/*
 * Checks Rfc2217Negotiation, the Telnet COM port control side of a network link, on bytes alone.
 * Driven records what it sends, the data bytes it passes on and each callback, and each test feeds
 * server bytes to take() and compares all three. The client offers binary and the COM port option.
 * It holds its line settings until the server agrees to the option, then sends them and checks the
 * server's acknowledgements against what it asked.
 */
#include <gtest/gtest.h>

#include "QtPrinters.h"
#include "Rfc2217.h"

using namespace ztklink;

namespace {

// Telnet command codes: IAC starts a command, SB and SE bracket a subnegotiation, and WILL, WONT,
// DO and DONT negotiate an option.
constexpr int Iac = 255, Sb = 250, Se = 240, Will = 251, Wont = 252, Do = 253, Dont = 254;
// Telnet option number of the COM port control option.
constexpr int ComPort = 44;

// Turns small ints into bytes, so values like 255 need no casts at the call site.
QByteArray bytes(std::initializer_list<int> list) {
    QByteArray b;
    for (int v : list) b.append(char(v));
    return b;
}

// A COM port subnegotiation: IAC SB 44, the body as given, IAC SE. The body is not escaped here,
// so callers double any IAC in it themselves.
QByteArray sb(std::initializer_list<int> body) {
    return bytes({Iac, Sb, ComPort}) + bytes(body) + bytes({Iac, Se});
}

// The negotiation driven on bytes alone: what it sends, the data it passes on and what it tells
// its port, in order.
struct Driven {
    QByteArray sent;
    QByteArray data;
    QStringList told;
    // The callbacks capture this and only log, except that a refusal closes the negotiation while
    // closeOnRefusal is set; that closing is what makes the rest of the same input be dropped.
    Rfc2217Negotiation negotiation{{
        .send = [this](const QByteArray& b) { sent += b; },
        .data = [this](char c) { data += c; },
        .heardTelnet = [this] { told << "heard"; },
        .lineSet = [this] { told << "set"; },
        .refused =
            [this](Rfc2217Negotiation::Refusal r, const QString& asked, const QString& given) {
                told << (r == Rfc2217Negotiation::Refusal::ComPort
                             ? QStringLiteral("refused com port")
                             : QStringLiteral("refused %1 / %2").arg(asked, given));
                if (closeOnRefusal) negotiation.close();
            },
        .receivePurged = [this] { told << "purged"; },
    }};
    // Read only when a refusal arrives, so it may be declared after the negotiation that uses it.
    bool closeOnRefusal = true;

    explicit Driven(const char* settings = "4800,e,8,2") {
        // reset() and then setLine() send nothing yet: the settings wait for the server's DO COM
        // port.
        negotiation.reset();
        negotiation.setLine(*LineSettings::parse(QString::fromLatin1(settings)));
    }
};

// What the client sends once the server agrees to the COM port option for 4800 8E2, DTR off.
QByteArray setLine4800e82() {
    // WILL COM port comes first because the server's DO arrives before any offer. It is followed
    // by baud 4800 as four big-endian bytes (0x12C0), data size 8, parity 3 (even), stop size 2,
    // control 9 (DTR off) and control 1 (no flow control).
    return bytes({Iac, Will, ComPort}) + sb({1, 0, 0, 0x12, 0xC0}) + sb({2, 8}) + sb({3, 3}) +
           sb({4, 2}) + sb({5, 9}) + sb({5, 1});
}

// The server answers each subcommand with the subcommand plus 100 and the value it set; the line
// is told "set" once these four match, with no control replies needed.
QByteArray acks4800e82() {
    return sb({101, 0, 0, 0x12, 0xC0}) + sb({102, 8}) + sb({103, 3}) + sb({104, 2});
}

TEST(Rfc2217Negotiation, AnswersTheServerAndSetsTheLine) {
    struct Case {
        const char* name;
        QByteArray fromServer;
        QByteArray sent;
        QByteArray data;
        QStringList told;
    };
    // The 9600 answer (0x2580) is refused, and the refusal closes the negotiation, so the 4800
    // acknowledgements after it bring no "set". Options other than binary and COM port get WONT or
    // DONT, and a repeated WILL binary gets no second answer. A doubled IAC and NOP (241) do not
    // count as heard Telnet. Only purges 1 and 3, the ones that include the receive side, are
    // told.
    const Case cases[] = {
        {"com port agreed, every setting acknowledged",
         bytes({Iac, Do, ComPort}) + acks4800e82(),
         setLine4800e82(),
         {},
         {"heard", "set"}},
        {"acknowledged across reads, with data between",
         bytes({Iac, Do, ComPort}) + sb({101, 0, 0, 0x12, 0xC0}) + "ab" + sb({102, 8}) +
             sb({103, 3}) + sb({104, 2}),
         setLine4800e82(),
         "ab",
         {"heard", "set"}},
        {"another speed is refused, naming both",
         bytes({Iac, Do, ComPort}) + sb({101, 0, 0, 0x25, 0x80}) + acks4800e82(),
         setLine4800e82(),
         {},
         {"heard", "refused 4800 baudios / 9600 baudios"}},
        {"another parity is refused",
         bytes({Iac, Do, ComPort}) + sb({103, 1}),
         setLine4800e82(),
         {},
         {"heard", "refused paridad par / paridad ninguna"}},
        {"the com port option refused",
         bytes({Iac, Dont, ComPort}),
         {},
         {},
         {"heard", "refused com port"}},
        {"options it does not know are declined",
         bytes({Iac, Do, 24, Iac, Will, 1}),
         bytes({Iac, Wont, 24, Iac, Dont, 1}),
         {},
         {"heard"}},
        {"binary is taken both ways, once",
         bytes({Iac, Will, 0, Iac, Do, 0, Iac, Will, 0}),
         bytes({Iac, Do, 0, Iac, Will, 0}),
         {},
         {"heard"}},
        {"a doubled IAC is one data byte; NOP is nothing",
         bytes({'x', Iac, Iac, 'y', Iac, 241, 'z'}),
         {},
         bytes({'x', Iac, 'y', 'z'}),
         {}},
        {"a purge of what it received is confirmed",
         sb({112, 1}) + sb({112, 2}) + sb({112, 3}),
         {},
         {},
         {"heard", "purged", "purged"}},
    };
    for (const Case& c : cases) {
        Driven d;
        // A fresh Driven for each case, so nothing carries over between cases.
        d.negotiation.take(c.fromServer);
        EXPECT_EQ(d.sent.toHex(' '), c.sent.toHex(' ')) << c.name;
        EXPECT_EQ(d.data.toHex(' '), c.data.toHex(' ')) << c.name;
        EXPECT_EQ(d.told, c.told) << c.name;
    }
}

// One byte per take() must give the same output, so the parser keeps its place inside a command, a
// subnegotiation and a doubled IAC across calls.
TEST(Rfc2217Negotiation, TakesBytesOneAtATimeAsWhole) {
    Driven whole, split;
    const QByteArray server = bytes({Iac, Do, ComPort}) + acks4800e82() + bytes({'a', Iac, Iac});
    whole.negotiation.take(server);
    for (char c : server) split.negotiation.take(QByteArray(1, c));
    EXPECT_EQ(split.sent, whole.sent);
    EXPECT_EQ(split.data, whole.data);
    EXPECT_EQ(split.told, whole.told);
    EXPECT_EQ(split.told, QStringList({"heard", "set"}));
}

TEST(Rfc2217Negotiation, OffersOnceSendsNewSettingsAndStopsWhenClosed) {
    Driven d;
    // The second offer sends nothing: binary both ways and WILL COM port go out once per
    // connection.
    d.negotiation.offer();
    d.negotiation.offer();
    EXPECT_EQ(d.sent, bytes({Iac, Will, 0, Iac, Do, 0, Iac, Will, ComPort}));

    // Settings and DTR are only kept until the server agrees to the option, then sent at once.
    d.sent.clear();
    // With the option not yet agreed, setDtr only stores DTR on; it goes out later as control 8
    // after the line settings.
    d.negotiation.setDtr(true);
    EXPECT_TRUE(d.sent.isEmpty());
    // The offer already sent WILL COM port, so the server's DO is answered with the settings
    // alone.
    d.negotiation.take(bytes({Iac, Do, ComPort}) + acks4800e82());
    EXPECT_TRUE(d.negotiation.comPortOn());
    EXPECT_EQ(d.sent, sb({1, 0, 0, 0x12, 0xC0}) + sb({2, 8}) + sb({3, 3}) + sb({4, 2}) +
                          sb({5, 8}) + sb({5, 1}));
    d.sent.clear();
    // Once the option is on, a new line setting is sent at once and without the control
    // subcommands; 255 baud is 00 00 00 FF.
    d.negotiation.setLine(*LineSettings::parse(QStringLiteral("255,n,7,1")));
    // A value byte that is IAC goes doubled.
    EXPECT_EQ(d.sent, sb({1, 0, 0, 0, Iac, Iac}) + sb({2, 7}) + sb({3, 1}) + sb({4, 1}));

    // A refusal that closes the connection drops the rest of what came with it.
    d.told.clear();
    d.data.clear();
    // An acknowledgement of 4800 against the 255 that was asked is a refusal; closing in the
    // callback discards "late" and turns the option off.
    d.negotiation.take(sb({101, 0, 0, 0x12, 0xC0}) + bytes({'l', 'a', 't', 'e'}));
    EXPECT_EQ(d.told, QStringList({"refused 255 baudios / 4800 baudios"}));
    EXPECT_TRUE(d.data.isEmpty());
    EXPECT_FALSE(d.negotiation.comPortOn());

    // A new connection starts over: the offer is made again.
    d.sent.clear();
    // reset() also clears heardTelnet and the record of the offer, so offer() sends all three
    // again.
    d.negotiation.reset();
    EXPECT_FALSE(d.negotiation.heardTelnet());
    d.negotiation.offer();
    EXPECT_EQ(d.sent, bytes({Iac, Will, 0, Iac, Do, 0, Iac, Will, ComPort}));
}

TEST(Rfc2217Negotiation, CommandsAndDataAreEscaped) {
    // escape doubles each IAC in data, command() wraps a subcommand and escapes its value, and
    // purge(PurgeReceive) is subcommand 12 with value 1.
    EXPECT_EQ(Rfc2217Negotiation::escape(bytes({1, Iac, 2})), bytes({1, Iac, Iac, 2}));
    EXPECT_EQ(Rfc2217Negotiation::purge(Rfc2217Negotiation::PurgeReceive), sb({12, 1}));
    EXPECT_EQ(Rfc2217Negotiation::command(1, bytes({0, 0, Iac, 0})), sb({1, 0, 0, Iac, Iac, 0}));
}

}  // namespace
