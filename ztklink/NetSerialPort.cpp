#include "NetSerialPort.h"

#include <QFile>
#include <algorithm>
#include <QMetaObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include "Failure.h"

namespace ztklink {

QString shownDevice(const QString& device) {
    if (!PortAddress::isAddress(device)) return device;
    const auto parsed = PortAddress::parse(device);
    if (const auto* a = std::get_if<PortAddress>(&parsed)) return a->shown();
    return device;
}

namespace {

// Telnet (RFC 854, 855) and its options.
constexpr quint8 Iac = 255, Dont = 254, Do = 253, Wont = 252, Will = 251, Sb = 250, Se = 240;
constexpr quint8 OptBinary = 0, OptSuppressGoAhead = 3, OptComPort = 44;

// COM port option commands (RFC 2217), client to server; the server answers with +100.
constexpr quint8 SetBaudrate = 1, SetDatasize = 2, SetParity = 3, SetStopsize = 4,
                 SetControl = 5, PurgeData = 12;
constexpr quint8 ServerOffset = 100;
constexpr quint8 ControlNoFlow = 1, ControlDtrOn = 8, ControlDtrOff = 9;
constexpr quint8 PurgeReceive = 1, PurgeTransmit = 2;

// Bits of awaited_: the settings the server still has to acknowledge.
constexpr int AwaitBaud = 1, AwaitSize = 2, AwaitParity = 4, AwaitStop = 8;

quint8 parityCode(char parity) {
    switch (parity) {
        case 'o': return 2;
        case 'e': return 3;
        case 'm': return 4;
        case 's': return 5;
        default: return 1;
    }
}

QString parityName(int code) {
    switch (code) {
        case 1: return QStringLiteral("ninguna");
        case 2: return QStringLiteral("impar");
        case 3: return QStringLiteral("par");
        case 4: return QStringLiteral("marca");
        case 5: return QStringLiteral("espacio");
        default: return QStringLiteral("desconocida (%1)").arg(code);
    }
}

QString stopName(int code) {
    switch (code) {
        case 1: return QStringLiteral("1");
        case 2: return QStringLiteral("2");
        case 3: return QStringLiteral("1,5");
        default: return QStringLiteral("desconocido (%1)").arg(code);
    }
}

QByteArray escapeIac(const QByteArray& bytes) {
    if (!bytes.contains(char(Iac))) return bytes;
    QByteArray out;
    out.reserve(bytes.size() + 8);
    for (char c : bytes) {
        out.append(c);
        if (quint8(c) == Iac) out.append(c);
    }
    return out;
}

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

// ---------------------------------------------------------------- address

bool PortAddress::isAddress(const QString& device) { return device.contains(QStringLiteral("://")); }

std::variant<PortAddress, QString> PortAddress::parse(const QString& text) {
    const QString forms = QStringLiteral(
        "Use tcp://SERVIDOR:PUERTO, rfc2217://SERVIDOR:PUERTO o su forma segura tcp+tls:// o "
        "rfc2217+tls:// con ?ca=ARCHIVO o ?pin=ARCHIVO.");
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    PortAddress a;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"tcp") {
    } else if (scheme == u"rfc2217") {
        a.rfc2217 = true;
    } else if (scheme == u"tcp+tls") {
        a.tls = true;
    } else if (scheme == u"rfc2217+tls") {
        a.rfc2217 = a.tls = true;
    } else {
        return QStringLiteral("la dirección \"%1\" no es de un tipo conocido. %2").arg(text, forms);
    }
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("falta el servidor en la dirección \"%1\". %2").arg(text, forms);
    if (url.port() < 1)
        return QStringLiteral("falta el puerto TCP (1 a 65535) en la dirección \"%1\".").arg(text);
    if (!url.path().isEmpty() && url.path() != u"/")
        return QStringLiteral("la dirección \"%1\" no lleva ruta después del puerto.").arg(text);
    a.host = url.host();
    a.port = static_cast<quint16>(url.port());
    const QUrlQuery query(url);
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        QString* target = key == u"ca"     ? &a.caFile
                          : key == u"pin"  ? &a.pinFile
                          : key == u"cert" ? &a.certFile
                          : key == u"key"  ? &a.keyFile
                                           : nullptr;
        if (!target)
            return QStringLiteral("la dirección \"%1\" lleva \"%2\", que no se conoce (solo ca, "
                                  "pin, cert y key).")
                .arg(text, key);
        if (!a.tls)
            return QStringLiteral("\"%1\" solo vale en una conexión segura: escriba %2+tls:// "
                                  "para usar TLS.")
                .arg(key, scheme);
        if (value.isEmpty())
            return QStringLiteral("falta el archivo de \"%1\" en la dirección \"%2\".").arg(key, text);
        *target = value;
    }
    if (!a.caFile.isEmpty() && !a.pinFile.isEmpty())
        return QStringLiteral("indique ca o pin, no los dos, en la dirección \"%1\".").arg(text);
    if (a.certFile.isEmpty() != a.keyFile.isEmpty())
        return QStringLiteral("el certificado del cliente necesita cert y key juntos en la "
                              "dirección \"%1\".")
            .arg(text);
    return a;
}

