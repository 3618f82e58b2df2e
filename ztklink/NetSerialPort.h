#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QSslCertificate>
#include <QSslError>
#include <QString>

#include "PortAddress.h"
#include "Rfc2217.h"
#include "SerialPort.h"

class QSslSocket;
class QTcpSocket;
class QTimer;

namespace ztklink {

// Time from opening until the line can carry data: connection, TLS handshake and the server's
// answers to the line settings. A server silent for longer is reported and the port closed.
constexpr int NetReadyTimeoutMs = 5000;
// RFC 2217: a server such as ser2net negotiates the moment it accepts a connection; one that
// waits for its client gets the driver's offer after this long.
constexpr int NetServerSpeaksFirstMs = 300;
// RFC 2217: a server that has said nothing of telnet this long after the connection speaks
// something else (a raw port passes the offer on to the node's line): it is named, and nothing
// more is sent.
constexpr int NetNegotiationTimeoutMs = 2000;

// A SerialPort over TCP, optionally TLS and the telnet COM port option (RFC 2217). Opening
// only starts the connection: output given meanwhile waits until the line is ready (connected,
// and with RFC 2217 every line setting acknowledged); a failure to get there arrives as
// CommEvent::DeviceLost with lastError() saying why, as does a dropped connection. The port
// is then closed, and opened again by the next open.
class ZTKLINK_EXPORT NetSerialPort final : public SerialPort {
    Q_OBJECT
  public:
    explicit NetSerialPort(QObject* parent = nullptr);
    ~NetSerialPort() override;

    // The address to connect to; taken while closed.
    void setAddress(const PortAddress& address) { address_ = address; }
    const PortAddress& address() const { return address_; }
    void setReadyTimeoutMs(int ms) { readyTimeoutMs_ = ms; }
    // True once connected (and, with RFC 2217, with the line set): output goes out at once.
    bool ready() const { return state_ == State::Ready; }
    // How far the last connection got before it failed: the connection itself, the TLS
    // handshake or certificate, or the server's answers to the line settings.
    enum class Stage { Connection, Tls, LineSettings };
    Stage failedStage() const;
    // What the last failure was, for a host that gives advice: each has its own message.
    enum class Failure {
        None,
        Refused,         // nothing listens there
        NotFound,        // the name does not resolve
        Silent,          // no connection in time
        NetworkError,    // another network error
        ClosedEarly,     // closed before the line was set, without saying why
        InUse,           // "Port already in use": another client holds the server's port
        DeviceBusy,      // "Port's device already in use": the server could not open its device
        Files,           // a certificate or key file named in the address cannot be read
        NotTls,          // the server does not speak TLS (the handshake failed or never ended)
        SpeaksTls,       // the server speaks TLS, the address has no +tls
        Certificate,     // the server's certificate did not verify
        NotRfc2217,      // the server does not negotiate RFC 2217 (a raw port)
        Rfc2217Refused,  // the server refuses the COM port option
        LineSettings,    // the server set other line settings, or never confirmed them
        Dropped,         // an established connection was lost
    };
    Failure failure() const { return failure_; }
    // A line that is not ready yet, as an error naming what it waits for ("el servidor ... no
    // negocia RFC 2217: ¿es un puerto tcp://?"): what a request given up meanwhile reports
    // instead of the node's silence.
    Error notReadyYet() const;
    // What the texts say comes after a lost connection.
    void setRecovery(Recovery r) override { recovery_ = r; }
    bool remote() const override { return true; }
    // notReadyYet() while the port is open and not ready.
    std::optional<Error> lineNotReady() const override;
    // The texts name the port by its address alone, not by its number (see
    // PortMap::setNamedByDevice).
    void setNamedByDevice(bool on) { namedByDevice_ = on; }

