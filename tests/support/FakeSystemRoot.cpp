/*
 * Builds a Linux-shaped system tree inside one temporary folder. Every path the methods take is a
 * system path such as "/dev/ttyUSB0", and write() and link() put the folder in front of it, making
 * parent folders as needed. plug(), addUart() and addVirtualTty() each lay down a sysfs entry, a
 * /sys/class/tty link to it and an empty /dev node. plug() also writes udev's links and record,
 * which addUdevProperty() can extend later. Links are relative, so they resolve inside the folder.
 */
#include "FakeSystemRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

// The three top folders exist from the start, so code that lists /sys/class/tty, /dev or /proc
// finds them even before any device is added.
FakeSystemRoot::FakeSystemRoot() {
    QDir(dir_.path()).mkpath(QStringLiteral("sys/class/tty"));
    QDir(dir_.path()).mkpath(QStringLiteral("dev"));
    QDir(dir_.path()).mkpath(QStringLiteral("proc"));
}

FakeSystemRoot::UsbAdapter FakeSystemRoot::ftdi(const QString& name, const QString& serial,
                                                int minor) {
    // Only this adapter gets a latency timer (16). Its serial also goes into the by-id link's
    // name: ftdi("ttyUSB0", "X1") gets usb-FTDI_FT232R_USB_UART_X1-if00-port0.
    return {name,
            minor,
            QStringLiteral("0403"),
            QStringLiteral("6001"),
            QStringLiteral("FTDI"),
            QStringLiteral("FT232R USB UART"),
            serial,
            QStringLiteral("ftdi_sio"),
            16,
            QStringLiteral("usb-FTDI_FT232R_USB_UART_%1-if00-port0").arg(serial)};
}

FakeSystemRoot::UsbAdapter FakeSystemRoot::ch340(const QString& name, int minor) {
    // With an empty manufacturer and serial, plug() writes no such files; with no latency timer,
    // no latency_timer file.
    return {name,
            minor,
            QStringLiteral("1a86"),
            QStringLiteral("7523"),
            QString(),
            QStringLiteral("USB Serial"),
            QString(),
            QStringLiteral("ch341-uart"),
            std::nullopt,
            QStringLiteral("usb-1a86_USB_Serial-if00-port0")};
}

FakeSystemRoot::UsbAdapter FakeSystemRoot::cp210x(const QString& name, int minor) {
    return {
        name,
        minor,
        QStringLiteral("10c4"),
        QStringLiteral("ea60"),
        QStringLiteral("Silicon Labs"),
        QStringLiteral("CP2102 USB to UART Bridge Controller"),
        QStringLiteral("0001"),
        QStringLiteral("cp210x"),
        std::nullopt,
        QStringLiteral("usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_Controller_0001-if00-port0")};
}

void FakeSystemRoot::write(const QString& systemPath, const QByteArray& content) {
    // systemPath must begin with '/', since it is appended straight to the folder's path. An
    // existing file is truncated, so a second write replaces it; a file that cannot be opened is
    // silently left unwritten.
    const QString full = dir_.path() + systemPath;
    QDir().mkpath(QFileInfo(full).path());
    QFile f(full);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(content);
}

void FakeSystemRoot::link(const QString& systemPath, const QString& target) {
    const QString full = dir_.path() + systemPath;
    QDir().mkpath(QFileInfo(full).path());
    // QFile::link does not replace an existing entry, so the old one is removed first; this is
    // what lets a later adapter take over a shared link.
    QFile::remove(full);
    QFile::link(target, full);
}