QString PortAddress::shown() const {
    return QStringLiteral("%1%2://%3")
        .arg(rfc2217 ? QStringLiteral("rfc2217") : QStringLiteral("tcp"),
             tls ? QStringLiteral("+tls") : QString(), server());
}

QString PortAddress::server() const {
    const QString h = host.contains(u':') ? QStringLiteral("[%1]").arg(host) : host;
    return QStringLiteral("%1:%2").arg(h).arg(port);
}

// ---------------------------------------------------------------- port

NetSerialPort::NetSerialPort(QObject* parent)
    : SerialPort(parent),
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
    if (n < 1) return ztklink::failure(Message::PortNumber, {QString::number(n)});
    if (portOpen()) return ztklink::failure(Message::PortAlreadyOpen);
    commPort_ = n;
    return {};
}

Result NetSerialPort::setSettings(const QString& settings) {
    if (!LineSettings::parse(settings))
        return ztklink::failure(Message::SettingsInvalid, {settings});
    settingsText_ = settings;
    // With the line running, the new settings hold back data again until acknowledged.
    if (address_.rfc2217 && comPortOn_ && state_ != State::Closed) {
        state_ = State::Negotiating;
        readyTimer_->start(readyTimeoutMs_);
        sendLineSettings();
    }
    return {};
}

