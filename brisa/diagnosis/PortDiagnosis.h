#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "SerialDevices.h"
#include "SystemView.h"

namespace brisa::diagnosis {

enum class Verdict { Ok, Warning, Failure };

// "ok", "aviso", "falla": the words of brisa-cli's JSON and of the window.
QString verdictName(Verdict v);

// One check's outcome: what it found and, when something is wrong, the exact fix.
struct Finding {
    QString check;  // short identifier: "dispositivo", "permiso" ...
    Verdict verdict = Verdict::Ok;
    QString message;
    QString fix;
};

// The port to check, as the user's settings name it.
struct Target {
    Target(QString device = {}) : device(std::move(device)) {}  // NOLINT: a device is a target
    QString device;   // a device path or a serial device server's address
    QString adapter;  // the USB adapter chosen for the port (ztklink::adapterIdentity), or empty
    // This program's own link has the port open now: a server's port is not connected to a
    // second time (the server would turn the second client away, or drop the first).
    bool heldHere = false;
};

// What every check is given: the port as the user named it and what the system says about it.
struct Subject {
    using Kind = SystemView::NodeKind;
    QString device;       // as named (/dev/serial/by-id/..., /dev/ttyUSB0)
    QString kernelPath;   // its links followed (/dev/ttyUSB0)
    bool exists = false;  // the device node is there
    Kind kind = Kind::Missing;
    QString adapter;                            // as in Target
    std::optional<ztklink::SerialDevice> info;  // sysfs and udev, when it is a serial device
};

// A check reads the system and never changes it. Nothing when it does not apply to the port.
struct Check {
    QString name;
    std::function<std::optional<Finding>(const SystemView&, const Subject&)> run;
};

// The checks for a local serial port, in the order they are shown. A host may append its own.
QList<Check> localChecks();

Subject describe(const Target& target, const SystemView& system);

// Runs every check on the target's device.
QList<Finding> diagnose(const Target& target, const SystemView& system,
                        const QList<Check>& checks = localChecks());

// A suggested command's program that is not installed, and the Debian package that brings it:
// " (setserial no está instalado: sudo apt install setserial)"; empty when it is there.
QString installHint(const SystemView& system, const QString& program, const QString& package);

// Adapters that brltty claims for braille displays although they are mostly serial adapters.
struct UsbId {
    const char* vid;
    const char* pid;
    const char* name;
};
const QList<UsbId>& brlttyClaimedAdapters();

}  // namespace brisa::diagnosis
