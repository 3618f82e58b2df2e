/*
 * Describes the serial ports of a Linux system from sysfs, the udev database and the /dev/serial
 * link folders, with every system path read below a root directory so the lookup can run against
 * another tree. listSerialDevices walks /sys/class/tty, skips virtual ports and empty 8250 slots,
 * builds each SerialDevice with describeByName, fills in missing by-id and by-path links by
 * scanning those folders, and then lets chooseStableNames pick the path each device is opened by.
 * describeSerialDevice does the same for one name given by the user, following its links with
 * kernelDevicePath first. adapterIdentity, adapterName and nameMismatch turn a description into an
 * identity or Spanish text, and check that a saved name still leads to the adapter chosen.
 */
#include "SerialDevices.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ztklink {

namespace {

constexpr const char* ByIdFolder = "/dev/serial/by-id/";
constexpr const char* ByPathFolder = "/dev/serial/by-path/";

// An empty root or "/" means the running system. Trailing slashes of the root are dropped: root
// "/tmp/x/" with "/dev/ttyS0" gives "/tmp/x/dev/ttyS0".
QString inRoot(const QString& root, const QString& path) {
    if (root.isEmpty() || root == QLatin1String("/")) return path;
    QString r = root;
    while (r.endsWith(u'/')) r.chop(1);
    return r + path;
}

// Reads at most 4096 bytes and trims them; an unreadable file gives an empty string, which callers
// treat as absent.
QString readText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.read(4096)).trimmed();
}

// The raw text of a link, so that an absolute target is taken inside the root, not outside it.
QString linkText(const QString& path) {
    // readlink does not terminate the buffer, so exactly n bytes are taken; failure (-1) or an
    // empty link gives an empty string.
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return n > 0 ? QFile::decodeName(QByteArray(buffer, int(n))) : QString();
}

// "KEY=VALUE" lines (a sysfs uevent file) or "E:KEY=VALUE" lines (the udev database); the
// database's "S:" lines are the device's links below /dev.
void readProperties(const QString& path, bool database, QHash<QString, QString>& properties,
                    QStringList& links) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return;
    // Reads at most 64 KiB. Lines without '=' or starting with it are skipped, and a key seen
    // again overwrites the earlier value, so the udev record, read after the uevent file, wins for
    // shared keys.
    const QList<QByteArray> lines = f.read(1 << 16).split('\n');
    for (QByteArray line : lines) {
        if (database) {
            if (line.startsWith("S:")) {
                // "S:" entries are relative to /dev, e.g. "S:serial/by-id/x" becomes
                // "/dev/serial/by-id/x".
                links << QStringLiteral("/dev/") + QString::fromUtf8(line.mid(2)).trimmed();
                continue;
            }
            if (!line.startsWith("E:")) continue;
            line = line.mid(2);
        }
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0) continue;
        properties.insert(QString::fromUtf8(line.left(eq)),
                          QString::fromUtf8(line.mid(eq + 1)).trimmed());
    }
}