Result NetSerialPort::setDtrEnable(bool enable) {
    dtr_ = enable;
    if (comPortOn_) sendDtr();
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
            if (cas.isEmpty()) return refuse(QStringLiteral("el certificado de CA"), address_.caFile);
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
    telnet_ = Telnet::Data;
    comPortOn_ = false;
    awaited_ = 0;
    std::fill(std::begin(willSent_), std::end(willSent_), false);
    std::fill(std::begin(doSent_), std::end(doSent_), false);
    rx_.clear();
    pending_.clear();
    early_.clear();
    tail_.clear();
    heardTelnet_ = false;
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

void NetSerialPort::closeSocket() {
    readyTimer_->stop();
    purgeTimer_->stop();
    speakTimer_->stop();
    negotiationTimer_->stop();
    probeTimer_->stop();
    if (probe_) {
        probe_->disconnect(this);
        probe_->abort();
        probe_->deleteLater();
        probe_ = nullptr;
    }
    purgesAwaited_ = 0;
    purge_ = 0;
    state_ = State::Closed;
    comPortOn_ = false;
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
    QMetaObject::invokeMethod(this, [this] { raise(CommEvent::DeviceLost); }, Qt::QueuedConnection);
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
    if (auto* ssl = qobject_cast<QSslSocket*>(socket_); ssl && !pinned_.isNull() && ssl->peerCertificate() != pinned_) {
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
    if (!willSent_[OptBinary]) sendOption(Will, OptBinary);
    if (!doSent_[OptBinary]) sendOption(Do, OptBinary);
    if (!willSent_[OptComPort]) sendOption(Will, OptComPort);
}

void NetSerialPort::onNegotiationTimeout() {
    if (state_ != State::Negotiating || heardTelnet_) return;
    fail(Failure::NotRfc2217, notReadyYet());
}

// A server that closes the connection on the driver's first bytes without having said a word
// is most likely a TLS server meeting a client that does not speak TLS (ser2net's TLS port
// sends no alert): a handshake on a second connection tells, and nothing reaches a line.
void NetSerialPort::probeTls(Failure otherwise, const Error& error) {
    closeSocket();
    state_ = State::Probing;
    probeOtherwise_ = otherwise;
    probeError_ = error;
    probe_ = new QSslSocket(this);
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);  // what it speaks, not who it is
    probe_->setSslConfiguration(conf);
    connect(probe_, &QSslSocket::encrypted, this, [this] { concludeProbe(true); });
    connect(
        probe_, &QSslSocket::errorOccurred, this, [this] { concludeProbe(false); },
        Qt::QueuedConnection);
    probeTimer_->start(NetNegotiationTimeoutMs);
    probe_->connectToHostEncrypted(address_.host, address_.port);
}

void NetSerialPort::concludeProbe(bool speaksTls) {
    if (state_ != State::Probing) return;
    probeTimer_->stop();
    if (probe_) {
        probe_->disconnect(this);
        probe_->abort();
        probe_->deleteLater();
        probe_ = nullptr;
    }
    state_ = State::Connecting;  // still to be reported
    if (!speaksTls) {
        fail(probeOtherwise_, probeError_);
        return;
    }
    fail(Failure::SpeaksTls,
         ztklink::failure(Message::ServerSpeaksTlsProbed,
                 {prefix(), address_.server(),
                  address_.rfc2217 ? QStringLiteral("rfc2217") : QStringLiteral("tcp")}));
}

Error NetSerialPort::notReadyYet() const {
    const QString server = address_.server();
    const QString seconds =
        QString::number(double(opened_.elapsed()) / 1000.0, 'f', 1).replace(u'.', u',');
    switch (state_) {
        case State::Negotiating:
            if (!heardTelnet_)
                return ztklink::failure(Message::ServerNotRfc2217, {prefix(), server, seconds});
            return ztklink::failure(Message::ServerNoLineConfirmation, {prefix(), server, seconds});
        case State::Connecting:
            if (address_.tls && socket_ && socket_->state() == QAbstractSocket::ConnectedState)
                return ztklink::failure(Message::ServerNoTlsHandshake, {prefix(), server, seconds});
            return ztklink::failure(Message::ServerSilent, {prefix(), server, seconds});
        case State::Probing:
            return probeError_;
        default:
            return lastError_;
    }
}

NetSerialPort::Stage NetSerialPort::failedStage() const {
    switch (failure_) {
        case Failure::Files:
            return address_.tls ? Stage::Tls : Stage::Connection;
        case Failure::NotTls:
        case Failure::SpeaksTls:
        case Failure::Certificate:
            return Stage::Tls;
        case Failure::NotRfc2217:
        case Failure::Rfc2217Refused:
        case Failure::LineSettings:
            return Stage::LineSettings;
        default:
            return Stage::Connection;
    }
}

void NetSerialPort::becomeReady() {
    readyTimer_->stop();
    state_ = State::Ready;
    if (!pending_.isEmpty()) {
        // The request cleared its input when it was made, before there was a line to purge:
        // what the server read off the line meanwhile (a reply left from a connection that
        // dropped, say) is purged now, ahead of the frame.
        if (comPortOn_) purge_ |= PurgeReceive;
        const QByteArray bytes = std::exchange(pending_, {});
        (void)output(bytes);
    }
    emit lineReady();
}

void NetSerialPort::onReadyTimeout() {
    // Connected but never encrypted: the server answers, not with TLS.
    const bool notTls = address_.tls && state_ == State::Connecting && socket_ &&
                        socket_->state() == QAbstractSocket::ConnectedState;
    const Failure kind = notTls                                         ? Failure::NotTls
                         : state_ == State::Negotiating && heardTelnet_ ? Failure::LineSettings
                         : state_ == State::Negotiating                 ? Failure::NotRfc2217
                                                                        : Failure::Silent;
    fail(kind, notReadyYet());
}

void NetSerialPort::refusePin() {
    fail(Failure::Certificate,
         ztklink::failure(Message::ServerPinMismatch, {prefix(), address_.server(), address_.pinFile}));
}

void NetSerialPort::onSslErrors(const QList<QSslError>& errors) {
    auto* ssl = qobject_cast<QSslSocket*>(socket_);
    if (!ssl) return;
    if (!pinned_.isNull()) {
        // A pinned certificate is the server's identity by itself: it matches or nothing does.
        if (ssl->peerCertificate() == pinned_) {
            ssl->ignoreSslErrors(errors);
            return;
        }
        refusePin();
        return;
    }
    QString why = QStringLiteral("no es válido");
    for (const QSslError& e : errors) {
        switch (e.error()) {
            case QSslError::SelfSignedCertificate:
            case QSslError::SelfSignedCertificateInChain:
            case QSslError::UnableToGetLocalIssuerCertificate:
            case QSslError::UnableToGetIssuerCertificate:
            case QSslError::UnableToVerifyFirstCertificate:
            case QSslError::CertificateUntrusted:
            case QSslError::CertificateSignatureFailed:
                why = address_.caFile.isEmpty()
                          ? QStringLiteral("no está firmado por una autoridad de confianza del sistema")
                          : QStringLiteral("no está firmado por la CA de \"%1\"").arg(address_.caFile);
                break;
            case QSslError::HostNameMismatch:
                why = QStringLiteral("no es para el nombre \"%1\"").arg(address_.host);
                break;
            case QSslError::CertificateExpired:
                why = QStringLiteral("está vencido");
                break;
            case QSslError::CertificateNotYetValid:
                why = QStringLiteral("aún no es válido (revise la fecha del equipo)");
                break;
            case QSslError::CertificateRevoked:
                why = QStringLiteral("fue revocado");
                break;
            default:
                continue;
        }
        break;
    }
    fail(Failure::Certificate,
         ztklink::failure(Message::ServerCertificate, {prefix(), address_.server(), why}));
}

QString NetSerialPort::serverSaid() const {
    const QString said =
        QString::fromLatin1(address_.rfc2217 || state_ != State::Ready ? early_ : tail_)
            .simplified();
    const bool printable = !said.isEmpty() && std::all_of(said.begin(), said.end(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7F;
    });
    return printable ? said : QString();
}

void NetSerialPort::onSocketError(QAbstractSocket::SocketError error) {
    const QString server = address_.server();
    const bool wasReady = state_ == State::Ready;
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            fail(Failure::Refused, ztklink::failure(Message::ServerRefused, {prefix(), server}));
            return;
        case QAbstractSocket::HostNotFoundError:
            fail(Failure::NotFound, ztklink::failure(Message::ServerNotFound, {prefix(), address_.host}));
            return;
        case QAbstractSocket::SslHandshakeFailedError:
        case QAbstractSocket::SslInternalError:
        case QAbstractSocket::SslInvalidUserDataError:
            fail(Failure::NotTls, ztklink::failure(Message::ServerNotTls, {prefix(), server}));
            return;
        default:
            break;
    }
    if (error == QAbstractSocket::RemoteHostClosedError && socket_ &&
        socket_->bytesAvailable() > 0) {
        const QByteArray last = socket_->readAll();
        if (address_.rfc2217)
            takeTelnet(last);
        else if (!wasReady)
            early_.append(last.left(200));
        else
            tail_ = (tail_ + last).right(200);
        if (state_ == State::Closed) return;
    }
    // ser2net, for one, says why in plain text before it closes: another client holds its
    // port ("Port already in use"), or the device behind it is held ("Port's device already
    // in use"). That is what the user needs to read, whatever the stage.
    const QString said = serverSaid();
    if (error == QAbstractSocket::RemoteHostClosedError &&
        said.contains(QLatin1String("already in use"))) {
        const bool device = said.contains(QLatin1String("device"));
        fail(device ? Failure::DeviceBusy : Failure::InUse,
             ztklink::failure(device ? Message::ServerDeviceBusy : Message::ServerPortInUse,
                     {prefix(), server, said}));
        return;
    }
    if (!wasReady && error == QAbstractSocket::RemoteHostClosedError) {
        // A TLS server meeting a client that does not speak TLS answers with an alert record.
        if (!address_.tls && early_.size() >= 2 &&
            (quint8(early_[0]) == 0x15 || quint8(early_[0]) == 0x16) && quint8(early_[1]) == 0x03) {
            fail(Failure::SpeaksTls,
                 ztklink::failure(Message::ServerSpeaksTls,
                         {prefix(), server,
                          address_.rfc2217 ? QStringLiteral("rfc2217") : QStringLiteral("tcp")}));
            return;
        }
        const Error closed = ztklink::failure(
            Message::ServerClosedEarly,
            {prefix(), server,
             said.isEmpty() ? QString() : QStringLiteral(" (dijo: \"%1\")").arg(said)});
        if (!address_.tls && early_.isEmpty() && !heardTelnet_)
            probeTls(Failure::ClosedEarly, closed);
        else
            fail(Failure::ClosedEarly, closed);
        return;
    }
    if (wasReady || error == QAbstractSocket::RemoteHostClosedError) {
        Error lost = ztklink::failure(Message::ServerLost,
                             {prefix(), server,
                              recovery_ == Recovery::NextRequest
                                  ? QStringLiteral("Se volverá a conectar en el próximo pedido.")
                                  : QStringLiteral("La próxima orden vuelve a conectar con él.")});
        // Lost before the line was ever ready, the port was never there to use.
        if (!wasReady) lost.number = static_cast<int>(ErrorNumber::PortUnavailable);
        // A raw connection dropped at once, without a byte from the server, by what may be a
        // TLS server that took the first frame for a broken handshake.
        if (wasReady && !address_.tls && !address_.rfc2217 && tail_.isEmpty() &&
            opened_.elapsed() < NetNegotiationTimeoutMs)
            probeTls(Failure::Dropped, lost);
        else
            fail(wasReady ? Failure::Dropped : Failure::ClosedEarly, lost);
    } else
        fail(Failure::NetworkError, ztklink::failure(Message::ServerNetworkError,
                                            {prefix(), server, QString::number(int(error))}));
}

