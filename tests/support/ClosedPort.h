#pragma once

#include <QHostAddress>
#include <QTcpServer>

namespace testsupport {

// A local TCP port with nothing listening on it: one the system handed out and took back.
inline quint16 closedLocalPort() {
    QTcpServer s;
    return s.listen(QHostAddress::LocalHost, 0) ? s.serverPort() : 0;
}

}  // namespace testsupport
