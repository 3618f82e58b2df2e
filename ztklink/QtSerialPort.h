#pragma once

#include "PortMap.h"
#include "SerialPort.h"

namespace ztklink {

// Allowance added to the automatic watchdog time for a port behind a serial device server:
// the network's round trip and the server's wait for more characters before it sends.
constexpr int RemoteWatchdogAllowanceMs = 250;

// The port a port number stands for. It owns the port map and, each time the port opens,
// chooses the implementation from the device the number maps to: a serial line on this
// computer (LocalSerialPort) or a serial device server's port (tcp://, rfc2217://, with +tls:
// NetSerialPort). The checks every port makes on its arguments are made here once; the rest
// goes to the implementation in use. Hosts and the driver see only SerialPort.
class ZTKLINK_EXPORT QtSerialPort final : public SerialPort {
    Q_OBJECT
  public:
    explicit QtSerialPort(QObject* parent = nullptr);
    ~QtSerialPort() override;

    bool setPortMap(const PortMap& map) override {
        map_ = map;
        return true;
    }
    const PortMap& portMap() const { return map_; }
    QString device() const override { return map_.device(commPort_); }
    QString deviceShown() const override;
    bool remote() const override;
    void setRecovery(Recovery r) override;
    std::optional<Error> lineNotReady() const override;
    // The same, under the name hosts have used.
    std::optional<Error> notReadyYet() const { return lineNotReady(); }

    Result setCommPort(int n) override;
    int commPort() const override { return commPort_; }
    Result setSettings(const QString& settings) override;
    QString settings() const override { return settingsText_; }
    Result setDtrEnable(bool enable) override;
    bool portOpen() const override { return line_->portOpen(); }
    Result setPortOpen(bool open) override;
    Checked<int> inBufferCount() const override { return line_->inBufferCount(); }
    Result clearInBuffer() override { return line_->clearInBuffer(); }
    Checked<int> outBufferCount() const override { return line_->outBufferCount(); }
    Result clearOutBuffer() override { return line_->clearOutBuffer(); }
    QByteArray input() override { return line_->input(); }
    Result output(const QByteArray& bytes) override { return line_->output(bytes); }
    int commEvent() const override { return commEvent_; }
    Error lastError() const override { return lastError_; }
    // A device server's allowance for a remote port; the adapter's buffering for a local one.
    int adapterDelayMs() const override {
        return remote() ? RemoteWatchdogAllowanceMs : line_->adapterDelayMs();
    }

  private:
    // The implementation of kind T, made now (and the other one let go) if it is not in use.
    template <typename T>
    T* use();
    void adopt(SerialPort* line);
    void release();
    // Raises onComm; false when a handler destroyed this port, which must then not be touched.
    bool raise(int code);
    // The port as the driver's messages name it: by number and device, or by the device alone.
    QString label() const;

    // A child until this port lets it go, then released with deleteLater() (see release()).
    SerialPort* line_ = nullptr;
    PortMap map_;
    int commPort_ = 1;
    QString settingsText_ = QStringLiteral("9600,n,8,1");
    bool dtr_ = false;
    int commEvent_ = 0;
    Error lastError_;
    Recovery recovery_ = Recovery::NextRequest;
};

}  // namespace ztklink