// udev escapes blanks and odd characters in ID_VENDOR_ENC and the like as \x20.
QString unescape(QString text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // `i + 3 < size` ensures two characters follow "\x". Example: "A\x20B" becomes "A B"; a
        // backslash not followed by two hex digits is kept as it is.
        if (text[i] == u'\\' && i + 3 < text.size() && text[i + 1] == u'x') {
            bool ok = false;
            const int c = text.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out += QChar(c);
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out.trimmed();
}

// Candidates are listed by priority; the first that is not blank is returned trimmed.
QString firstOf(std::initializer_list<QString> candidates) {
    for (const QString& c : candidates)
        if (!c.trimmed().isEmpty()) return c.trimmed();
    return {};
}

// Normalises a hex id to four lower-case digits: "67B" becomes "067b". Non-hex text or a value
// above 0xFFFF gives an empty string.
QString hex4(const QString& text) {
    bool ok = false;
    const uint v = text.toUInt(&ok, 16);
    return ok && v <= 0xFFFF ? QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')) : QString();
}

// The name must be a bare tty name; a slash would leave /sys/class/tty. The class entry's
// canonical path, inside the device tree, is where the walk upward starts.
std::optional<SerialDevice> describeByName(const QString& name, const QString& root) {
    if (name.isEmpty() || name.contains(u'/')) return std::nullopt;
    const QString classDir = inRoot(root, QStringLiteral("/sys/class/tty/") + name);
    if (!QFileInfo::exists(classDir)) return std::nullopt;
    const QString dir = QFileInfo(classDir).canonicalFilePath();
    if (dir.isEmpty()) return std::nullopt;

    SerialDevice d;
    // The kernel name is the default path; callers replace it with a stable link when one leads
    // here.
    d.systemPath = QStringLiteral("/dev/") + name;
    d.path = d.systemPath;
    // The "dev" attribute holds the major:minor number that names the device's udev record, c
    // followed by that number.
    d.devNumber = readText(dir + QStringLiteral("/dev"));
    QStringList links;
    readProperties(dir + QStringLiteral("/uevent"), false, d.properties, links);
    if (!d.devNumber.isEmpty())
        readProperties(inRoot(root, QStringLiteral("/run/udev/data/c") + d.devNumber), true,
                       d.properties, links);
    // DEVLINKS adds to the "S:" links; the first by-id and the first by-path link found are kept.
    links += d.properties.value(QStringLiteral("DEVLINKS")).split(u' ', Qt::SkipEmptyParts);
    for (const QString& link : links) {
        if (d.byId.isEmpty() && link.startsWith(QLatin1String(ByIdFolder))) d.byId = link;
        if (d.byPath.isEmpty() && link.startsWith(QLatin1String(ByPathFolder))) d.byPath = link;
    }
    const QString flags = readText(dir + QStringLiteral("/flags"));
    bool ok = false;
    const uint f = flags.toUInt(&ok, 16);
    if (ok) d.portFlags = f;

    // Up the device tree: the USB serial port (latency timer, driver), then the USB device.
    const QString devices = inRoot(root, QStringLiteral("/sys/devices"));
    QString usbAttrs;
    // Walks up parent directories while still inside /sys/devices below the root and stops at the
    // first one with idVendor, the USB device. Latency timer and driver come from the nearest
    // level that has them; a timer of 0 also counts as found.
    for (QDir up(dir); up.cdUp() && up.absolutePath().startsWith(devices);) {
        const QString p = up.absolutePath();
        if (!d.latencyTimerMs) {
            const int v = readText(p + QStringLiteral("/latency_timer")).toInt(&ok);
            if (ok) d.latencyTimerMs = v;
        }
        if (d.driver.isEmpty()) {
            const QString driverLink = p + QStringLiteral("/driver");
            // A driver link names the driver by its last path component; its raw text is used so
            // an absolute target is not resolved outside the root.
            if (QFileInfo(driverLink).isSymLink())
                d.driver = QFileInfo(linkText(driverLink)).fileName();
            else {
                QHash<QString, QString> uevent;
                QStringList none;
                readProperties(p + QStringLiteral("/uevent"), false, uevent, none);
                // Without a link, the uevent's DRIVER is taken from any level except the USB
                // device itself.
                if (uevent.value(QStringLiteral("DEVTYPE")) != QLatin1String("usb_device"))
                    d.driver = uevent.value(QStringLiteral("DRIVER"));
            }
        }
        if (QFileInfo::exists(p + QStringLiteral("/idVendor"))) {
            usbAttrs = p;
            break;
        }
    }
    const auto& props = d.properties;
    const auto attr = [&](const char* a) {
        return usbAttrs.isEmpty() ? QString() : readText(usbAttrs + u'/' + QLatin1String(a));
    };
    // The port counts as USB if the walk reached a USB device or udev names the bus as usb.
    d.usb = !usbAttrs.isEmpty() || props.value(QStringLiteral("ID_BUS")) == QLatin1String("usb");
    // Sysfs attributes come first, then udev's escaped text, then its underscored name, then the
    // name from its hardware database.
    d.manufacturer =
        firstOf({attr("manufacturer"), unescape(props.value(QStringLiteral("ID_VENDOR_ENC"))),
                 props.value(QStringLiteral("ID_VENDOR")).replace(u'_', u' '),
                 props.value(QStringLiteral("ID_VENDOR_FROM_DATABASE"))});
    d.product = firstOf({attr("product"), unescape(props.value(QStringLiteral("ID_MODEL_ENC"))),
                         props.value(QStringLiteral("ID_MODEL")).replace(u'_', u' '),
                         props.value(QStringLiteral("ID_MODEL_FROM_DATABASE"))});
    d.serial = firstOf({attr("serial"), props.value(QStringLiteral("ID_SERIAL_SHORT"))});
    d.vid = hex4(firstOf({attr("idVendor"), props.value(QStringLiteral("ID_VENDOR_ID"))}));
    d.pid = hex4(firstOf({attr("idProduct"), props.value(QStringLiteral("ID_MODEL_ID"))}));
    if (d.driver.isEmpty()) d.driver = props.value(QStringLiteral("ID_USB_DRIVER"));
    // The description joins the distinct non-empty manufacturer, product and serial, so a product
    // equal to the manufacturer appears once.
    QStringList parts;
    for (const QString& p : {d.manufacturer, d.product, d.serial})
        if (!p.isEmpty() && !parts.contains(p)) parts << p;
    d.description = parts.join(QStringLiteral(" · "));
    return d;
}

}  // namespace

