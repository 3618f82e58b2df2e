/*
 * Resolves a port number to a device: a non-empty entry wins, otherwise the platform's pattern.
 */
#include "PortMap.h"

namespace ztklink {

QString PortMap::device(int n) const {
    const auto it = entries_.constFind(n);
    if (it != entries_.constEnd() && !it->isEmpty()) return *it;
    return platformDefault(n);
}

QString PortMap::platformDefault(int n) {
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(n);
#else
    // ttyS devices count from zero, so port 1 is /dev/ttyS0.
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
#endif
}

}  // namespace ztklink
