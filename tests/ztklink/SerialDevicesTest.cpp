#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "FakeSystemRoot.h"
#include "SerialDevices.h"

using namespace ztklink;

namespace {

// A stand-in for /dev: two "devices" and a by-id folder that links to one of them.
TEST(SerialDevices, StableLinkIsOfferedInsteadOfTheKernelName) {
    QTemporaryDir dev;
    ASSERT_TRUE(dev.isValid());
    const QString usb0 = dev.filePath(QStringLiteral("ttyUSB0"));
    const QString usb1 = dev.filePath(QStringLiteral("ttyUSB1"));
    for (const QString& p : {usb0, usb1}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(dev.path()).mkpath(QStringLiteral("serial/by-id")));
    const QString byId = dev.filePath(QStringLiteral("serial/by-id"));
    const QString link = byId + QStringLiteral("/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    ASSERT_TRUE(QFile::link(usb1, link));

    QList<SerialDevice> devices(2);
    devices[0].path = devices[0].systemPath = usb0;
    devices[1].path = devices[1].systemPath = usb1;
    preferStableLinks(devices, byId);
    EXPECT_EQ(devices[0].path, usb0);
    EXPECT_EQ(devices[1].path, link);
    EXPECT_EQ(devices[1].systemPath, usb1);

    // No by-id folder at all (no USB adapter ever plugged): kernel names stay.
    QList<SerialDevice> plain(1);
    plain[0].path = plain[0].systemPath = usb0;
    preferStableLinks(plain, dev.filePath(QStringLiteral("missing")));
    EXPECT_EQ(plain[0].path, usb0);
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
    root.addUdevProperty(QStringLiteral("188:0"), QStringLiteral("ID_MM_DEVICE_IGNORE"), QStringLiteral("1"));

    const QList<SerialDevice> found = listSerialDevices(root.path());
    QStringList paths;
    for (const SerialDevice& d : found) paths << d.systemPath;
    EXPECT_EQ(paths, QStringList({"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyUSB1"}));
    ASSERT_EQ(found.size(), 3);

    const SerialDevice& ftdi = found[1];
    EXPECT_EQ(ftdi.path, QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A5XK3RJH-if00-port0"));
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
