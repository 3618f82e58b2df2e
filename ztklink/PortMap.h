#pragma once

#include <QHash>
#include <QString>

#include "ztklink_export.h"

namespace ztklink {

// Turns a port number into a device: a name Qt knows ("ttyS0", "COM3"), a full path
// ("/dev/serial/by-id/usb-FTDI_...", "/dev/pts/7") or the address of a serial device server
// ("rfc2217://cabinet-3:4001", see NetSerialPort.h). Entries set by the host win; other
// numbers fall back to the platform's pattern: /dev/ttyS<n-1> on Linux, COMn on Windows.
class ZTKLINK_EXPORT PortMap {
  public:
    void set(int n, const QString& device) { entries_[n] = device; }
    void clear() {
        entries_.clear();
        adapters_.clear();
        byDevice_.clear();
    }
    QString device(int n) const;
    static QString platformDefault(int n);

    // The adapter chosen for port n (ztklink::adapterIdentity), or empty: a port that opens
    // another adapter under its name is refused before anything is sent.
    void setAdapter(int n, const QString& identity) { adapters_[n] = identity; }
    QString adapter(int n) const { return adapters_.value(n); }

    // Port n stands for a device the user named directly, the number being only the driver's
    // slot for it: the driver's messages name the device alone ("/dev/ttyUSB0", not
    // "COM1 (dispositivo /dev/ttyUSB0)").
    void setNamedByDevice(int n, bool on) { byDevice_[n] = on; }
    bool namedByDevice(int n) const { return byDevice_.value(n); }

  private:
    QHash<int, QString> entries_;
    QHash<int, QString> adapters_;
    QHash<int, bool> byDevice_;
};

}  // namespace ztklink
