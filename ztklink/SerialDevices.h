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
    // Which name `path` is. An adapter with a serial number of its own is known by its
    // /dev/serial/by-id link wherever it is plugged in; one without (the cheap CH340) or with
    // one it shares with others (cloned CP2102s all saying "0001") gets a by-id link that
    // several adapters claim, and udev points it at whichever came last: such an adapter is
    // known by its /dev/serial/by-path link, the USB socket it sits in. Without either, the
    // kernel's name, which may change when adapters are plugged in another order.
    enum class Naming { ById, BySocket, Kernel };

    QString path;         // what to open: the name that leads to this device and no other
    QString systemPath;   // the kernel's name for it (/dev/ttyUSB0), which may change on replug
    QString description;  // maker, product and serial number, as far as known
    QString byId;         // the /dev/serial/by-id link udev names for it, or empty
    QString byPath;       // the /dev/serial/by-path link (the USB socket), or empty
    Naming naming = Naming::Kernel;
    QString manufacturer;  // empty where unknown, as every text below
    QString product;
    QString serial;
    QString vid;  // four lowercase hex digits
    QString pid;
    QString driver;  // the kernel driver of the adapter (ftdi_sio, ch341, cp210x ...)
    bool usb = false;
    std::optional<int> latencyTimerMs;   // FTDI adapters: how long they hold received bytes
    std::optional<unsigned> portFlags;   // serial_core ports: the ASYNC_* flags sysfs shows
    QString devNumber;                   // "188:0"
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

// Chooses each device's name (`path` and `naming`) among the devices present together: its
// by-id link when that leads to it and no other device claims it, else its by-path link when
// that leads to it, else its kernel name. Links are followed below `root`.
ZTKLINK_EXPORT void chooseStableNames(QList<SerialDevice>& devices,
                                      const QString& root = QStringLiteral("/"));

// What a person needs to know about the name chosen, or nothing: "sin número de serie propio:
// se identifica por el conector USB; use siempre el mismo conector".
ZTKLINK_EXPORT QString namingNote(const SerialDevice& device);

// The adapter as something to recognise it by later, for a port mapped to a name: USB vendor
// and product and its serial number ("10c4:ea60/0001", "1a86:7523"); empty for a device that
// is no USB adapter.
ZTKLINK_EXPORT QString adapterIdentity(const SerialDevice& device);

// Whether the device name `device` leads to exactly one device, and to the adapter
// `expectedIdentity` (adapterIdentity of the one chosen for it; empty: any). Why not
// otherwise, in Spanish, without the name itself ("lo reclaman 2 adaptadores ..."): a by-id
// link that several adapters claim, or a name that now leads to another adapter (another one
// took its socket). A name that leads nowhere is not judged here.
ZTKLINK_EXPORT std::optional<QString> nameMismatch(const QString& device,
                                                   const QString& expectedIdentity,
                                                   const QString& root = QStringLiteral("/"));

}  // namespace ztklink