void FakeSystemRoot::plug(const UsbAdapter& a, int usbPort) {
    // Nested as Linux nests it: USB device, interface 1.0, serial port, then tty. For example,
    // usbPort 2 gives .../usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0.
    const QString usb =
        QStringLiteral("/sys/devices/pci0000:00/0000:00:14.0/usb1/1-%1").arg(usbPort);
    const QString iface = usb + QStringLiteral("/1-%1:1.0").arg(usbPort);
    const QString port = iface + u'/' + a.name;
    const QString tty = port + QStringLiteral("/tty/") + a.name;
    write(usb + QStringLiteral("/idVendor"), a.vid.toUtf8() + '\n');
    write(usb + QStringLiteral("/idProduct"), a.pid.toUtf8() + '\n');
    if (!a.manufacturer.isEmpty())
        write(usb + QStringLiteral("/manufacturer"), a.manufacturer.toUtf8() + '\n');
    if (!a.product.isEmpty()) write(usb + QStringLiteral("/product"), a.product.toUtf8() + '\n');
    if (!a.serial.isEmpty()) write(usb + QStringLiteral("/serial"), a.serial.toUtf8() + '\n');
    write(usb + QStringLiteral("/uevent"), "DEVTYPE=usb_device\nDRIVER=usb\n");
    write(iface + QStringLiteral("/uevent"), "DEVTYPE=usb_interface\n");
    // Seven steps up from the port's folder is /sys, so the link names
    // /sys/bus/usb-serial/drivers/<driver>. That target is not created here, so only the link's
    // text carries the driver.
    link(port + QStringLiteral("/driver"),
         QStringLiteral("../../../../../../../bus/usb-serial/drivers/") + a.driver);
    if (a.latencyTimer)
        write(port + QStringLiteral("/latency_timer"), QByteArray::number(*a.latencyTimer) + '\n');
    // Minor 0 gives "188:0", which fills the tty's dev file and also names the udev record below.
    const QString dev = QStringLiteral("188:%1").arg(a.minor);
    write(tty + QStringLiteral("/dev"), dev.toUtf8() + '\n');
    write(tty + QStringLiteral("/uevent"),
          QStringLiteral("MAJOR=188\nMINOR=%1\nDEVNAME=%2\n").arg(a.minor).arg(a.name).toUtf8());
    // tty.mid(4) drops "/sys", giving ../../devices/...; two steps up from /sys/class/tty is /sys,
    // so the link reaches the tty folder.
    link(QStringLiteral("/sys/class/tty/") + a.name, QStringLiteral("../..") + tty.mid(4));
    write(QStringLiteral("/dev/") + a.name, QByteArray());
    QFile::setPermissions(
        dir_.path() + QStringLiteral("/dev/") + a.name,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    // udev's links: by-id from the adapter's strings (the last adapter plugged in takes a link
    // that several claim), by-path from the USB socket.
    const QString byPath = FakeSystemRoot::byPath(usbPort);
    link(QStringLiteral("/dev/serial/by-path/") + byPath, QStringLiteral("../../") + a.name);
    QString record = QStringLiteral("S:serial/by-path/%1\n").arg(byPath);
    if (!a.byId.isEmpty()) {
        link(QStringLiteral("/dev/serial/by-id/") + a.byId, QStringLiteral("../../") + a.name);
        record += QStringLiteral("S:serial/by-id/%1\n").arg(a.byId);
    }
    // One record per device: an S: line per link plus E:ID_BUS=usb. Plugging again with the same
    // minor rewrites the record whole, dropping properties added before.
    write(QStringLiteral("/run/udev/data/c") + dev,
          (record + QStringLiteral("E:ID_BUS=usb\n")).toUtf8());
}

QString FakeSystemRoot::byPath(int usbPort) {
    return QStringLiteral("pci-0000:00:14.0-usb-0:%1:1.0-port0").arg(usbPort);
}

void FakeSystemRoot::addUart(const QString& name, unsigned flags, bool chip) {
    const QString tty = (chip ? QStringLiteral("/sys/devices/pnp0/00:05/tty/")
                              : QStringLiteral("/sys/devices/platform/serial8250/tty/")) +
                        name;
    write(tty + QStringLiteral("/dev"), "4:64\n");
    // type is "4" for a chip and "0" for an empty slot.
    write(tty + QStringLiteral("/type"), chip ? "4\n" : "0\n");
    // Printed in hex with a 0x prefix: flags 48 gives "0x30\n".
    write(tty + QStringLiteral("/flags"), QStringLiteral("0x%1\n").arg(flags, 0, 16).toUtf8());
    write(tty + QStringLiteral("/uevent"), QStringLiteral("DEVNAME=%1\n").arg(name).toUtf8());
    link(QStringLiteral("/sys/class/tty/") + name, QStringLiteral("../..") + tty.mid(4));
    write(QStringLiteral("/dev/") + name, QByteArray());
    QFile::setPermissions(
        dir_.path() + QStringLiteral("/dev/") + name,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
}

void FakeSystemRoot::addVirtualTty(const QString& name) {
    const QString tty = QStringLiteral("/sys/devices/virtual/tty/") + name;
    write(tty + QStringLiteral("/dev"), "4:1\n");
    link(QStringLiteral("/sys/class/tty/") + name, QStringLiteral("../..") + tty.mid(4));
    write(QStringLiteral("/dev/") + name, QByteArray());
}

void FakeSystemRoot::addUdevProperty(const QString& devNumber, const QString& key,
                                     const QString& value) {
    const QString path = QStringLiteral("/run/udev/data/c") + devNumber;
    QFile f(dir_.path() + path);
    QByteArray content;
    // The existing record is read before write() truncates the file; if there is none, the new
    // line starts an empty record.
    if (f.open(QIODevice::ReadOnly)) content = f.readAll();
    f.close();
    write(path, content + QStringLiteral("E:%1=%2\n").arg(key, value).toUtf8());
}

void FakeSystemRoot::addProcess(qint64 pid, const QString& name, const QStringList& openFiles) {
    const QString proc = QStringLiteral("/proc/%1").arg(pid);
    write(proc + QStringLiteral("/comm"), name.toUtf8() + '\n');
    QDir().mkpath(dir_.path() + proc + QStringLiteral("/fd"));
    // Descriptors are numbered from 3 upward in list order, each a link whose text is the file
    // exactly as given. The fd folder exists even for an empty list.
    int fd = 3;
    for (const QString& file : openFiles) link(proc + QStringLiteral("/fd/%1").arg(fd++), file);
}

}  // namespace testsupport
