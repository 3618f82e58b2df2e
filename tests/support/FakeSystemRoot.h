#pragma once

#include <QString>
#include <QTemporaryDir>
#include <optional>

namespace testsupport {

// A made-up system in a temporary folder, laid out as Linux lays out sysfs, /dev, /proc and the
// udev database, for code that reads the system through a root folder.
class FakeSystemRoot {
  public:
    FakeSystemRoot();
    QString path() const { return dir_.path(); }

    struct UsbAdapter {
        QString name;  // ttyUSB0
        int minor = 0;
        QString vid, pid, manufacturer, product, serial;
        QString driver;                   // ftdi_sio, ch341-uart, cp210x
        std::optional<int> latencyTimer;  // FTDI only
        QString byId;                     // the link's name below /dev/serial/by-id, if any
    };
    static UsbAdapter ftdi(const QString& name = QStringLiteral("ttyUSB0"),
                           const QString& serial = QStringLiteral("A5XK3RJH"), int minor = 0);
    static UsbAdapter ch340(const QString& name = QStringLiteral("ttyUSB1"), int minor = 1);
    static UsbAdapter cp210x(const QString& name = QStringLiteral("ttyUSB2"), int minor = 2);

    // The adapter in sysfs (its tty, the USB serial port, the USB device), its node in /dev
    // and udev's links to it (by-id, and by-path for the USB socket `usbPort`).
    void plug(const UsbAdapter& a, int usbPort = 1);
    // The name of a USB socket's link below /dev/serial/by-path.
    static QString byPath(int usbPort);
    // An on-board UART (8250) with its sysfs flags; `chip` false: a slot without hardware.
    void addUart(const QString& name, unsigned flags, bool chip = true);
    // A virtual console, which no listing offers.
    void addVirtualTty(const QString& name);
    // A property in the udev database of a character device ("188:0").
    void addUdevProperty(const QString& devNumber, const QString& key, const QString& value);
    // A process with the given name and open files (links to what they name).
    void addProcess(qint64 pid, const QString& name, const QStringList& openFiles = {});
    void write(const QString& systemPath, const QByteArray& content);
    void link(const QString& systemPath, const QString& target);

  private:
    QTemporaryDir dir_;
};

}  // namespace testsupport
