/*
 * Covers parsing of the settings text, the PortMap fallback to platform device names, and
 * QtSerialPort on a real pseudo-terminal: opening, moving bytes, clearing input, and losing the
 * device. Tests without the fixture check the error numbers and Spanish descriptions for devices
 * that are missing, busy, not permitted, or not character devices. Waits on I/O go through
 * waitUntil with a 2000 ms limit.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "Pty.h"
#include "QtPrinters.h"
#include "QtSerialPort.h"
#include "Unprivileged.h"
#include "Wait.h"

using namespace ztklink;
using testsupport::Pty;
using testsupport::waitUntil;

namespace {

TEST(LineSettings, ParsesTheSettingsText) {
    struct Case {
        const char* text;
        bool ok;
        int baud;
        char parity;
        int data;
        int stop;
        int bits;
    };
    // The accepted rows show that spaces are trimmed and the parity letter is lowercased. Their
    // bit counts add up as start bit plus data, parity and stop bits: "4800,e,8,2" gives 1+8+1+2 =
    // 12 and "9600,N,8,1" gives 1+8+0+1 = 10. The rejected rows have too few fields, a zero or
    // non-numeric baud, an unknown parity, 9 data bits or 3 stop bits.
    const Case cases[] = {
        {"4800,e,8,2", true, 4800, 'e', 8, 2, 12},
        {"9600,N,8,1", true, 9600, 'n', 8, 1, 10},
        {" 19200 , o , 7 , 1 ", true, 19200, 'o', 7, 1, 10},
        {"4800,e,8", false, 0, 0, 0, 0, 0},
        {"0,e,8,2", false, 0, 0, 0, 0, 0},
        {"abc,e,8,2", false, 0, 0, 0, 0, 0},
        {"4800,x,8,2", false, 0, 0, 0, 0, 0},
        {"4800,e,9,2", false, 0, 0, 0, 0, 0},
        {"4800,e,8,3", false, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto s = LineSettings::parse(QString::fromLatin1(c.text));
        ASSERT_EQ(s.has_value(), c.ok) << c.text;
        // A failed parse has no fields to compare.
        if (!s) continue;
        EXPECT_EQ(s->baud, c.baud) << c.text;
        EXPECT_EQ(s->parity, c.parity) << c.text;
        EXPECT_EQ(s->dataBits, c.data) << c.text;
        EXPECT_EQ(s->stopBits, c.stop) << c.text;
        EXPECT_EQ(s->bitsPerCharacter(), c.bits) << c.text;
    }
}

TEST(PortMap, HostEntriesWinOverThePlatformPattern) {
    PortMap map;
    // With no entry, port n maps to /dev/ttyS(n-1): 1 gives ttyS0 and 8 gives ttyS7.
    EXPECT_EQ(map.device(1), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(map.device(8), QStringLiteral("/dev/ttyS7"));
    map.set(3, QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"));
    EXPECT_EQ(map.device(3), QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"));
    map.set(4, QString());  // an empty entry falls back
    EXPECT_EQ(map.device(4), QStringLiteral("/dev/ttyS3"));
}

// Each test gets a fresh pseudo-terminal and a port with COM1 mapped to its slave side. The port
// is not opened here.
class QtSerialPortOnPty : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pty.ok());
        PortMap map;
        map.set(1, pty.slavePath());
        port.setPortMap(map);
        ASSERT_TRUE(port.setCommPort(1).ok());
    }
    Pty pty;
    QtSerialPort port;
};

TEST_F(QtSerialPortOnPty, OpensWithEvenParityAndTwoStopBitsAndDtrOff) {
    // A pseudo-terminal refuses parity and has no DTR line: that must not stop the opening.
    ASSERT_TRUE(port.setSettings(QStringLiteral("4800,e,8,2")).ok());
    ASSERT_TRUE(port.setDtrEnable(false).ok());
    const Result r = port.setPortOpen(true);
    ASSERT_TRUE(r.ok()) << r.description().toStdString();
    EXPECT_TRUE(port.portOpen());
    EXPECT_EQ(port.settings(), QStringLiteral("4800,e,8,2"));
    // valueOr(-1) turns a failed query into -1, so 0 means the query succeeded and nothing is
    // queued.
    EXPECT_EQ(port.outBufferCount().valueOr(-1), 0);
}

TEST_F(QtSerialPortOnPty, BytesPassUnchangedBothWays) {
    ASSERT_TRUE(port.setPortOpen(true).ok());
    QByteArray all;
    // All 256 byte values, zero and control characters included, must come through with no
    // translation in either direction.
    for (int i = 0; i < 256; ++i) all.append(static_cast<char>(i));

    ASSERT_TRUE(port.output(all).ok());
    ASSERT_TRUE(waitUntil([&] { return pty.received().size() >= all.size(); }, 2000));
    EXPECT_EQ(pty.takeReceived(), all);

    QByteArray got;
    // The handler drains input on every Receive event, so the buffer count reads 0 once all bytes
    // have arrived.
    QObject::connect(&port, &SerialPort::onComm, [&] {
        if (port.commEvent() == CommEvent::Receive) got.append(port.input());
    });
    pty.write(all);
    ASSERT_TRUE(waitUntil([&] { return got.size() >= all.size(); }, 2000));
    EXPECT_EQ(got, all);
    EXPECT_EQ(port.inBufferCount().valueOr(-1), 0);
}

TEST_F(QtSerialPortOnPty, ClearingTheInputDiscardsWaitingBytes) {
    ASSERT_TRUE(port.setPortOpen(true).ok());
    pty.write("abc");
    // valueOr(0) keeps the wait going while the count cannot be read.
    ASSERT_TRUE(waitUntil([&] { return port.inBufferCount().valueOr(0) == 3; }, 2000));
    ASSERT_TRUE(port.clearInBuffer().ok());
    EXPECT_EQ(port.inBufferCount().valueOr(-1), 0);
    EXPECT_TRUE(port.input().isEmpty());
}

TEST_F(QtSerialPortOnPty, ClosedPortReportsNoQueuedOutput) {
    EXPECT_FALSE(port.portOpen());
    // A closed port answers that nothing is queued instead of failing, but it still refuses to
    // write.
    const auto queued = port.outBufferCount();
    ASSERT_TRUE(queued.ok());
    EXPECT_EQ(queued.value(), 0);
    EXPECT_FALSE(port.output("x").ok());
}

TEST(QtSerialPortErrors, MissingDeviceIsRefusedInSpanishWithItsNumber) {
    QtSerialPort port;
    PortMap map;
    // Only COM2 is mapped, to a path that does not exist; the description must name both the port
    // and the path.
    map.set(2, QStringLiteral("/dev/no-such-serial-device"));
    port.setPortMap(map);
    ASSERT_TRUE(port.setCommPort(2).ok());
    const Result r = port.setPortOpen(true);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.number(), 8002);
    EXPECT_TRUE(r.description().contains(QStringLiteral("COM2"))) << r.description().toStdString();
    EXPECT_TRUE(r.description().contains(QStringLiteral("/dev/no-such-serial-device")));
    EXPECT_FALSE(port.portOpen());
}

// The two refusals that look alike to Qt say what the user can do about each.
TEST_F(QtSerialPortOnPty, APortHeldByAnotherProgramIsSaidToBeInUse) {
    // The fixture's port holds the slave open, so a second port on the same path is refused while
    // the first stays open. The advice must not mention the group.
    ASSERT_TRUE(port.setPortOpen(true).ok());
    QtSerialPort other;
    PortMap map;
    map.set(1, pty.slavePath());
    other.setPortMap(map);
    ASSERT_TRUE(other.setCommPort(1).ok());
    const Result r = other.setPortOpen(true);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.number(), 8005);
    EXPECT_TRUE(r.description().contains(QStringLiteral("en uso por otro programa")))
        << r.description().toStdString();
    EXPECT_TRUE(r.description().contains(pty.slavePath()));
    EXPECT_FALSE(r.description().contains(QStringLiteral("dialout")));
    EXPECT_TRUE(port.portOpen());
}

TEST_F(QtSerialPortOnPty, APortTheUserMayNotUseSaysHowToBeAllowed) {
    // Mode 0 shows as "c---------". The lambda runs as an ordinary user and returns an empty
    // string only when the description is right; otherwise it returns a reason, which EXPECT_EQ
    // prints.
    ASSERT_EQ(::chmod(QFile::encodeName(pty.slavePath()).constData(), 0), 0);
    const std::string failure = testsupport::asOrdinaryUser([&]() -> std::string {
        const Result r = port.setPortOpen(true);
        const std::string text = r.description().toStdString();
        if (r.ok()) return "the port opened";
        if (r.number() != 8005) return "error " + std::to_string(r.number()) + ": " + text;
        // Its owner, group and mode as they are, and the fix for a pseudo-terminal of another
        // user: joining a group would not help.
        if (!r.description().contains(QStringLiteral("dueño root")) ||
            !r.description().contains(QStringLiteral("c---------")) ||
            !r.description().contains(QStringLiteral("con su mismo usuario")) ||
            r.description().contains(QStringLiteral("dialout")) ||
            r.description().contains(QStringLiteral("en uso")))
            return "wrong advice: " + text;
        return {};
    });
    EXPECT_EQ(failure, "");
}

// A path named by mistake is no serial line: it is neither opened nor written to.
TEST(QtSerialPortErrors, AFileOrAFolderIsNoSerialPortAndIsLeftAlone) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("nodo.txt"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("notas\n");
    }
    // One regular file and one directory, each with the exact description expected.
    const std::pair<QString, QString> cases[] = {
        {file, QStringLiteral("%1 es un archivo común, no un dispositivo serie.").arg(file)},
        {dir.path(), QStringLiteral("%1 es una carpeta, no un dispositivo serie.").arg(dir.path())},
    };
    for (const auto& [path, said] : cases) {
        QtSerialPort port;
        PortMap map;
        map.set(1, path);
        port.setPortMap(map);
        ASSERT_TRUE(port.setCommPort(1).ok());
        const Result r = port.setPortOpen(true);
        EXPECT_FALSE(r.ok());
        // Capitalizing the first character leaves a leading '/' unchanged, so the description must
        // begin with the path itself.
        EXPECT_EQ(r.description(), said.left(1).toUpper() + said.mid(1));
        EXPECT_FALSE(port.portOpen());
        // Writing to the port that never opened must fail; the file read at the end confirms
        // nothing reached it.
        EXPECT_TRUE(port.output(QByteArray(20, 'x')).number() != 0);
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("notas\n"));
}

TEST(QtSerialPortErrors, BadSettingsTextIsRefusedAndKeepsTheOldOne) {
    QtSerialPort port;
    const Result r = port.setSettings(QStringLiteral("fast,e,8,2"));
    // The number matches the one PortChoice expects for a bad settings text, and the default
    // stays.
    EXPECT_EQ(r.number(), 380);
    EXPECT_EQ(port.settings(), QStringLiteral("9600,n,8,1"));
}

TEST_F(QtSerialPortOnPty, LosingTheDeviceClosesThePortAndIsReportedOnce) {
    ASSERT_TRUE(port.setPortOpen(true).ok());
    int lost = 0;
    QObject::connect(&port, &SerialPort::onComm, [&] {
        if (port.commEvent() == CommEvent::DeviceLost) ++lost;
    });
    // Closing the master side makes the slave device fail under the open port.
    pty.closeMaster();
    ASSERT_TRUE(waitUntil([&] { return lost > 0; }, 2000));
    // Qt repeats its error for as long as the device stays open: it is closed, so no new one
    // can come; whatever was queued before the close is handled now and must not reach us.
    const QSerialPort* device = port.findChild<QSerialPort*>();
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->isOpen());
    // Anything Qt queued before the close is delivered here, and the count must still be 1.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(port.portOpen());
    // The loss leaves a non-empty error behind on the port.
    EXPECT_NE(port.lastError().number, 0);
    EXPECT_FALSE(port.lastError().description.isEmpty());
}

}  // namespace
