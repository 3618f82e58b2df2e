#include "PortOption.h"

#include <QRegularExpression>

#include "NetSerialPort.h"
#include "NodeConfig.h"
#include "NumberText.h"
#include "PortDevices.h"
#include "PortMap.h"

namespace brisacli {

namespace {
constexpr qint64 DriverPorts = 8;  // the driver's COMM takes 1..8
}  // namespace

std::variant<PortChoice, QString> resolvePort(const QString& value, const QString& settingsFile) {
    // A server's address is checked here, so that a plan of nodes is refused before it starts.
    if (ztklink::PortAddress::isAddress(value)) {
        const auto parsed = ztklink::PortAddress::parse(value);
        if (const auto* why = std::get_if<QString>(&parsed)) return *why;
        return PortChoice{value, 1, true};
    }
    if (value.contains(QLatin1Char('/'))) return PortChoice{value, 1, true};
    static const QRegularExpression portName(QStringLiteral("^(?:COM)?(\\d{1,2})$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = portName.match(value.trimmed());
    const auto n = m.hasMatch() ? brisa::parseInteger(m.captured(1)) : std::nullopt;
    if (!n || *n < 1 || *n > brisa::limits::PcPorts)
        return QStringLiteral(
                   "Puerto no válido: \"%1\" (un dispositivo como /dev/ttyUSB0, una "
                   "dirección como rfc2217://servidor:4001, o COM1 a COM%2).")
            .arg(value)
            .arg(DriverPorts);
    const QString key = QStringLiteral("COM%1").arg(*n);
    const ztklink::PortMap map = brisa::PortDevices::readMap(settingsFile);
    const QString device = map.device(int(*n));
    // The window lists COM9 to COM16 as well, but the driver opens COM1 to COM8 only; the
    // device itself can still be given.
    if (*n > DriverPorts)
        return QStringLiteral(
                   "El puerto %1 no se puede usar: el enlace solo acepta COM1 a COM%2. "
                   "Indique su dispositivo (--port %3).")
            .arg(key)
            .arg(DriverPorts)
            .arg(device);
    return PortChoice{device, int(*n), false, map.adapter(int(*n))};
}

}  // namespace brisacli
