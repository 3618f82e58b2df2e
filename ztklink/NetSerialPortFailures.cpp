#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

#include "Failure.h"
#include "NetSerialPort.h"

// Why a server's port did not come up or went away, and how that is said: the socket's
// errors, the certificate checks, the probe for TLS, the time limits.
namespace ztklink {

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
    dropProbe();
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

std::optional<Error> NetSerialPort::lineNotReady() const {
    if (!portOpen() || ready()) return std::nullopt;
    return notReadyYet();
}

Error NetSerialPort::notReadyYet() const {
    const QString server = address_.server();
    const QString seconds =
        QString::number(double(opened_.elapsed()) / 1000.0, 'f', 1).replace(u'.', u',');
    switch (state_) {
        case State::Negotiating:
            if (!negotiation_.heardTelnet())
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

void NetSerialPort::onReadyTimeout() {
    // Connected but never encrypted: the server answers, not with TLS.
    const bool notTls = address_.tls && state_ == State::Connecting && socket_ &&
                        socket_->state() == QAbstractSocket::ConnectedState;
    const Failure kind = notTls ? Failure::NotTls
                         : state_ == State::Negotiating && negotiation_.heardTelnet()
                             ? Failure::LineSettings
                         : state_ == State::Negotiating ? Failure::NotRfc2217
                                                        : Failure::Silent;
    fail(kind, notReadyYet());
}

void NetSerialPort::refusePin() {
    fail(Failure::Certificate, ztklink::failure(Message::ServerPinMismatch,
                                                {prefix(), address_.server(), address_.pinFile}));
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
                          ? QStringLiteral(
                                "no está firmado por una autoridad de confianza del sistema")
                          : QStringLiteral("no está firmado por la CA de \"%1\"")
                                .arg(address_.caFile);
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
            fail(Failure::NotFound,
                 ztklink::failure(Message::ServerNotFound, {prefix(), address_.host}));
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
            negotiation_.take(last);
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
            fail(Failure::SpeaksTls, ztklink::failure(Message::ServerSpeaksTls,
                                                      {prefix(), server,
                                                       address_.rfc2217 ? QStringLiteral("rfc2217")
                                                                        : QStringLiteral("tcp")}));
            return;
        }
        const Error closed = ztklink::failure(
            Message::ServerClosedEarly,
            {prefix(), server,
             said.isEmpty() ? QString() : QStringLiteral(" (dijo: \"%1\")").arg(said)});
        if (!address_.tls && early_.isEmpty() && !negotiation_.heardTelnet())
            probeTls(Failure::ClosedEarly, closed);
        else
            fail(Failure::ClosedEarly, closed);
        return;
    }
    if (wasReady || error == QAbstractSocket::RemoteHostClosedError) {
        Error lost =
            ztklink::failure(Message::ServerLost,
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
        fail(Failure::NetworkError,
             ztklink::failure(Message::ServerNetworkError,
                              {prefix(), server, QString::number(int(error))}));
}

}  // namespace ztklink
