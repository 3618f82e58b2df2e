#pragma once

#include <QString>
#include <variant>

#include "ztklink_export.h"

namespace ztklink {

// A serial line served over the network by a serial device server (ser2net, a Moxa-style
// box), written where a device path goes:
//   tcp://HOST:PORT            raw bytes; the line settings are the server's
//   rfc2217://HOST:PORT        telnet with the COM port option: the driver sets the line
//   tcp+tls://HOST:PORT?...    either of them inside TLS; the server's certificate is checked
//   rfc2217+tls://HOST:PORT?...  against ca=FILE (PEM, one or more CAs; without it the
//                              system's CAs) or pinned with pin=FILE (the server's own
//                              certificate); cert=FILE&key=FILE present a client certificate.
struct ZTKLINK_EXPORT PortAddress {
    bool rfc2217 = false;
    bool tls = false;
    QString host;
    quint16 port = 0;
    QString caFile;
    QString pinFile;
    QString certFile;
    QString keyFile;

    // True for any text that is meant as an address ("scheme://..."), valid or not.
    static bool isAddress(const QString& device);
    // The address in the text, or why it is not one (Spanish).
    static std::variant<PortAddress, QString> parse(const QString& text);
    // "rfc2217+tls://host:port", without the files: for messages and displays.
    QString shown() const;
    // "HOST:PORT".
    QString server() const;
};

// A device as shown to the user: a server's address without its certificate files, anything
// else as it is.
ZTKLINK_EXPORT QString shownDevice(const QString& device);

}  // namespace ztklink
