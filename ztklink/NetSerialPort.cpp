#include "NetSerialPort.h"

#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include "Failure.h"

namespace ztklink {
namespace {

constexpr int PurgeReceive = Rfc2217Negotiation::PurgeReceive;
constexpr int PurgeTransmit = Rfc2217Negotiation::PurgeTransmit;

std::optional<QSslKey> readKey(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray pem = f.readAll();
    for (QSsl::KeyAlgorithm a : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        QSslKey key(pem, a, QSsl::Pem);
        if (!key.isNull()) return key;
    }
    return std::nullopt;
}

}  // namespace

NetSerialPort::NetSerialPort(QObject* parent)
    : SerialPort(parent),
      negotiation_({
          .send = [this](const QByteArray& bytes) { writeRaw(bytes); },
          .data = [this](char byte) { takeData(byte); },
          .heardTelnet = [this] { heardTelnet(); },
          .lineSet =
              [this] {
                  if (state_ == State::Negotiating) becomeReady();
              },
          .refused = [this](Rfc2217Negotiation::Refusal r, const QString& asked,
                            const QString& given) { refused(r, asked, given); },
          .receivePurged =
              [this] {
                  if (purgesAwaited_ > 0 && --purgesAwaited_ == 0) purgeTimer_->stop();
              },
      }),
      readyTimer_(new QTimer(this)),
      purgeTimer_(new QTimer(this)),
      speakTimer_(new QTimer(this)),
      negotiationTimer_(new QTimer(this)),
      probeTimer_(new QTimer(this)) {
    probeTimer_->setSingleShot(true);
    connect(probeTimer_, &QTimer::timeout, this, [this] { concludeProbe(false); });
    readyTimer_->setSingleShot(true);
    speakTimer_->setSingleShot(true);
    connect(speakTimer_, &QTimer::timeout, this, &NetSerialPort::offer);
    negotiationTimer_->setSingleShot(true);
    connect(negotiationTimer_, &QTimer::timeout, this, &NetSerialPort::onNegotiationTimeout);
    connect(readyTimer_, &QTimer::timeout, this, &NetSerialPort::onReadyTimeout);
    purgeTimer_->setSingleShot(true);
    connect(purgeTimer_, &QTimer::timeout, this, [this] {
        purgesAwaited_ = 0;
        purgesConfirmed_ = false;
    });
}

NetSerialPort::~NetSerialPort() { closeSocket(); }

QString NetSerialPort::prefix() const {
    if (namedByDevice_) return address_.shown();
    return QStringLiteral("COM%1 (%2)").arg(commPort_).arg(address_.shown());
}

Result NetSerialPort::setCommPort(int n) {
    if (Result r = checkCommPort(n, portOpen()); !r) return r;
    commPort_ = n;
    return {};
}

Result NetSerialPort::setSettings(const QString& settings) {
    if (Result r = checkSettings(settings); !r) return r;
    settingsText_ = settings;
    // With the line running, the new settings hold back data again until acknowledged.
    if (address_.rfc2217 && negotiation_.comPortOn() && state_ != State::Closed) {
        state_ = State::Negotiating;
        readyTimer_->start(readyTimeoutMs_);
    }
    negotiation_.setLine(*LineSettings::parse(settings));
    return {};
}

Result NetSerialPort::setDtrEnable(bool enable) {
    negotiation_.setDtr(enable);
    return {};
}

Result NetSerialPort::setPortOpen(bool open) {
    if (open == portOpen()) return {};
    if (!open) {
        closeSocket();
        return {};
    }
    QSslSocket* ssl = nullptr;
    if (address_.tls) {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
        auto refuse = [&](const QString& what, const QString& file) {
            failure_ = Failure::Files;
            lastError_ = ztklink::failure(Message::ServerFileUnreadable, {prefix(), what, file});
            return Result(lastError_);
        };
        if (!address_.caFile.isEmpty()) {
            const auto cas = QSslCertificate::fromPath(address_.caFile, QSsl::Pem);
            if (cas.isEmpty())
                return refuse(QStringLiteral("el certificado de CA"), address_.caFile);
            conf.setCaCertificates(cas);
        }
        pinned_ = QSslCertificate();
        if (!address_.pinFile.isEmpty()) {
            const auto pins = QSslCertificate::fromPath(address_.pinFile, QSsl::Pem);
            if (pins.isEmpty())
                return refuse(QStringLiteral("el certificado del servidor"), address_.pinFile);
            pinned_ = pins.first();
            // The pinned certificate alone is trusted; the system's CAs are not consulted.
            conf.setCaCertificates({pinned_});
        }
        if (!address_.certFile.isEmpty()) {
            const auto mine = QSslCertificate::fromPath(address_.certFile, QSsl::Pem);
            if (mine.isEmpty())
                return refuse(QStringLiteral("el certificado del cliente"), address_.certFile);
            const auto key = readKey(address_.keyFile);
            if (!key) return refuse(QStringLiteral("la clave del cliente"), address_.keyFile);
            conf.setLocalCertificate(mine.first());
            conf.setPrivateKey(*key);
        }
        ssl = new QSslSocket(this);
        ssl->setSslConfiguration(conf);
        socket_ = ssl;
        connect(ssl, &QSslSocket::encrypted, this, &NetSerialPort::onConnected);
        connect(ssl, &QSslSocket::sslErrors, this, &NetSerialPort::onSslErrors);
    } else {
        socket_ = new QTcpSocket(this);
        connect(socket_, &QTcpSocket::connected, this, &NetSerialPort::onConnected);
    }
    connect(socket_, &QTcpSocket::readyRead, this, &NetSerialPort::onReadyRead);
    connect(socket_, &QTcpSocket::bytesWritten, this, &NetSerialPort::onBytesWritten);
    // Queued: a write inside the telnet receiver may find the connection gone, and what the
    // server said before closing must be read first. Only this connection's errors count.
    const int generation = ++generation_;
    connect(
        socket_, &QTcpSocket::errorOccurred, this,
        [this, generation](QAbstractSocket::SocketError e) {
            if (generation == generation_ && socket_) onSocketError(e);
        },
        Qt::QueuedConnection);
    state_ = State::Connecting;
    negotiation_.reset();
    rx_.clear();
    pending_.clear();
    early_.clear();
    tail_.clear();
    failure_ = Failure::None;
    purgesAwaited_ = 0;
    purgesConfirmed_ = true;
    purgeTimer_->stop();
    opened_.start();
    readyTimer_->start(readyTimeoutMs_);
    // Frames are small and the node waits for each: none may wait for Nagle's timer.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (ssl)
        ssl->connectToHostEncrypted(address_.host, address_.port);
    else
        socket_->connectToHost(address_.host, address_.port);
    return {};
}

void NetSerialPort::dropProbe() {
    if (!probe_) return;
    probe_->disconnect(this);
    probe_->abort();
    probe_->deleteLater();
    probe_ = nullptr;
}

void NetSerialPort::closeSocket() {
    readyTimer_->stop();
    purgeTimer_->stop();
    speakTimer_->stop();
    negotiationTimer_->stop();
    probeTimer_->stop();
    dropProbe();
    purgesAwaited_ = 0;
    purge_ = 0;
    state_ = State::Closed;
    negotiation_.close();
    rx_.clear();
    pending_.clear();
    if (!socket_) return;
    // Released later: this may run inside one of the socket's own signals.
    socket_->disconnect(this);
    socket_->abort();
    socket_->setParent(nullptr);
    socket_->deleteLater();
    socket_ = nullptr;
}

void NetSerialPort::fail(Failure kind, const Error& error) {
    if (state_ == State::Closed) return;
    failure_ = kind;
    lastError_ = error;
    closeSocket();
    // Queued to this port: dropped if the port is destroyed before it runs.
    QMetaObject::invokeMethod(
        this, [this] { raise(CommEvent::DeviceLost); }, Qt::QueuedConnection);
}

bool NetSerialPort::raise(int code) {
    const QPointer<NetSerialPort> self(this);
    commEvent_ = code;
    emit onComm();
    if (!self) return false;
    commEvent_ = 0;
    return true;
}

void NetSerialPort::onConnected() {
    if (!socket_) return;
    // A pinned certificate is the server's identity: one that only chains to it is another.
    if (auto* ssl = qobject_cast<QSslSocket*>(socket_);
        ssl && !pinned_.isNull() && ssl->peerCertificate() != pinned_) {
        refusePin();
        return;
    }
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (!address_.rfc2217) {
        becomeReady();
        return;
    }
    // The server opens the negotiation (ser2net does at once) or gets ours after a moment.
    // Nothing else is sent before it has agreed to the COM port option and set the line: a
    // server that is no telnet server would pass it on to the node.
    state_ = State::Negotiating;
    // Both within the time the whole connection has (shorter where a host gave it less).
    speakTimer_->start(std::min(NetServerSpeaksFirstMs, readyTimeoutMs_ / 10));
    negotiationTimer_->start(std::min(NetNegotiationTimeoutMs, readyTimeoutMs_));
    if (socket_->bytesAvailable() > 0) onReadyRead();
}

void NetSerialPort::offer() {
    speakTimer_->stop();
    if (state_ != State::Negotiating) return;
    negotiation_.offer();
}

// The server speaks telnet: it gets the driver's offer now if it has not yet.
void NetSerialPort::heardTelnet() {
    negotiationTimer_->stop();
    offer();
}

void NetSerialPort::onNegotiationTimeout() {
    if (state_ != State::Negotiating || negotiation_.heardTelnet()) return;
    fail(Failure::NotRfc2217, notReadyYet());
}

void NetSerialPort::refused(Rfc2217Negotiation::Refusal refusal, const QString& asked,
                            const QString& given) {
    if (refusal == Rfc2217Negotiation::Refusal::ComPort)
        fail(Failure::Rfc2217Refused,
             ztklink::failure(Message::ServerRefusesComPort, {prefix(), address_.server()}));
    else
        fail(Failure::LineSettings, ztklink::failure(Message::ServerOtherSettings,
                                                     {prefix(), asked, address_.server(), given}));
}

void NetSerialPort::becomeReady() {
    readyTimer_->stop();
    state_ = State::Ready;
    if (!pending_.isEmpty()) {
        // The request cleared its input when it was made, before there was a line to purge:
        // what the server read off the line meanwhile (a reply left from a connection that
        // dropped, say) is purged now, ahead of the frame.
        if (negotiation_.comPortOn()) purge_ |= PurgeReceive;
        const QByteArray bytes = std::exchange(pending_, {});
        (void)output(bytes);
    }
    emit lineReady();
}

void NetSerialPort::onReadyRead() {
    if (!socket_) return;
    const QByteArray bytes = socket_->readAll();
    const qsizetype before = rx_.size();
    if (address_.rfc2217) {
        negotiation_.take(bytes);
    } else {
        rx_.append(bytes);
        tail_ = (tail_ + bytes).right(200);
    }
    // Telnet may have closed the port (a refused setting).
    if (state_ == State::Closed) return;
    if (rx_.size() > before) raise(CommEvent::Receive);
}

void NetSerialPort::onBytesWritten() {
    if (!socket_ || state_ != State::Ready || !dataInFlight_) return;
    if (socket_->bytesToWrite() > 0) return;
    dataInFlight_ = false;
    raise(CommEvent::Send);
}

Checked<int> NetSerialPort::inBufferCount() const { return static_cast<int>(rx_.size()); }

Result NetSerialPort::clearInBuffer() {
    if (!portOpen()) return ztklink::failure(Message::PortNotOpen);
    rx_.clear();
    purgeLater(PurgeReceive);
    return {};
}

Checked<int> NetSerialPort::outBufferCount() const {
    if (!portOpen()) return 0;
    return static_cast<int>(pending_.size() + (socket_ ? socket_->bytesToWrite() : 0));
}

Result NetSerialPort::clearOutBuffer() {
    if (!portOpen()) return ztklink::failure(Message::PortNotOpen);
    pending_.clear();
    purgeLater(PurgeTransmit);
    return {};
}

// A request clears both ways and writes its frame at once: the purges go out as one command
// in the frame's own write, or at the end of this turn of the event loop when nothing follows.
void NetSerialPort::purgeLater(int what) {
    if (state_ != State::Ready || !negotiation_.comPortOn()) return;
    if (purge_ == 0) QTimer::singleShot(0, this, [this] { sendPurge(); });
    purge_ |= what;
}

void NetSerialPort::sendPurge() {
    if (purge_ == 0) return;
    const int what = std::exchange(purge_, 0);
    if (state_ != State::Ready || !negotiation_.comPortOn()) return;
    writeRaw(Rfc2217Negotiation::purge(what));
    purgeSent(what);
}

// The server confirms a purge in its data stream after what it read off the line before it:
// until then nothing that arrives can answer a frame written after the purge.
void NetSerialPort::purgeSent(int what) {
    if (!(what & PurgeReceive) || !purgesConfirmed_) return;
    ++purgesAwaited_;
    purgeTimer_->start(readyTimeoutMs_);
}

QByteArray NetSerialPort::input() { return std::exchange(rx_, {}); }

Result NetSerialPort::output(const QByteArray& bytes) {
    if (!portOpen()) return ztklink::failure(Message::PortNotOpen);
    if (state_ != State::Ready) {
        pending_.append(bytes);
        return {};
    }
    dataInFlight_ = true;
    if (!address_.rfc2217) {
        writeRaw(bytes);
        return {};
    }
    QByteArray out;
    const int purge = std::exchange(purge_, 0);
    if (purge) out = Rfc2217Negotiation::purge(purge);
    writeRaw(out + Rfc2217Negotiation::escape(bytes));
    purgeSent(purge);
    return {};
}

void NetSerialPort::writeRaw(const QByteArray& bytes) {
    // A connection already gone is reported by its queued error.
    if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState) return;
    socket_->write(bytes);
    // Hand it to the kernel now rather than on the next loop turn.
    socket_->flush();
}

void NetSerialPort::takeData(char byte) {
    // Nothing was sent before the line was ready: what comes then answers nothing of ours.
    if (state_ == State::Ready) {
        if (purgesAwaited_ == 0) rx_.append(byte);
    } else if (early_.size() < 200) {
        early_.append(byte);
    }
}

}  // namespace ztklink