void NetSerialPort::onReadyRead() {
    if (!socket_) return;
    const QByteArray bytes = socket_->readAll();
    const qsizetype before = rx_.size();
    if (address_.rfc2217) {
        takeTelnet(bytes);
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
    if (state_ != State::Ready || !comPortOn_) return;
    if (purge_ == 0) QTimer::singleShot(0, this, [this] { sendPurge(); });
    purge_ |= what;
}

void NetSerialPort::sendPurge() {
    if (purge_ == 0) return;
    const int what = std::exchange(purge_, 0);
    if (state_ != State::Ready || !comPortOn_) return;
    sendComPort(PurgeData, QByteArray(1, char(what)));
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
    if (purge) out = comPortCommand(PurgeData, QByteArray(1, char(purge)));
    writeRaw(out + escapeIac(bytes));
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

// ---------------------------------------------------------------- telnet

void NetSerialPort::sendOption(quint8 verb, quint8 option) {
    if (verb == Will) willSent_[option] = true;
    if (verb == Do) doSent_[option] = true;
    const char cmd[3] = {char(Iac), char(verb), char(option)};
    writeRaw(QByteArray(cmd, 3));
}

QByteArray NetSerialPort::comPortCommand(quint8 command, const QByteArray& value) {
    QByteArray sb;
    sb.append(char(Iac)).append(char(Sb)).append(char(OptComPort)).append(char(command));
    sb.append(escapeIac(value));
    sb.append(char(Iac)).append(char(Se));
    return sb;
}

void NetSerialPort::sendComPort(quint8 command, const QByteArray& value) {
    writeRaw(comPortCommand(command, value));
}

void NetSerialPort::sendLineSettings() {
    const LineSettings s = *LineSettings::parse(settingsText_);
    QByteArray baud(4, 0);
    baud[0] = char((s.baud >> 24) & 0xFF);
    baud[1] = char((s.baud >> 16) & 0xFF);
    baud[2] = char((s.baud >> 8) & 0xFF);
    baud[3] = char(s.baud & 0xFF);
    awaited_ = AwaitBaud | AwaitSize | AwaitParity | AwaitStop;
    sendComPort(SetBaudrate, baud);
    sendComPort(SetDatasize, QByteArray(1, char(s.dataBits)));
    sendComPort(SetParity, QByteArray(1, char(parityCode(s.parity))));
    sendComPort(SetStopsize, QByteArray(1, char(s.stopBits)));
}

void NetSerialPort::sendDtr() {
    // Not waited for: a server on a pseudo-terminal cannot set DTR and never answers.
    sendComPort(SetControl, QByteArray(1, char(dtr_ ? ControlDtrOn : ControlDtrOff)));
}

void NetSerialPort::takeData(char byte) {
    // Nothing was sent before the line was ready: what comes then answers nothing of ours.
    if (state_ == State::Ready) {
        if (purgesAwaited_ == 0) rx_.append(byte);
    } else if (early_.size() < 200) {
        early_.append(byte);
    }
}

void NetSerialPort::takeTelnet(const QByteArray& bytes) {
    for (char ch : bytes) {
        const auto c = static_cast<quint8>(ch);
        switch (telnet_) {
            case Telnet::Data:
                if (c == Iac)
                    telnet_ = Telnet::Iac;
                else
                    takeData(ch);
                break;
            case Telnet::Iac:
                if (c == Iac) {
                    takeData(ch);
                    telnet_ = Telnet::Data;
                } else if (c == Will || c == Wont || c == Do || c == Dont) {
                    verb_ = c;
                    telnet_ = Telnet::Verb;
                } else if (c == Sb) {
                    sb_.clear();
                    telnet_ = Telnet::Sb;
                } else {
                    telnet_ = Telnet::Data;  // NOP, GA and the like: nothing to do
                }
                break;
            case Telnet::Verb:
                telnet_ = Telnet::Data;
                heardTelnet();
                if (state_ == State::Closed) return;
                negotiate(verb_, c);
                break;
            case Telnet::Sb:
                if (c == Iac)
                    telnet_ = Telnet::SbIac;
                else if (sb_.size() < 64)
                    sb_.append(ch);
                break;
            case Telnet::SbIac:
                if (c == Se) {
                    telnet_ = Telnet::Data;
                    heardTelnet();
                    if (state_ == State::Closed) return;
                    subnegotiation(sb_);
                } else {
                    if (c == Iac && sb_.size() < 64) sb_.append(ch);
                    telnet_ = Telnet::Sb;
                }
                break;
        }
        if (state_ == State::Closed) return;
    }
}

// The server speaks telnet: it gets the driver's offer now if it has not yet.
void NetSerialPort::heardTelnet() {
    if (heardTelnet_) return;
    heardTelnet_ = true;
    negotiationTimer_->stop();
    offer();
}

void NetSerialPort::negotiate(quint8 verb, quint8 option) {
    const bool ours = option == OptBinary || option == OptSuppressGoAhead || option == OptComPort;
    const bool theirs = option == OptBinary || option == OptSuppressGoAhead;
    switch (verb) {
        case Do:
            if (!ours) {
                sendOption(Wont, option);
                return;
            }
            if (!willSent_[option]) sendOption(Will, option);
            if (option == OptComPort && !comPortOn_) {
                comPortOn_ = true;
                sendLineSettings();
                sendDtr();
                sendComPort(SetControl, QByteArray(1, char(ControlNoFlow)));
            }
            return;
        case Dont:
            if (option == OptComPort) {
                fail(Failure::Rfc2217Refused,
                     ztklink::failure(Message::ServerRefusesComPort, {prefix(), address_.server()}));
                return;
            }
            if (willSent_[option]) {
                willSent_[option] = false;
                sendOption(Wont, option);
            }
            return;
        case Will:
            if (theirs) {
                if (!doSent_[option]) sendOption(Do, option);
            } else {
                sendOption(Dont, option);
            }
            return;
        case Wont:
            if (doSent_[option]) {
                doSent_[option] = false;
                sendOption(Dont, option);
            }
            return;
        default:
            return;
    }
}

void NetSerialPort::subnegotiation(const QByteArray& sb) {
    if (sb.size() < 2 || quint8(sb[0]) != OptComPort) return;
    const quint8 command = quint8(sb[1]);
    const QByteArray value = sb.mid(2);
    const LineSettings s = *LineSettings::parse(settingsText_);
    auto check = [&](int bit, int asked, int given, const QString& askedText,
                     const QString& givenText) {
        if (!(awaited_ & bit)) return true;
        awaited_ &= ~bit;
        if (asked == given) return true;
        fail(Failure::LineSettings, ztklink::failure(Message::ServerOtherSettings,
                                            {prefix(), askedText, address_.server(), givenText}));
        return false;
    };
    bool ok = true;
    switch (command) {
        case ServerOffset + SetBaudrate: {
            if (value.size() < 4) return;
            const int given = (quint8(value[0]) << 24) | (quint8(value[1]) << 16) |
                              (quint8(value[2]) << 8) | quint8(value[3]);
            ok = check(AwaitBaud, s.baud, given, QStringLiteral("%1 baudios").arg(s.baud),
                       QStringLiteral("%1 baudios").arg(given));
            break;
        }
        case ServerOffset + SetDatasize: {
            if (value.isEmpty()) return;
            const int given = quint8(value[0]);
            ok = check(AwaitSize, s.dataBits, given, QStringLiteral("%1 bits de datos").arg(s.dataBits),
                       QStringLiteral("%1 bits de datos").arg(given));
            break;
        }
        case ServerOffset + SetParity: {
            if (value.isEmpty()) return;
            const int asked = parityCode(s.parity), given = quint8(value[0]);
            ok = check(AwaitParity, asked, given, QStringLiteral("paridad ") + parityName(asked),
                       QStringLiteral("paridad ") + parityName(given));
            break;
        }
        case ServerOffset + SetStopsize: {
            if (value.isEmpty()) return;
            const int given = quint8(value[0]);
            ok = check(AwaitStop, s.stopBits, given, QStringLiteral("bits de parada ") + stopName(s.stopBits),
                       QStringLiteral("bits de parada ") + stopName(given));
            break;
        }
        case ServerOffset + PurgeData:
            if (!value.isEmpty() && (quint8(value[0]) & PurgeReceive) && purgesAwaited_ > 0 &&
                --purgesAwaited_ == 0)
                purgeTimer_->stop();
            return;
        default:
            return;
    }
    if (ok && state_ == State::Negotiating && awaited_ == 0) becomeReady();
}

}  // namespace ztklink
