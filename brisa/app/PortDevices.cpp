/*
 * Keeps map_, the device of each PC port, and the page that edits it. load fills map_ with readMap
 * and installs it in the driver. refresh fills found_ through listDevices_ and lists each device
 * with deviceLine and portOf. assign checks a name, writes it and its adapter identity to the
 * settings file, then updates map_ and the driver. The udev handlers look devices up in found_,
 * which deviceRemoved must read before its own refresh.
 */
#include "PortDevices.h"

#include <QFileInfo>
#include <algorithm>
#include <optional>

#include "IniFile.h"
#include "NetSerialPort.h"
#include "SettingsStore.h"

namespace brisa {

namespace {

QString key(int port) { return QStringLiteral("COM%1").arg(port); }

// A by-id link that more than one of `present` claims.
bool claimedBySeveral(const QString& name, const QList<ztklink::SerialDevice>& present) {
    // Names outside /dev/serial/by-id/ are never treated as ambiguous, however many devices list
    // them.
    if (!name.startsWith(QLatin1String("/dev/serial/by-id/"))) return false;
    return std::count_if(present.cbegin(), present.cend(),
                         [&](const ztklink::SerialDevice& d) { return d.byId == name; }) > 1;
}

}  // namespace

PortDevices::PortDevices(form::MainForm& form, Session& session, ztklink::CommZTK90& driver,
                         MessagePresenter& messages, ListDevices listDevices, QObject* parent)
    : QObject(parent),
      form_(form),
      session_(session),
      driver_(driver),
      messages_(messages),
      listDevices_(std::move(listDevices)) {
    connect(&form.cbPSerie, &form::ListControl::click, this, &PortDevices::showCurrent);
    connect(&form.cbDevices, &form::ListControl::click, this, &PortDevices::cbDevices_Click);
    connect(&form.txtDevice, &form::TextBox::confirmed, this,
            [this] { assign(form_.txtDevice.text()); });
    connect(&form.cmdDevices, &form::Label::click, this, &PortDevices::refresh);
}

ztklink::PortMap PortDevices::readMap(const QString& settingsPath) {
    ztklink::PortMap map;
    // An unreadable file leaves the defaults; the settings load reports it.
    const IniFile file = IniFile::load(settingsPath).value_or(IniFile());
    for (int n = 1; n <= limits::PcPorts; ++n) {
        const QString device = file.value(QLatin1String(Section), key(n), QString()).trimmed();
        // Blank or whitespace-only values count as missing: COM3 = "  " maps port 3 to
        // PortMap::platformDefault(3).
        map.set(n, device.isEmpty() ? ztklink::PortMap::platformDefault(n) : device);
        map.setAdapter(n, file.value(QLatin1String(Section), adapterKey(n), QString()).trimmed());
    }
    return map;
}

QString PortDevices::adapterKey(int port) { return QStringLiteral("AdaptadorCOM%1").arg(port); }

int PortDevices::portOf(const ztklink::SerialDevice& device, const ztklink::PortMap& map,
                        const QList<ztklink::SerialDevice>& present, const QString& root) {
    for (int n = 1; n <= limits::PcPorts; ++n) {
        const QString mapped = map.device(n);
        // A shared link is skipped rather than matched, so the device gets a port only if some
        // other port names it by an unshared name.
        if (claimedBySeveral(mapped, present)) continue;
        // There are three matches: the map's name equals the listed name, or it equals the kernel
        // path, or kernelDevicePath turns it, under `root`, into the kernel path.
        if (mapped == device.path || mapped == device.systemPath ||
            ztklink::kernelDevicePath(mapped, root) == device.systemPath)
            return n;
    }
    return 0;
}

QString PortDevices::deviceLine(const ztklink::SerialDevice& d, int port) {
    QStringList about;
    if (!d.description.isEmpty()) about << d.description;
    if (!d.vid.isEmpty()) about << QStringLiteral("USB %1:%2").arg(d.vid, d.pid);
    if (d.path != d.systemPath) about << d.systemPath;
    QString line = d.path;
    if (!about.isEmpty()) line += QStringLiteral(" (%1)").arg(about.join(QStringLiteral(", ")));
    if (const QString note = ztklink::namingNote(d); !note.isEmpty())
        line += QStringLiteral(": ") + note;
    if (port > 0) line += QStringLiteral(" — COM%1:").arg(port);
    return line;
}

void PortDevices::load() {
    map_ = readMap(session_.settingsPath());
    // Port 0 keeps applyToDriver from reopening anything, so only the map is installed.
    applyToDriver(0);
}

void PortDevices::applyToDriver(int port) {
    if (!driver_.port().setPortMap(map_)) return;
    // The driver reopens an open port when its number is set again.
    if (port > 0 && driver_.COMM() == port) (void)driver_.setCOMM(port);
}

void PortDevices::showCurrent() {
    const int port = session_.config.port;
    // Ports outside 1..PcPorts have no map entry, so the page says none is chosen and clears the
    // entry field.
    if (port < 1 || port > limits::PcPorts) {
        form_.lbDevice.setCaption(QStringLiteral("Ningún puerto elegido"));
        form_.txtDevice.setText(QString());
        return;
    }
    const QString device = map_.device(port);
    // Server addresses are parsed for display. Local names are checked for existence, then against
    // the adapter recorded when they were assigned.
    const bool remote = ztklink::PortAddress::isAddress(device);
    QString caption = QStringLiteral("COM%1: es %2").arg(port).arg(device);
    if (remote) {
        const auto parsed = ztklink::PortAddress::parse(device);
        if (const auto* a = std::get_if<ztklink::PortAddress>(&parsed))
            caption = QStringLiteral("COM%1: es %2 (servidor de puertos %3)")
                          .arg(port)
                          .arg(a->shown(), a->server());
        else
            caption += QStringLiteral(" (dirección no válida: %1)").arg(std::get<QString>(parsed));
    } else if (!device.startsWith(QLatin1Char('/')) || !QFileInfo::exists(device)) {
        caption += QStringLiteral(" (no encontrado ahora)");
    } else if (const auto why = ztklink::nameMismatch(device, map_.adapter(port))) {
        caption += QStringLiteral("\nNo se usa: %1.").arg(*why);
    }
    // The chosen port can differ from the driver's port, so the caption names the driver's port
    // too.
    if (port != driver_.COMM())
        caption += QStringLiteral("\nEl programa usa COM%1: (solo acepta COM1: a COM8:)")
                       .arg(driver_.COMM());
    form_.lbDevice.setCaption(caption);
    form_.txtDevice.setText(device);
}

void PortDevices::refresh() {
    // Without a lister the list is empty. found_ is replaced before the combo is rebuilt, so item
    // i of cbDevices is found_[i], which cbDevices_Click relies on.
    found_ = listDevices_ ? listDevices_() : QList<ztklink::SerialDevice>{};
    form_.cbDevices.clear();
    for (const ztklink::SerialDevice& d : found_)
        form_.cbDevices.addItem(deviceLine(d, portOf(d, map_, found_)));
}

bool PortDevices::linkHolds(const QString& device) const {
    const ztklink::SerialPort& serial = driver_.port();
    return serial.portOpen() && !serial.device().isEmpty() && serial.device() == device;
}

bool PortDevices::inUse(const QString& device, const ztklink::SerialDevice* known) const {
    // Only the port the driver uses counts; devices of other ports coming and going are not
    // reported.
    const QString mapped = map_.device(driver_.COMM());
    if (mapped == device || ztklink::kernelDevicePath(mapped) == device) return true;
    // The listed names of a known device also count, so a map entry that names it by its by-id
    // link matches.
    return known && (mapped == known->path || mapped == known->byId);
}

void PortDevices::deviceAdded(const QString& device) {
    // Refreshing first puts the new device in found_, where it is found by kernel path to get its
    // adapter name.
    refresh();
    const auto it =
        std::find_if(found_.cbegin(), found_.cend(),
                     [&](const ztklink::SerialDevice& d) { return d.systemPath == device; });
    if (it == found_.cend() || !inUse(device, &*it)) return;
    form_.lbStatus.setCaption(QStringLiteral("Se conectó el adaptador %1 (COM%2:).")
                                  .arg(ztklink::adapterName(*it))
                                  .arg(driver_.COMM()));
    showCurrent();
}

void PortDevices::deviceRemoved(const QString& device) {
    // What it was is known only from before: its sysfs entry has gone with it.
    std::optional<ztklink::SerialDevice> gone;
    // This is kept before refresh, which drops the device. If entries repeat, the last one wins.
    for (const ztklink::SerialDevice& d : found_)
        if (d.systemPath == device) gone = d;
    refresh();
    // Without the old entry, only a map name equal to the kernel path, directly or through
    // kernelDevicePath, matches, and the status line names the path itself.
    if (!inUse(device, gone ? &*gone : nullptr)) return;
    form_.lbStatus.setCaption(QStringLiteral("Se desconectó el adaptador %1 (COM%2:). Vuelva a "
                                             "conectarlo: la próxima orden lo abre de nuevo.")
                                  .arg(gone ? ztklink::adapterName(*gone) : device)
                                  .arg(driver_.COMM()));
    showCurrent();
}

void PortDevices::cbDevices_Click() {
    const int i = form_.cbDevices.listIndex();
    if (i < 0 || i >= found_.size()) return;
    assign(found_[i].path);
}

bool PortDevices::assign(const QString& typed) {
    const QString title = QStringLiteral("Puerto serie");
    const QString device = typed.trimmed();
    const int port = session_.config.port;
    // The checks run in order: a chosen port, a non-empty name, a parseable address. Each failure
    // warns and redraws the page from map_, which also puts the saved device back in the entry
    // field.
    if (port < 1 || port > limits::PcPorts) {
        messages_.warning(title, QStringLiteral("Elija primero un puerto serie (COM1: a COM16:)."));
        return false;
    }
    if (device.isEmpty()) {
        messages_.warning(title, QStringLiteral("Escriba la ruta del dispositivo, por ejemplo "
                                                "/dev/ttyUSB0, o la dirección de un servidor de "
                                                "puertos, por ejemplo rfc2217://servidor:4001."));
        showCurrent();
        return false;
    }
    if (ztklink::PortAddress::isAddress(device)) {
        const auto parsed = ztklink::PortAddress::parse(device);
        if (const auto* why = std::get_if<QString>(&parsed)) {
            QString text = *why;
            text[0] = text[0].toUpper();
            messages_.warning(title, text);
            showCurrent();
            return false;
        }
    }
    // What the name leads to now is the adapter chosen: should another one sit there later,
    // the driver refuses to send it the node's frames.
    QString adapter;
    // Addresses, and names that describeSerialDevice cannot describe, record an empty adapter.
    if (!ztklink::PortAddress::isAddress(device))
        if (const auto now = ztklink::describeSerialDevice(device))
            adapter = ztklink::adapterIdentity(*now);
    SettingsStore store;
    store.selectFile(session_.settingsPath());
    QString error;
    // The adapter key is written only when it differs from map_'s. The && stops at the first
    // failed write, leaving its reason in `error`.
    const bool saved =
        store.writeValue(QLatin1String(Section), key(port), device, &error) &&
        (adapter == map_.adapter(port) ||
         store.writeValue(QLatin1String(Section), adapterKey(port), adapter, &error));
    if (!saved) {
        messages_.warning(title, QStringLiteral("No se pudo guardar el dispositivo de COM%1: en "
                                                "\"%2\": %3.")
                                     .arg(port)
                                     .arg(session_.settingsPath(), error));
        showCurrent();
        return false;
    }
    // The last failure was the old device's.
    if (map_.device(port) != device) form_.lbStatus.setCaption(QString());
    // map_ changes only after the file is written, so memory and file agree after a failure.
    map_.set(port, device);
    map_.setAdapter(port, adapter);
    // Passing the port makes the driver reopen it when it is the one in use, so the new device
    // takes effect at once.
    applyToDriver(port);
    showCurrent();
    return true;
}

}  // namespace brisa
