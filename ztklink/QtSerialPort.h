#pragma once

#include <QHash>
#include <QSerialPort>
#include <functional>

#include "SerialPort.h"

namespace ztklink {

class NetSerialPort;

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

// Allowance added to the automatic watchdog time for a port behind a serial device server:
// the network's round trip and the server's wait for more characters before it sends.
constexpr int RemoteWatchdogAllowanceMs = 250;

// The serial port the device stands for: a real device through QSerialPort, or a serial device
// server's port (tcp://, rfc2217://, with +tls) through NetSerialPort. Which one is chosen
// when the port opens, from the device the port number maps to.
class ZTKLINK_EXPORT QtSerialPort final : public SerialPort {
    Q_OBJECT
public:
    explicit QtSerialPort(QObject* parent = nullptr);
    ~QtSerialPort() override;

    void setPortMap(const PortMap& map) { map_ = map; }
    const PortMap& portMap() const { return map_; }
    // The device that the current port number stands for.
    QString device() const { return map_.device(commPort_); }
    // The device as shown to the user: a server's address without its certificate files.
    QString deviceShown() const;
    // True when the device is a serial device server's address.
    bool remote() const;
    void setRecovery(Recovery r);
    // A serial device server's port whose line is not ready yet (connecting, TLS, RFC 2217):
    // what it is still waiting for, as an error to report in place of the node's silence.
    // Nothing for a local port or a line that is ready.
    std::optional<Error> notReadyYet() const;

    Result setCommPort(int n) override;
    int commPort() const override { return commPort_; }
    Result setSettings(const QString& settings) override;
    QString settings() const override { return settingsText_; }
    Result setDtrEnable(bool enable) override;
    bool portOpen() const override;
    Result setPortOpen(bool open) override;
    Checked<int> inBufferCount() const override;
    Result clearInBuffer() override;
    Checked<int> outBufferCount() const override;
    Result clearOutBuffer() override;
    QByteArray input() override;
    Result output(const QByteArray& bytes) override;
    int commEvent() const override { return commEvent_; }
    Error lastError() const override { return lastError_; }
    // A device server's allowance for a remote port; the adapter's buffering for a local one.
    int adapterDelayMs() const override {
        return remote() ? RemoteWatchdogAllowanceMs : adapterDelayMs_;
    }

private:
    void onReadyRead();
    void onBytesWritten();
    void onErrorOccurred(QSerialPort::SerialPortError error);
    // Raises onComm; false when a handler destroyed this port, which must then not be touched.
    bool raise(int code);
    Result applyLineSettings();
    void askForLowLatency();
    bool readLineErrorCounters(int counters[4]) const;
    Error errorFor(QSerialPort::SerialPortError error) const;
    Error adapterGone(const QString& dev) const;
    Error deniedOrBusy(const QString& dev) const;
    // The port as the driver's messages name it: by number and device, or by the device alone.
    QString label() const;
    // The network port while it is the one in use (open or not); null for a local device.
    NetSerialPort* net() const { return net_; }
    void dropNet();

    // A child until this port goes, then released with deleteLater() (see the destructor).
    QSerialPort* port_;
    NetSerialPort* net_ = nullptr;  // owned the same way as port_
    PortMap map_;
    int commPort_ = 1;
    QString settingsText_ = QStringLiteral("9600,n,8,1");
    bool dtr_ = false;
    int commEvent_ = 0;
    Error lastError_;
    QString adapter_;  // the USB adapter open now, by name, to say which one went away
    int adapterDelayMs_ = 0;  // of the device open now (see adapterDelayMs in SerialDevices.h)
    bool haveCounters_ = false;
    int counters_[4] = {0, 0, 0, 0};  // frame, overrun, parity, buffer overrun
    Recovery recovery_ = Recovery::NextRequest;
};

}  // namespace ztklink
