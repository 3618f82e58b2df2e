#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <initializer_list>
#include <optional>

#include "ztklink_export.h"

namespace ztklink {

// A serial device found on this machine, as offered to a technician choosing a port, with
// what the system says about it (sysfs attributes and udev properties).
struct SerialDevice {
    QString path;         // what to open: the stable /dev/serial/by-id link when there is one
    QString systemPath;   // the kernel's name for it (/dev/ttyUSB0), which may change on replug
    QString description;  // maker, product and serial number, as far as known
    QString byId;          // the /dev/serial/by-id link, or empty
    QString manufacturer;  // empty where unknown, as every text below
    QString product;
    QString serial;
    QString vid;  // four lowercase hex digits
    QString pid;
    QString driver;  // the kernel driver of the adapter (ftdi_sio, ch341, cp210x ...)
    bool usb = false;
    std::optional<int> latencyTimerMs;  // FTDI adapters: how long they hold received bytes
    std::optional<unsigned> portFlags;  // serial_core ports: the ASYNC_* flags sysfs shows
    QString devNumber;                  // "188:0"
    QHash<QString, QString> properties;  // udev properties (ID_MM_DEVICE_IGNORE ...)
};

// The serial devices present now, read from sysfs and the udev database under `root` (another
// folder than "/" holds a system made up for tests). A device with a /dev/serial/by-id link is
// offered by that link, because /dev/ttyUSB<n> numbers change when adapters are plugged in
// another order. Virtual consoles, pseudo-terminals and the kernel's placeholder ports without
// hardware are left out.
ZTKLINK_EXPORT QList<SerialDevice> listSerialDevices(const QString& root = QStringLiteral("/"));

// What the system says about `device` (a /dev path, a by-id link, or a name such as "ttyUSB0");
// nothing when it is no serial device present under `root`.
ZTKLINK_EXPORT std::optional<SerialDevice> describeSerialDevice(
    const QString& device, const QString& root = QStringLiteral("/"));

// The kernel's path for `device` with its links followed inside `root` ("/dev/ttyUSB0" for a
// by-id link), or `device` itself when it is not there.
ZTKLINK_EXPORT QString kernelDevicePath(const QString& device,
                                        const QString& root = QStringLiteral("/"));

// How late the adapter may pass received bytes on, in ms: an FTDI adapter's latency timer plus
// one USB frame (1 ms); 16 ms plus the frame for other USB adapters, whose buffering is not
// shown (16 ms is the usual default of these timers); 0 for other ports or none.
ZTKLINK_EXPORT int adapterDelayMs(const std::optional<SerialDevice>& device);

// "FTDI FT232R USB UART (A5XK3RJH)": the adapter as a person would name it.
ZTKLINK_EXPORT QString adapterName(const SerialDevice& device);

// Fills in the by-id links for devices found elsewhere (the part of listSerialDevices that
// does not ask the system, kept apart so it can be checked on its own).
ZTKLINK_EXPORT void preferStableLinks(QList<SerialDevice>& devices, const QString& byIdFolder);

}  // namespace ztklink