// A bare name like "ttyS0" is taken below /dev. Up to 16 links are followed, so a loop still ends;
// a relative target is resolved against the link's own folder. The result is given without the
// root, e.g. a by-id link to "../../ttyUSB0" yields "/dev/ttyUSB0", and it need not exist.
QString kernelDevicePath(const QString& device, const QString& root) {
    QString p = device.startsWith(u'/') ? device : QStringLiteral("/dev/") + device;
    p = QDir::cleanPath(p);
    for (int hops = 0; hops < 16; ++hops) {
        const QString full = inRoot(root, p);
        if (!QFileInfo(full).isSymLink()) break;
        const QString target = linkText(full);
        if (target.isEmpty()) break;
        p = QDir::cleanPath(target.startsWith(u'/') ? target : QFileInfo(p).path() + u'/' + target);
    }
    return p;
}

std::optional<SerialDevice> describeSerialDevice(const QString& device, const QString& root) {
    const QString kernel = kernelDevicePath(device, root);
    // Only nodes directly below /dev are described; "/dev/pts/0" leaves a slash in the name and
    // describeByName rejects it.
    if (!kernel.startsWith(QLatin1String("/dev/"))) return std::nullopt;
    auto d = describeByName(kernel.mid(5), root);
    if (!d) return d;
    // A link the user gave counts when the udev data names none.
    if (d->byId.isEmpty() && device.startsWith(QLatin1String(ByIdFolder))) d->byId = device;
    if (d->byPath.isEmpty() && device.startsWith(QLatin1String(ByPathFolder))) d->byPath = device;
    // Alone, without the others present: the links that lead here, the adapter's own first.
    if (!d->byId.isEmpty() && kernelDevicePath(d->byId, root) == d->systemPath) {
        d->path = d->byId;
        d->naming = SerialDevice::Naming::ById;
    } else if (!d->byPath.isEmpty() && kernelDevicePath(d->byPath, root) == d->systemPath) {
        d->path = d->byPath;
        d->naming = SerialDevice::Naming::BySocket;
    }
    return d;
}

// Latency timer plus one USB frame: 16 ms gives 17, clamped to 0..255 first. A USB adapter with no
// readable timer counts as 16 + 1; a non-USB port or no device adds nothing.
int adapterDelayMs(const std::optional<SerialDevice>& device) {
    constexpr int UsbFrameMs = 1;
    constexpr int UnknownAdapterMs = 16;
    if (!device) return 0;
    if (device->latencyTimerMs) return qBound(0, *device->latencyTimerMs, 255) + UsbFrameMs;
    return device->usb ? UnknownAdapterMs + UsbFrameMs : 0;
}

// Manufacturer, then product unless already contained in it, then serial in parentheses: "maker"
// with "cable" and serial "A1" gives "maker cable (A1)"; with neither name the kernel path is
// used.
QString adapterName(const SerialDevice& d) {
    QString name = d.manufacturer;
    if (!d.product.isEmpty() && !name.contains(d.product))
        name += (name.isEmpty() ? QString() : QStringLiteral(" ")) + d.product;
    if (name.isEmpty()) name = d.systemPath;
    if (!d.serial.isEmpty()) name += QStringLiteral(" (%1)").arg(d.serial);
    return name;
}

namespace {

// A link in `folder` (below the root) that leads to `device`, for a device whose udev record
// does not name one.
QString linkLeadingTo(const QString& folder, const QString& device, const QString& root) {
    // Device node links are listed by System; the first in name order that resolves to `device` is
    // returned.
    const QDir dir(inRoot(root, folder));
    for (const QString& link :
         dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString name = folder + link;
        if (kernelDevicePath(name, root) == device) return name;
    }
    return {};
}

// An identity "vid:pid/serial" becomes "USB vid:pid, número de serie serial"; without a serial
// only the USB part is shown.
QString identityText(const QString& identity) {
    const QString usb = identity.section(u'/', 0, 0);
    const QString serial = identity.section(u'/', 1);
    return serial.isEmpty() ? QStringLiteral("USB %1").arg(usb)
                            : QStringLiteral("USB %1, número de serie %2").arg(usb, serial);
}

}  // namespace

// By-id is used only when exactly one listed device claims that link and it still resolves to it;
// two identical adapters sharing one by-id link both fall back to by-path, and failing that to the
// kernel name.
void chooseStableNames(QList<SerialDevice>& devices, const QString& root) {
    QHash<QString, int> claims;
    for (const SerialDevice& d : devices)
        if (!d.byId.isEmpty()) ++claims[d.byId];
    for (SerialDevice& d : devices) {
        if (!d.byId.isEmpty() && claims.value(d.byId) == 1 &&
            kernelDevicePath(d.byId, root) == d.systemPath) {
            d.path = d.byId;
            d.naming = SerialDevice::Naming::ById;
        } else if (!d.byPath.isEmpty() && kernelDevicePath(d.byPath, root) == d.systemPath) {
            d.path = d.byPath;
            d.naming = SerialDevice::Naming::BySocket;
        } else {
            d.path = d.systemPath;
            d.naming = SerialDevice::Naming::Kernel;
        }
    }
}

