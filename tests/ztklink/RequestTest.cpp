/*
 * Drives the CommZTK90 driver through the fixture's fake serial port and checks what each request
 * does. The checks cover the bytes a request puts on the line, the events and return values for
 * bad arguments, and the port steps around a send. They also cover the refusal of busy or nested
 * requests and the indexed data accessors. Most tests compare port->written, the frames the driver
 * handed to the fake port, and takeEvents(), the driver's signals as text.
 */
#include "DriverFixture.h"

using namespace ztklink;
using testsupport::FakeSerialPort;

namespace {

// Turns hex text into the bytes of an expected frame, so whole frames can be written out digit
// pair by digit pair.
QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

using Requests = DriverFixture;

// Every frame here is 20 bytes with the id first. Block 300 shows how a block of 256 or more is
// sent: its low eight bits, 0x2C, go in the block byte and the command byte changes from 0b to 1b.
TEST_F(Requests, EachOperationSendsItsFrame) {
    struct Case {
        const char* name;
        std::function<bool()> send;
        QByteArray frame;
    };
    const Case cases[] = {
        {"RecibirPLC(1, 5)", [&] { return ztk->RecibirPLC(1, 5); },
         hex("010b0500000000000000000000000000000000"
             "0f")},
        {"RecibirPLC(1, 300)", [&] { return ztk->RecibirPLC(1, 300); },
         hex("011b2c00000000000000000000000000000000"
             "36")},
        {"PorComando(1, 11, 5) is the same frame as RecibirPLC(1, 5)",
         [&] { return ztk->PorComando(1, 11, 5); },
         hex("010b0500000000000000000000000000000000"
             "0f")},
        {"LecturaAnalogica(1)", [&] { return ztk->LecturaAnalogica(1); },
         hex("01080000000000000000000000000000000000"
             "09")},
        {"EcrituraAnalogica(1)", [&] { return ztk->EcrituraAnalogica(1); },
         hex("01090000000000000000000000000000000000"
             "08")},
    };
    for (const auto& c : cases) {
        // Starts the fixture again so each case sees only its own frame and a transmit count of 1,
        // not the sum of the earlier cases.
        SetUp();
        ASSERT_TRUE(c.send()) << c.name;
        ASSERT_EQ(port->written.size(), 1) << c.name;
        EXPECT_EQ(port->written[0].toHex(), c.frame.toHex()) << c.name;
        // One call, one counted transmission.
        EXPECT_EQ(ztk->TXs(), 1) << c.name;
    }
}

// setDato(i, i + 1) fills indexes 0..15 with 1..16, which the write frame carries at offsets
// 3..18, right after id 01, command 0a and block 05.
TEST_F(Requests, WriteCarriesTheTransmitDataArea) {
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(ztk->setDato(i, i + 1).ok());
    ASSERT_TRUE(ztk->EnviarPLC(1, 5));
    EXPECT_EQ(port->written[0].toHex(), hex("010a05"
                                            "0102030405060708090a0b0c0d0e0f10"
                                            "1e")
                                            .toHex());
}

// Analog frames carry no block byte, so their 16 data bytes start at offset 2, one place earlier
// than in block frames.
TEST_F(Requests, AnalogRequestsShiftTheTransmitDataForGood) {
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(ztk->setDato(i, 0xA0 + i).ok());
    ASSERT_TRUE(ztk->LecturaAnalogica(1));
    const QByteArray analog = port->written[0];
    EXPECT_EQ(static_cast<quint8>(analog[2]), 0xA0);   // data index 0 at offset 2
    EXPECT_EQ(static_cast<quint8>(analog[17]), 0xAF);  // index 15 at offset 17
    // The byte after the data is sent as 0.
    EXPECT_EQ(static_cast<quint8>(analog[18]), 0x00);
    // The data area stays shifted: a following write sends it one place down, 0 last.
    ASSERT_TRUE(ztk->EnviarPLC(1, 5));
    const QByteArray write = port->written[1];
    // Former index 1 (0xA1) now leads at offset 3, so index i holds 0xA1 + i and 0xA0 is no longer
    // in the area.
    for (int i = 0; i < 15; ++i) EXPECT_EQ(static_cast<quint8>(write[3 + i]), 0xA1 + i) << i;
    EXPECT_EQ(static_cast<quint8>(write[18]), 0x00);
}

// A send returns true even when its id or block is out of range: the problem is told as ErrorComm
// number 6 and the frame still goes out with the value as given, e.g. id 0 gives head 00 0b 05.
// Valid blocks are 0..37 and 256..511, so 240 and 100 are told while 5 and 300 are not. Only a
// block outside 0..511, which fits no block byte, stops the send.
TEST_F(Requests, ArgumentProblemsAreReportedButTheFrameStillGoesOut) {
    struct Case {
        const char* name;
        std::function<bool()> send;
        QStringList events;
        QByteArray head;  // first three bytes sent, empty when nothing may be sent
    };
    const Case cases[] = {
        {"id 0",
         [&] { return ztk->RecibirPLC(0, 5); },
         {"ErrorComm 6 El ID está fuera del rango 1 - 255"},
         hex("000b05")},
        {"block 5", [&] { return ztk->EnviarPLC(1, 5); }, {}, hex("010a05")},
        {"block 300", [&] { return ztk->EnviarPLC(1, 300); }, {}, hex("011a2c")},
        {"block 240",
         [&] { return ztk->EnviarPLC(1, 240); },
         {"ErrorComm 6 El Bloque está fuera del rango 0 - 37; 256 - 511"},
         hex("010af0")},
        {"id 0 and block 100: the last problem is the one told",
         [&] { return ztk->RecibirPLC(0, 100); },
         {"ErrorComm 6 El Bloque está fuera del rango 0 - 37; 256 - 511"},
         hex("000b64")},
        {"block -1 has no block byte: nothing is sent",
         [&] { return ztk->RecibirPLC(1, -1); },
         {"ErrorComm 6 El Bloque está fuera del rango 0 - 37; 256 - 511"},
         {}},
        {"block 512 has no block byte: nothing is sent",
         [&] { return ztk->EnviarPLC(1, 512); },
         {"ErrorComm 6 El Bloque está fuera del rango 0 - 37; 256 - 511"},
         {}},
        {"raw commands do not check their block",
         [&] { return ztk->PorComando(1, 0x0A, 240); },
         {},
         hex("010af0")},
    };
    for (const auto& c : cases) {
        SetUp();
        // EXPECT rather than ASSERT, so one failing case still lets the rest report.
        EXPECT_TRUE(c.send()) << c.name;
        EXPECT_EQ(takeEvents(), c.events) << c.name;
        if (c.head.isEmpty()) {
            EXPECT_TRUE(port->written.isEmpty()) << c.name;
            EXPECT_EQ(ztk->TXs(), 0) << c.name;
            // With no frame, the transmit count stays 0 and the watchdog is not started; any
            // written frame, even one with a refused argument, starts it.
            EXPECT_FALSE(ztk->WatchDogStatus()) << c.name;
        } else {
            ASSERT_EQ(port->written.size(), 1) << c.name;
            EXPECT_EQ(port->written[0].left(3).toHex(), c.head.toHex()) << c.name;
            EXPECT_TRUE(ztk->WatchDogStatus()) << c.name;
        }
    }
}

// On a closed port a send first applies the line settings (4800 baud, even parity, 8 data bits, 2
// stop bits) and DTR off, then opens, clears both buffers and writes; once the port is open, later
// sends only clear and write.
TEST_F(Requests, StepsRunInOrderOnAClosedPort) {
    ASSERT_TRUE(ztk->EnviarPLC(1, 5));
    EXPECT_EQ(port->log, QStringList({"settings 4800,e,8,2", "dtr 0", "open", "clear in",
                                      "clear out", "output"}));
    port->log.clear();
    ASSERT_TRUE(ztk->RecibirPLC(1, 5));  // reads too empty what was received before them
    EXPECT_EQ(port->log, QStringList({"clear in", "clear out", "output"}));
}

// A read is refused while the port still holds queued output (3 bytes here): it returns false with
// no frame and no event. A write goes ahead, discarding that output first, so the queue reads 0
// afterwards.
TEST_F(Requests, ReadWaitsForQueuedOutputWriteDiscardsIt) {
    ASSERT_TRUE(ztk->RecibirPLC(1, 5));
    port->setQueuedOutput(3);
    EXPECT_FALSE(ztk->RecibirPLC(1, 6));
    EXPECT_EQ(port->written.size(), 1);
    EXPECT_TRUE(takeEvents().isEmpty());

    EXPECT_TRUE(ztk->EnviarPLC(1, 6));
    EXPECT_EQ(port->written.size(), 2);
    EXPECT_EQ(port->outBufferCount().value(), 0);
}

// When the queued-output count itself fails (error 8018), the read is treated as busy before any
// step: the port is not opened and nothing is logged.
TEST_F(Requests, ReadIsBusyWhenThePortCannotTellItsQueuedOutput) {
    port->failOn(FakeSerialPort::Member::OutCount, {8018, QStringLiteral("no")});
    EXPECT_FALSE(ztk->RecibirPLC(1, 5));
    EXPECT_FALSE(port->portOpen());
    EXPECT_TRUE(port->log.isEmpty());
}

// RecibirPLC(0, 5) raises ErrorComm for id 0 while it is still running, so the handler's five
// requests all come from inside that operation. Each returns false and sends nothing, leaving the
// outer frame as the only one written.
TEST_F(Requests, NestedRequestFromTheErrorHandlerOfTheSameOperationIsRefused) {
    QList<bool> nested;
    QObject::connect(ztk.get(), &CommZTK90::ErrorComm, [&] {
        nested << ztk->RecibirPLC(1, 5) << ztk->EnviarPLC(1, 5) << ztk->LecturaAnalogica(1)
               << ztk->EcrituraAnalogica(1) << ztk->PorComando(1, 1, 1);
    });
    EXPECT_TRUE(ztk->RecibirPLC(0, 5));
    EXPECT_EQ(nested, QList<bool>({false, false, false, false, false}));
    EXPECT_EQ(port->written.size(), 1);
    // Between operations the driver is free again.
    EXPECT_TRUE(ztk->RecibirPLC(1, 5));
}

// The open failure comes after the id 0 problem, so only error 8002 is told. The request still
// counts in TXs and starts the watchdog, which after 1000 ms on the fixture's clock reports
// PerroGuardian with 1 and 0, though no byte went out.
TEST_F(Requests, PortThatCannotOpenIsReportedOnceAndTheWatchdogStillRuns) {
    port->failOn(FakeSerialPort::Member::Open, {8002, QStringLiteral("No existe el puerto COM1")});
    EXPECT_TRUE(ztk->RecibirPLC(0, 5));  // the port failure comes last and wins
    EXPECT_EQ(ztk->TXs(), 1);
    EXPECT_TRUE(port->written.isEmpty());
    clock.advance(1000);
    EXPECT_EQ(takeEvents(),
              QStringList({"ErrorComm 8002 No existe el puerto COM1", "PerroGuardian 1 0 @1000"}));
}

// Dato and setDato take indexes 0..15. setWord and Word use two bytes, so they take 0..14 but keep
// the message that names 0..15. setWord(14, -2) stores 0xFFFE low byte first: 0xFE at index 14 and
// 0xFF at index 15, shown below at frame offsets 17 and 18.
TEST_F(Requests, DataPropertiesCheckTheirIndex) {
    EXPECT_TRUE(ztk->setDato(15, 255).ok());
    const Result badSet = ztk->setDato(16, 1);
    EXPECT_EQ(badSet.number(), 6);
    EXPECT_EQ(badSet.description(), QStringLiteral("El Indice está fuera del rango 0 - 15"));
    EXPECT_EQ(ztk->setDato(-1, 1).number(), 6);
    EXPECT_EQ(ztk->Dato(16).error().number, 6);
    EXPECT_EQ(ztk->Dato(-1).error().number, 6);

    ASSERT_TRUE(ztk->setWord(14, -2).ok());
    const Result badWord = ztk->setWord(15, 1);  // 15 is refused though the message names it
    EXPECT_EQ(badWord.number(), 6);
    EXPECT_EQ(badWord.description(), QStringLiteral("El Indice está fuera del rango 0 - 15"));
    EXPECT_EQ(ztk->Word(15).error().number, 6);

    ASSERT_TRUE(ztk->EnviarPLC(1, 5));
    EXPECT_EQ(static_cast<quint8>(port->written[0][3 + 14]), 0xFE);
    EXPECT_EQ(static_cast<quint8>(port->written[0][3 + 15]), 0xFF);
}

// Word(i) takes Dato(i) as the low byte and Dato(i + 1) as the high byte of a signed 16-bit value:
// 02 01 gives 0x0102 = 258, FF FF gives -1, and Word(1) spans 01 and FF to give 0xFF01 = -255.
TEST_F(Requests, WordReadsLittleEndianSigned) {
    ASSERT_TRUE(ztk->RecibirPLC(1, 5));
    ztklink::frame::Data d{};
    d[0] = 0x02;
    d[1] = 0x01;  // 258
    d[2] = 0xFF;
    d[3] = 0xFF;  // -1
    // A reply block frame from id 1 with command 0x0B and block 5, fed in as received bytes, fills
    // the data area that Word reads.
    port->receive(ztklink::frame::toByteArray(ztklink::frame::blockFrame(1, 0x0B, 5, d)));
    EXPECT_EQ(ztk->Word(0).value(), 258);
    EXPECT_EQ(ztk->Word(2).value(), -1);
    EXPECT_EQ(ztk->Word(1).value(), static_cast<qint16>(0xFF01));
}

// The analog reply keeps its data at frame offset 2, yet it reads back at Dato(0..15) like a block
// reply. The reply event reports the byte at offset 2, 160 = 0xA0, where a block byte would sit,
// and then command 8.
TEST_F(Requests, AnalogReplyDataIsReadAtTheUsualIndexes) {
    ASSERT_TRUE(ztk->LecturaAnalogica(1));
    ztklink::frame::Data d{};
    for (int i = 0; i < 16; ++i) d[i] = static_cast<quint8>(0xA0 + i);
    port->receive(ztklink::frame::toByteArray(ztklink::frame::analogFrame(1, 0x08, d)));
    EXPECT_EQ(takeEvents(), QStringList({"RespuestaPLC 1 160 8"}));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(ztk->Dato(i).value(), 0xA0 + i) << i;
}

// Version() is static, so this test needs no fixture.
TEST(DriverIdentity, VersionText) { EXPECT_EQ(CommZTK90::Version(), QStringLiteral("1.00.000")); }

}  // namespace
