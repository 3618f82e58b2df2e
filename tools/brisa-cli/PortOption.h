#pragma once

#include <QString>
#include <variant>

namespace brisacli {

struct PortChoice {
    QString device;
    // The driver's port number for it: n for COMn, 1 for a device named directly.
    int number = 1;
    // Named by its device rather than by a port number: messages name the device only.
    bool direct = false;
    // The adapter chosen for COMn in the settings file (ztklink::adapterIdentity), or empty.
    QString adapter = {};
    bool operator==(const PortChoice&) const = default;
};

// The device that a --port value names: a device path as it is, or COMn / n (1 to 8, the
// ports the driver takes) through section "Puertos" of the settings file, falling back to the
// platform's own device for that port. Otherwise why the value is refused, in Spanish.
std::variant<PortChoice, QString> resolvePort(const QString& value, const QString& settingsFile);

}  // namespace brisacli