// By-id names and non-USB kernel names need no note and give an empty string.
QString namingNote(const SerialDevice& d) {
    if (d.naming == SerialDevice::Naming::BySocket)
        return QStringLiteral(
            "sin número de serie propio: se identifica por el conector USB; use "
            "siempre el mismo conector");
    if (d.naming == SerialDevice::Naming::Kernel && d.usb)
        return QStringLiteral(
                   "sin nombre estable: %1 puede cambiar al conectar los adaptadores en "
                   "otro orden")
            .arg(d.systemPath);
    return {};
}

// Empty for a non-USB port or one without a vendor id, so an empty identity means there is nothing
// to compare.
QString adapterIdentity(const SerialDevice& d) {
    if (!d.usb || d.vid.isEmpty()) return {};
    QString id = d.vid + u':' + d.pid;
    if (!d.serial.isEmpty()) id += u'/' + d.serial;
    return id;
}

std::optional<QString> nameMismatch(const QString& device, const QString& expectedIdentity,
                                    const QString& root) {
    // A name that leads to no node present below the root is not reported here.
    const QString kernel = kernelDevicePath(device, root);
    if (!kernel.startsWith(QLatin1String("/dev/")) || !QFileInfo::exists(inRoot(root, kernel)))
        return std::nullopt;
    // For a by-id name, every listed device that claims it or is its current target counts; more
    // than one means the link may lead to any of them.
    if (device.startsWith(QLatin1String(ByIdFolder))) {
        QStringList claimants;
        for (const SerialDevice& d : listSerialDevices(root))
            if (d.byId == device || d.systemPath == kernel) claimants << d.systemPath;
        if (claimants.size() > 1)
            return QStringLiteral(
                       "ese nombre lo reclaman %1 adaptadores iguales (%2) y lleva a "
                       "cualquiera de ellos: elija el puerto por su conector USB en la "
                       "página Seteos (o vea brisa-cli ports)")
                .arg(claimants.size())
                .arg(claimants.join(QStringLiteral(", ")));
    }
    if (expectedIdentity.isEmpty()) return std::nullopt;
    const auto now = describeSerialDevice(device, root);
    const QString found = now ? adapterIdentity(*now) : QString();
    // A port that is not USB yields an empty identity, which differs from any saved one and is
    // reported.
    if (found == expectedIdentity) return std::nullopt;
    const QString what =
        now && now->usb
            ? QStringLiteral("al adaptador %1 (%2)").arg(adapterName(*now), identityText(found))
            : QStringLiteral("al dispositivo %1").arg(kernel);
    return QStringLiteral(
               "ese nombre lleva ahora %1, no al adaptador elegido (%2): otro "
               "adaptador ocupa su conector. Conecte cada adaptador en su conector, o "
               "elija el puerto de nuevo en la página Seteos")
        .arg(what, identityText(expectedIdentity));
}

QList<SerialDevice> listSerialDevices(const QString& root) {
    QList<SerialDevice> devices;
    const QDir classDir(inRoot(root, QStringLiteral("/sys/class/tty")));
    const QStringList names = classDir.entryList(
        QDir::Dirs | QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // Names are taken in name order, so the resulting list is sorted by kernel name.
    for (const QString& name : names) {
        const QString dir = QFileInfo(classDir.filePath(name)).canonicalFilePath();
        // Consoles, ptmx and the like live under devices/virtual.
        if (dir.isEmpty() || dir.contains(QLatin1String("/devices/virtual/"))) continue;
        // The 8250 driver shows a port for every slot it reserves; type 0 means no chip there.
        if (readText(dir + QStringLiteral("/type")) == QLatin1String("0")) continue;
        // A class entry without a node below /dev is skipped.
        if (!QFileInfo::exists(inRoot(root, QStringLiteral("/dev/") + name))) continue;
        if (auto d = describeByName(name, root)) devices << *d;
    }
    // Links that the udev database does not name are looked for in the folders themselves;
    // they are given below the root as it is.
    for (SerialDevice& d : devices) {
        // The link folders are scanned only for devices whose udev data named no link there.
        if (d.byId.isEmpty()) d.byId = linkLeadingTo(QLatin1String(ByIdFolder), d.systemPath, root);
        if (d.byPath.isEmpty())
            d.byPath = linkLeadingTo(QLatin1String(ByPathFolder), d.systemPath, root);
    }
    // Names are chosen only after all links are known, because the by-id claim count needs the
    // whole list.
    chooseStableNames(devices, root);
    return devices;
}

}  // namespace ztklink
