#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "FakeSystemRoot.h"
#include "QtPrinters.h"
#include "SerialDevices.h"

using namespace ztklink;

namespace {

// A stand-in for /dev: two "devices" and a by-id folder that links to one of them.
TEST(SerialDevices, StableLinkIsOfferedInsteadOfTheKernelName) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    for (const char* p : {"/dev/ttyUSB0", "/dev/ttyUSB1"}) {
        QFile f(root.path() + QLatin1String(p));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(f).path()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("dev/serial/by-id")));
    const QString link =
        QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    ASSERT_TRUE(QFile::link(QStringLiteral("../../ttyUSB1"), root.path() + link));

    QList<SerialDevice> devices(2);
    devices[0].systemPath = QStringLiteral("/dev/ttyUSB0");
    devices[1].systemPath = QStringLiteral("/dev/ttyUSB1");
    devices[1].byId = link;
    chooseStableNames(devices, root.path());
    EXPECT_EQ(devices[0].path, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(devices[0].naming, SerialDevice::Naming::Kernel);
    EXPECT_EQ(devices[1].path, link);
    EXPECT_EQ(devices[1].naming, SerialDevice::Naming::ById);
    EXPECT_EQ(devices[1].systemPath, QStringLiteral("/dev/ttyUSB1"));

    // No by-id link at all (no USB adapter ever plugged): kernel names stay.
    QList<SerialDevice> plain(1);
    plain[0].systemPath = QStringLiteral("/dev/ttyUSB0");
    chooseStableNames(plain, root.path());
    EXPECT_EQ(plain[0].path, QStringLiteral("/dev/ttyUSB0"));
}

}  // namespace

namespace {

// The listing reads sysfs and the udev database below a root: what a technician's laptop
// shows, laid out in a folder.
TEST(SerialDevices, ListingReadsSysfsAndUdevBelowTheRoot) {
    testsupport::FakeSystemRoot root;
    root.plug(testsupport::FakeSystemRoot::ftdi());
    root.plug(testsupport::FakeSystemRoot::ch340(), 2);
    root.addUart(QStringLiteral("ttyS0"), 0x10002040);
    root.addUart(QStringLiteral("ttyS5"), 0, false);  // a slot the 8250 driver keeps, no chip
    root.addVirtualTty(QStringLiteral("tty1"));
    root.addUdevProperty(QStringLiteral("188:0"), QStringLiteral("ID_MM_DEVICE_IGNORE"),
                         QStringLiteral("1"));

    const QList<SerialDevice> found = listSerialDevices(root.path());
    QStringList paths;
    for (const SerialDevice& d : found) paths << d.systemPath;
    EXPECT_EQ(paths, QStringList({"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyUSB1"}));
    ASSERT_EQ(found.size(), 3);

    const SerialDevice& ftdi = found[1];
    EXPECT_EQ(ftdi.path,
              QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A5XK3RJH-if00-port0"));
    EXPECT_EQ(ftdi.byId, ftdi.path);
    EXPECT_EQ(adapterName(ftdi), QStringLiteral("FTDI FT232R USB UART (A5XK3RJH)"));
    EXPECT_EQ(ftdi.vid + ':' + ftdi.pid, QStringLiteral("0403:6001"));
    EXPECT_EQ(ftdi.driver, QStringLiteral("ftdi_sio"));
    EXPECT_EQ(ftdi.latencyTimerMs, 16);
    EXPECT_EQ(ftdi.properties.value(QStringLiteral("ID_MM_DEVICE_IGNORE")), QStringLiteral("1"));
    EXPECT_EQ(adapterDelayMs(ftdi), 17);

    // No maker string in the adapter: what is known, and nothing made up.
    const SerialDevice& ch340 = found[2];
    EXPECT_EQ(ch340.manufacturer, QString());
    EXPECT_EQ(ch340.product, QStringLiteral("USB Serial"));
    EXPECT_EQ(ch340.serial, QString());
    EXPECT_EQ(ch340.vid + ':' + ch340.pid, QStringLiteral("1a86:7523"));
    EXPECT_FALSE(ch340.latencyTimerMs.has_value());
    EXPECT_EQ(adapterDelayMs(ch340), 17);

    const SerialDevice& uart = found[0];
    EXPECT_FALSE(uart.usb);
    EXPECT_EQ(uart.portFlags, 0x10002040u);
    EXPECT_EQ(adapterDelayMs(uart), 0);

    // A by-id link is followed inside the root to the adapter it names; a missing one is not.
    EXPECT_EQ(kernelDevicePath(ftdi.byId, root.path()), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(describeSerialDevice(ftdi.byId, root.path())->serial, QStringLiteral("A5XK3RJH"));
    EXPECT_FALSE(describeSerialDevice(QStringLiteral("/dev/serial/by-id/usb-gone"), root.path()));
    EXPECT_EQ(adapterDelayMs(std::nullopt), 0);
}

}  // namespace
