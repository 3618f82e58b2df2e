#pragma once

#include <QSerialPort>

#include "SerialPort.h"

namespace ztklink {

// A serial line on this computer through QSerialPort: a real port, a USB adapter or a
// pseudo-terminal. Chosen by QtSerialPort for a device that is no server's address; it takes
// the device, how messages name it and the adapter it must be from there.
class ZTKLINK_EXPORT LocalSerialPort final : public SerialPort {
    Q_OBJECT
  public:
    explicit LocalSerialPort(QObject* parent = nullptr);
    ~LocalSerialPort() override;

    // Taken while closed. `label` names the port in messages; `adapter` is the adapter the
    // device must lead to (ztklink::adapterIdentity), or empty for any.
    void setDevice(const QString& device, const QString& label, const QString& adapter);
    QString device() const override { return device_; }
    void setRecovery(Recovery r) override { recovery_ = r; }

    Result setCommPort(int n) override;
    int commPort() const override { return commPort_; }
    Result setSettings(const QString& settings) override;
    QString settings() const override { return settingsText_; }
    Result setDtrEnable(bool enable) override;
    bool portOpen() const override { return port_->isOpen(); }
    Result setPortOpen(bool open) override;
    Checked<int> inBufferCount() const override;
    Result clearInBuffer() override;
    Checked<int> outBufferCount() const override;
    Result clearOutBuffer() override;
    QByteArray input() override;
    Result output(const QByteArray& bytes) override;
    int commEvent() const override { return commEvent_; }
    Error lastError() const override { return lastError_; }
    int adapterDelayMs() const override { return adapterDelayMs_; }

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

    // A child until this port goes, then released with deleteLater() (see the destructor).
    QSerialPort* port_;
    QString device_;
    QString label_;
    QString chosenAdapter_;
    int commPort_ = 1;
    QString settingsText_ = QStringLiteral("9600,n,8,1");
    bool dtr_ = false;
    int commEvent_ = 0;
    Error lastError_;
    QString adapter_;         // the USB adapter open now, by name, to say which one went away
    int adapterDelayMs_ = 0;  // of the device open now (see adapterDelayMs in SerialDevices.h)
    bool haveCounters_ = false;
    int counters_[4] = {0, 0, 0, 0};  // frame, overrun, parity, buffer overrun
    Recovery recovery_ = Recovery::NextRequest;
};

}  // namespace ztklink