    Result setCommPort(int n) override;
    int commPort() const override { return commPort_; }
    Result setSettings(const QString& settings) override;
    QString settings() const override { return settingsText_; }
    Result setDtrEnable(bool enable) override;
    bool portOpen() const override { return state_ != State::Closed; }
    Result setPortOpen(bool open) override;
    Checked<int> inBufferCount() const override;
    Result clearInBuffer() override;
    Checked<int> outBufferCount() const override;
    Result clearOutBuffer() override;
    QByteArray input() override;
    Result output(const QByteArray& bytes) override;
    int commEvent() const override { return commEvent_; }
    Error lastError() const override { return lastError_; }

  signals:
    // The line can carry data: connected, encrypted when asked, the settings acknowledged.
    void lineReady();

  private:
    // Probing: the server closed the connection without a word; a second connection asks it
    // for TLS, to name what it speaks.
    enum class State { Closed, Connecting, Negotiating, Ready, Probing };

    void onConnected();
    void onReadyRead();
    void onBytesWritten();
    void onSocketError(QAbstractSocket::SocketError error);
    void onSslErrors(const QList<QSslError>& errors);
    void onReadyTimeout();
    void refusePin();
    // Closes the connection, and reports `error` as the loss of the device (queued).
    void fail(Failure kind, const Error& error);
    // What the server said in plain text before closing, when it is printable.
    QString serverSaid() const;
    void offer();
    void heardTelnet();
    void refused(Rfc2217Negotiation::Refusal refusal, const QString& asked, const QString& given);
    void probeTls(Failure otherwise, const Error& error);
    void concludeProbe(bool speaksTls);
    void onNegotiationTimeout();
    void closeSocket();
    void dropProbe();  // the TLS probe, if one runs, let go
    bool raise(int code);
    void becomeReady();
    void writeRaw(const QByteArray& bytes);

    // A byte of the line's data, telnet removed.
    void takeData(char byte);
    void purgeLater(int what);
    void sendPurge();
    void purgeSent(int what);
    QString prefix() const;

    PortAddress address_;
    Rfc2217Negotiation negotiation_;  // used with rfc2217:// addresses
    QTcpSocket* socket_ = nullptr;
    QTimer* readyTimer_;
    QTimer* purgeTimer_;  // how long the server has to confirm a purge of what it received
    int generation_ = 0;  // one per connection
    State state_ = State::Closed;
    int readyTimeoutMs_ = NetReadyTimeoutMs;
    int commPort_ = 1;
    QString settingsText_ = QStringLiteral("9600,n,8,1");
    int commEvent_ = 0;
    Error lastError_;
    Failure failure_ = Failure::None;
    Recovery recovery_ = Recovery::NextRequest;
    bool namedByDevice_ = false;
    QTimer* speakTimer_;           // how long the server may take to open the negotiation
    QTimer* negotiationTimer_;     // how long it may take to say anything of telnet
    QElapsedTimer opened_;         // since the port was opened
    QByteArray tail_;              // the last bytes a raw connection received (a refusal, say)
    QSslSocket* probe_ = nullptr;  // the TLS probe, while probing
    QTimer* probeTimer_;
    Failure probeOtherwise_ = Failure::None;  // what is said when the probe finds no TLS
    Error probeError_;
    bool tlsRefused_ = false;  // the certificate did not verify: said once, not as a drop
    QSslCertificate pinned_;

    QByteArray rx_;       // data received, telnet removed
    QByteArray pending_;  // data given before the line was ready
    QByteArray early_;    // what the server said before the line was ready (its refusal, say)
    bool dataInFlight_ = false;  // data written since the last Send

    int purge_ = 0;  // PURGE-DATA still to send: 1 receive, 2 transmit, 3 both
    // Purges of the server's received data not yet confirmed: what arrives meanwhile was read
    // off the line before the purge. A server that has once let one go unconfirmed is not
    // waited for again on that connection.
    int purgesAwaited_ = 0;
    bool purgesConfirmed_ = true;
};

}  // namespace ztklink
