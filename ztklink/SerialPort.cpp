/*
 * Parses the "baud,parity,databits,stopbits" settings text into LineSettings and provides the
 * argument checks every SerialPort implementation shares. checkSettings accepts exactly the texts
 * that parse accepts.
 */
#include "SerialPort.h"

#include <QStringList>

#include "Failure.h"

namespace ztklink {

// Each of the four comma-separated fields is trimmed and checked in turn, and the first bad field
// rejects the whole text. "9600, N ,8,1" gives 9600/'n'/8/1, while "9600,n,8" or "9600,x,8,1" give
// nullopt.
std::optional<LineSettings> LineSettings::parse(const QString& text) {
    const QStringList fields = text.split(u',');
    if (fields.size() != 4) return std::nullopt;
    LineSettings s;
    bool ok = false;
    s.baud = fields[0].trimmed().toInt(&ok);
    if (!ok || s.baud <= 0) return std::nullopt;
    const QString parity = fields[1].trimmed().toLower();
    if (parity.size() != 1 || !QStringLiteral("neoms").contains(parity)) return std::nullopt;
    s.parity = parity[0].toLatin1();
    s.dataBits = fields[2].trimmed().toInt(&ok);
    if (!ok || s.dataBits < 5 || s.dataBits > 8) return std::nullopt;
    s.stopBits = fields[3].trimmed().toInt(&ok);
    if (!ok || (s.stopBits != 1 && s.stopBits != 2)) return std::nullopt;
    return s;
}

// The number is checked before the open state, so a bad number on an open port reports PortNumber.
Result SerialPort::checkCommPort(int n, bool open) {
    if (n < 1) return failure(Message::PortNumber, {QString::number(n)});
    if (open) return failure(Message::PortAlreadyOpen);
    return {};
}

Result SerialPort::checkSettings(const QString& settings) {
    if (!LineSettings::parse(settings)) return failure(Message::SettingsInvalid, {settings});
    return {};
}

int LineSettings::bitsPerCharacter() const {
    // "4800,e,8,2" gives 1 + 8 + 1 + 2 = 12 bits; parity 'n' adds no bit.
    return 1 + dataBits + (parity == 'n' ? 0 : 1) + stopBits;
}

}  // namespace ztklink
