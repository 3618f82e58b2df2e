/*
 * Runs the real CommZTK90 against a pseudo-terminal, with the test playing the node: it reads the
 * driver's 20-byte request from the other end and writes back a reply, a spoiled frame or nothing
 * at all. SetUp maps port number 1 to the pty's slave path, opens it through setCOMM and sets the
 * watchdog, and each ErrorComm is kept as "number text" for the tests to compare. Every wait goes
 * through scaledMs, so a loaded machine stretches the timeouts. The last test points a port number
 * at a device that does not exist and expects an error followed by the watchdog.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "CommZTK90.h"
#include "Pty.h"
#include "QtPrinters.h"
#include "QtSerialPort.h"
#include "TestTime.h"
#include "Wait.h"

using namespace ztklink;
using testsupport::Pty;
using testsupport::waitUntil;

namespace {

// The watchdog has to outlast the test's own turn at playing the node (seeing the request,
// writing the reply: a few milliseconds quiet), scaled for a loaded machine.
const int WatchdogMs = testsupport::scaledMs(300);

// The real driver on a real serial device (a pseudo-terminal); the test plays the node.
class DriverOnPty : public ::testing::Test {
  protected:
    // The map has to be set before setCOMM(1) so that port 1 resolves to the pty's slave path.
    void SetUp() override {
        ASSERT_TRUE(pty.ok());
        ztk.readProperties(MemoryPropertyStore{});
        PortMap map;
        map.set(1, pty.slavePath());
        ztk.qtPort()->setPortMap(map);
        ASSERT_TRUE(ztk.setCOMM(1).ok());
        ztk.setPuertoPLC(B);
        ASSERT_TRUE(ztk.setWatchDogTime(WatchdogMs).ok());
        QObject::connect(&ztk, &CommZTK90::ErrorComm, [this](qint32 n, const QString& d) {
            errors << QStringLiteral("%1 %2").arg(n).arg(d);
        });
    }

    // Waits for one whole request frame from the driver.
    QByteArray nextRequest() {
        // A request frame is 20 bytes. Anything received beyond the first 20 is taken and dropped
        // with it. An empty array on timeout makes the callers' size or hex checks fail.
        if (!waitUntil([&] { return pty.received().size() >= 20; }, testsupport::scaledMs(2000)))
            return {};
        const QByteArray all = pty.takeReceived();
        return all.left(20);
    }

    Pty pty;
    CommZTK90 ztk;
    QStringList errors;
};

TEST_F(DriverOnPty, ReadsABlock) {
    QSignalSpy replies(&ztk, &CommZTK90::RespuestaPLC);
    // RecibirPLC(1, 7) asks node 1 for block 7. RespuestaPLC then carries the id, the block and
    // the command, in that order, as the check on replies[0] shows.
    ASSERT_TRUE(ztk.RecibirPLC(1, 7));
    const QByteArray request = nextRequest();
    ASSERT_EQ(request.toHex(), QByteArray("010b0700000000000000000000000000000000"
                                          "0d"));

    frame::Data d{};
    // The data bytes run from 0xF0 to 0xFF, so each Dato(i) can be matched to its own place in the
    // reply.
    for (int i = 0; i < 16; ++i) d[i] = static_cast<quint8>(0xF0 + i);
    pty.write(frame::toByteArray(frame::blockFrame(1, 0x0B, 7, d)));
    ASSERT_TRUE(replies.wait(testsupport::scaledMs(2000)));
    EXPECT_EQ(replies[0], (QVariantList{quint8(1), quint8(7), quint8(0x0B)}));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(ztk.Dato(i).value(), 0xF0 + i);
    EXPECT_FALSE(ztk.WatchDogStatus());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(DriverOnPty, WritesABlockAndTakesTheAcknowledgement) {
    QSignalSpy replies(&ztk, &CommZTK90::RespuestaPLC);
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(ztk.setDato(i, i).ok());
    // Block 300 does not fit the one-byte block field. The request's third byte and the reply's
    // block are both 0x2C, which is 300 - 256 = 44.
    ASSERT_TRUE(ztk.EnviarPLC(1, 300));
    const QByteArray request = nextRequest();
    ASSERT_EQ(request.size(), 20);
    EXPECT_EQ(request.left(3).toHex(), QByteArray("011a2c"));
    pty.write(request);  // a node acknowledges with what it was sent
    ASSERT_TRUE(replies.wait(testsupport::scaledMs(2000)));
    EXPECT_EQ(replies[0], (QVariantList{quint8(1), quint8(0x2C), quint8(0x1A)}));
}

TEST_F(DriverOnPty, BadChecksumThenTheWatchdog) {
    QSignalSpy watchdog(&ztk, &CommZTK90::PerroGuardian);
    ASSERT_TRUE(ztk.RecibirPLC(1, 5));
    ASSERT_EQ(nextRequest().size(), 20);
    QByteArray bad = frame::toByteArray(frame::blockFrame(1, 0x0B, 5, {}));
    // Inverting every bit of the last byte spoils the frame, and the driver reports error 93. No
    // good reply follows, so the watchdog fires after its time.
    bad[19] = static_cast<char>(bad[19] ^ 0xFF);
    pty.write(bad);
    ASSERT_TRUE(watchdog.wait(WatchdogMs + testsupport::scaledMs(2000)));
    EXPECT_EQ(errors, QStringList({"93 Los datos recibidos no son validos (no da checksum)"}));
}

TEST_F(DriverOnPty, SilentPeerEndsInTheWatchdogAfterItsTime) {
    QSignalSpy watchdog(&ztk, &CommZTK90::PerroGuardian);
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(ztk.RecibirPLC(1, 5));
    ASSERT_TRUE(watchdog.wait(WatchdogMs + testsupport::scaledMs(2000)));
    // The watchdog must not fire early; 10 ms of slack is allowed.
    EXPECT_GE(t.elapsed(), WatchdogMs - 10);
    EXPECT_TRUE(errors.isEmpty());
}

TEST(DriverPortErrors, MissingDeviceIsReportedAndTheWatchdogFollows) {
    CommZTK90 ztk;
    ztk.readProperties(MemoryPropertyStore{});
    PortMap map;
    map.set(2, QStringLiteral("/dev/no-such-serial-device"));
    ztk.qtPort()->setPortMap(map);
    ASSERT_TRUE(ztk.setCOMM(2).ok());
    ASSERT_TRUE(ztk.setWatchDogTime(100).ok());
    QSignalSpy errors(&ztk, &CommZTK90::ErrorComm);
    QSignalSpy watchdog(&ztk, &CommZTK90::PerroGuardian);
    // RecibirPLC still accepts the request. The open failure is raised as ErrorComm 8002 before
    // the call returns, which is why the count is checked without waiting; the watchdog follows
    // after the 100 ms set above.
    EXPECT_TRUE(ztk.RecibirPLC(1, 5));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0][0].toInt(), 8002);
    EXPECT_TRUE(watchdog.wait(testsupport::scaledMs(2000)));
}

}  // namespace
