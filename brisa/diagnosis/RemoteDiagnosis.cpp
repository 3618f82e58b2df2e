/*
 * Diagnoses a network serial port address asynchronously. start() parses the address, then looks
 * up the host, then opens a real connection with the driver's NetSerialPort, and each stage
 * appends findings until finish() emits the whole list. A generation counter, raised by both
 * start() and finish(), tags every callback, so late results from a run that was abandoned or
 * already finished are dropped. finish() also closes the test port and schedules its deletion.
 * diagnoseAny() chooses between the synchronous local checks and this object.
 */
#include "RemoteDiagnosis.h"

#include <QHostInfo>
#include <QMetaObject>
#include <QRegularExpression>

#include "NetSerialPort.h"

namespace brisa::diagnosis {

namespace {

// Sets the check name directly, unlike the local helpers, because these findings do not come from
// Check objects.
Finding finding(const char* check, Verdict verdict, const QString& message,
                const QString& fix = {}) {
    return {QString::fromLatin1(check), verdict, message, fix};
}

// Gives a compact form: baud 9600, 8 data bits, parity 'n' and 1 stop bit give "9600 8N1". Text
// that does not parse is returned unchanged.
QString describedSettings(const QString& settings) {
    const auto s = ztklink::LineSettings::parse(settings);
    if (!s) return settings;
    return QStringLiteral("%1 %2%3%4")
        .arg(s->baud)
        .arg(s->dataBits)
        .arg(QChar(s->parity).toUpper())
        .arg(s->stopBits);
}

// The driver's texts start with the port ("COM1 (tcp://h:p): "), which the diagnosis, run on
// an address, has not got.
QString withoutPort(const QString& text) {
    // Compiled once. Only a leading "COMn (...): " is removed, and texts without it pass
    // unchanged.
    static const QRegularExpression port(QStringLiteral("^COM\\d+ \\([^)]*\\): "));
    QString t = text;
    return t.remove(port);
}

}  // namespace

RemoteDiagnosis::RemoteDiagnosis(QObject* parent) : QObject(parent) {}

// Aborts a pending lookup so that its callback cannot reach a destroyed object; lookupId_ is set
// to -1 once a lookup has answered.
RemoteDiagnosis::~RemoteDiagnosis() {
    if (lookupId_ >= 0) QHostInfo::abortHostLookup(lookupId_);
}

// Clears the previous run's findings and raises generation_, so callbacks from an earlier lookup
// or port see a stale number and return. The earlier port is only scheduled for deletion.
void RemoteDiagnosis::start(const QString& address, const QString& settings, bool heldHere) {
    settings_ = settings;
    findings_.clear();
    running_ = true;
    ++generation_;
    if (port_) port_->deleteLater();
    const auto parsed = ztklink::PortAddress::parse(address);
    // An address that does not parse ends the run with one failure. finishLater makes finished()
    // arrive from the event loop, after start() has returned.
    if (const auto* why = std::get_if<QString>(&parsed)) {
        findings_ << finding(
            "direccion", Verdict::Failure, *why,
            QStringLiteral("Escriba la dirección como tcp://SERVIDOR:PUERTO o "
                           "rfc2217://SERVIDOR:PUERTO (con +tls y ?ca=ARCHIVO para "
                           "una conexión segura)."));
        finishLater();
        return;
    }
    target_ = std::get<ztklink::PortAddress>(parsed);
    const ztklink::PortAddress& a = target_;
    findings_ << finding("direccion", Verdict::Ok,
                         QStringLiteral("%1: servidor de puertos %2.").arg(a.shown(), a.server()));
    // When this program's own link already holds the port, no second connection is opened, and the
    // run ends after the address finding and an ok note.
    if (heldHere) {
        findings_ << finding(
            "servidor", Verdict::Ok,
            QStringLiteral("Esta ventana ya está conectada a %1: su enlace con el nodo usa "
                           "ese puerto del servidor ahora. El diagnóstico no abre otra "
                           "conexión, que el servidor rechazaría o que le quitaría el "
                           "puerto a la ventana.")
                .arg(a.shown()));
        finishLater();
        return;
    }
    // The callback keeps the generation of its request, so a result arriving after a restart or
    // finish is dropped. lookupId_ is reset before resolved(), so the destructor will not abort a
    // lookup that has already answered.
    lookupId_ = QHostInfo::lookupHost(a.host, this, [this, g = generation_](const QHostInfo& info) {
        if (g != generation_) return;
        lookupId_ = -1;
        const bool found = info.error() == QHostInfo::NoError && !info.addresses().isEmpty();
        resolved(found);
    });
}

// A name counts as found only with at least one address. The test connection uses the user's line
// settings with DTR off. The results of setSettings and setDtrEnable are discarded here.
void RemoteDiagnosis::resolved(bool found) {
    const ztklink::PortAddress& a = target_;
    if (!found) {
        findings_ << finding(
            "nombre", Verdict::Failure,
            QStringLiteral("No se encuentra el servidor \"%1\".").arg(a.host),
            QStringLiteral("Revise el nombre en la dirección del puerto, o escriba "
                           "la dirección IP del servidor."));
        finish();
        return;
    }
    findings_ << finding("nombre", Verdict::Ok,
                         QStringLiteral("El nombre \"%1\" se encuentra.").arg(a.host));
    // The driver's own connection: what answers it is what a request would meet.
    auto* port = new ztklink::NetSerialPort(this);
    port_ = port;
    port->setAddress(a);
    (void)port->setSettings(settings_);
    (void)port->setDtrEnable(false);
    const int g = generation_;
    // Only a DeviceLost event ends the attempt as a failure; other comm events are ignored.
    connect(port, &ztklink::SerialPort::onComm, this, [this, port, g] {
        if (g != generation_ || port->commEvent() != ztklink::CommEvent::DeviceLost) return;
        connectionEnded(false);
    });
    // Queued: the port is closed from here, which it must not be inside its own socket's signal.
    connect(
        port, &ztklink::NetSerialPort::lineReady, this,
        [this, g] {
            if (g == generation_) connectionEnded(true);
        },
        Qt::QueuedConnection);
    // A synchronous failure is filed under tls when the address uses TLS, and under servidor
    // otherwise. Success here only starts the attempt, and the outcome comes later through the two
    // connections above.
    const ztklink::Result opened = port->setPortOpen(true);
    if (!opened) {
        // Refused before connecting: the certificate files named in the address.
        findings_ << finding(
            a.tls ? "tls" : "servidor", Verdict::Failure, withoutPort(opened.error().description),
            QStringLiteral("Revise los archivos de la dirección (ca=, pin=, cert=, key=): que "
                           "existan, se puedan leer y estén en formato PEM."));
        finish();
        return;
    }
}

namespace {

using Failure = ztklink::NetSerialPort::Failure;

// The fix for what the server did: it follows what the server said or did, not the stage alone.
QString fixFor(Failure kind, const ztklink::PortAddress& a, const QString& settings) {
    // Maps the driver's classified failure to advice. The default case covers connection-level
    // failures, including Silent, which connectionEnded uses when the port is gone; it points at
    // the server process, its port and reachability.
    switch (kind) {
        case Failure::InUse:
            return QStringLiteral(
                "Otro cliente está conectado a ese puerto del servidor (otra ventana de "
                "Brisa, brisa-cli, un terminal en otro equipo): ciérrelo o espere a que "
                "termine. El servidor atiende a un cliente a la vez.");
        case Failure::DeviceBusy:
            return QStringLiteral(
                "En el servidor, otra conexión u otro programa tiene abierto el puerto "
                "serie (un cliente que acaba de salir lo retiene un momento): vuelva a "
                "comprobar en unos segundos, y si sigue, revise quién lo usa en el "
                "servidor.");
        case Failure::NotTls:
            return QStringLiteral(
                       "Ese puerto del servidor no usa TLS: escriba la dirección sin +tls "
                       "(%1://%2), o configure TLS en el servidor (en ser2net: ssl(...) en el "
                       "accepter).")
                .arg(a.rfc2217 ? QStringLiteral("rfc2217") : QStringLiteral("tcp"), a.server());
        case Failure::SpeaksTls:
            return QStringLiteral(
                       "Ese puerto del servidor usa TLS: escriba %1+tls://%2?ca=ARCHIVO (la CA "
                       "que firmó su certificado) o ?pin=ARCHIVO (el certificado del servidor).")
                .arg(a.rfc2217 ? QStringLiteral("rfc2217") : QStringLiteral("tcp"), a.server());
        case Failure::Certificate:
            return QStringLiteral(
                "Indique la CA que firmó el certificado del servidor (?ca=ARCHIVO) o fije "
                "su certificado (?pin=ARCHIVO).");
        case Failure::NotRfc2217:
            return QStringLiteral(
                       "Ese puerto del servidor pasa los datos tal cual (raw): escriba "
                       "tcp://%1 y fije la línea (%2) en el servidor, o configure el puerto con "
                       "RFC 2217 (en ser2net: telnet(rfc2217) en el accepter).")
                .arg(a.server(), settings);
        case Failure::Rfc2217Refused:
        case Failure::LineSettings:
            return QStringLiteral(
                       "Configure ese puerto del servidor con RFC 2217 (en ser2net: "
                       "telnet(rfc2217)) y que acepte %1, o use tcp:// y fije la línea en el "
                       "servidor.")
                .arg(settings);
        case Failure::ClosedEarly:
            return QStringLiteral(
                "Compruebe que ningún otro cliente use ese puerto del servidor y que la "
                "dirección diga lo que el puerto habla (tcp://, rfc2217://, con +tls si "
                "usa TLS).");
        default:
            return QStringLiteral(
                       "Compruebe que el servidor de puertos esté en marcha, que atienda en el "
                       "puerto %1 y que la red llegue a %2 (ping %2); un cortafuegos puede "
                       "impedirlo.")
                .arg(a.port)
                .arg(a.host);
    }
}

}  // namespace

// On success, the server's acceptance is recorded, plus tls and rfc2217 oks only for the features
// the address uses. On failure, the driver's stage sets the shape: at Connection the server fails;
// at Tls the server accepted but TLS failed; at any later stage TLS, if used, passed and RFC 2217
// failed.
void RemoteDiagnosis::connectionEnded(bool ready) {
    const ztklink::PortAddress& a = target_;
    ztklink::NetSerialPort* port = port_;
    const QString accepted = QStringLiteral("El servidor %1 acepta la conexión.").arg(a.server());
    // A pin file takes precedence over a CA file, and with neither the system CA is named.
    const QString verified =
        QStringLiteral("El certificado del servidor se verificó (%1).")
            .arg(!a.pinFile.isEmpty()  ? QStringLiteral("fijado en \"%1\"").arg(a.pinFile)
                 : !a.caFile.isEmpty() ? QStringLiteral("CA de \"%1\"").arg(a.caFile)
                                       : QStringLiteral("CA del sistema"));
    if (ready) {
        findings_ << finding("servidor", Verdict::Ok, accepted);
        if (a.tls) findings_ << finding("tls", Verdict::Ok, verified);
        if (a.rfc2217)
            findings_ << finding("rfc2217", Verdict::Ok,
                                 QStringLiteral("El servidor aplicó %1 por RFC 2217.")
                                     .arg(describedSettings(settings_)));
        finish();
        return;
    }
    // With the port already gone, the failure defaults to Silent at the Connection stage with an
    // empty reason.
    const QString why = withoutPort(port ? port->lastError().description : QString());
    const Failure kind = port ? port->failure() : Failure::Silent;
    const QString fix = fixFor(kind, a, describedSettings(settings_));
    const auto stage = port ? port->failedStage() : ztklink::NetSerialPort::Stage::Connection;
    if (stage == ztklink::NetSerialPort::Stage::Connection) {
        findings_ << finding("servidor", Verdict::Failure, why, fix);
    } else {
        findings_ << finding("servidor", Verdict::Ok, accepted);
        if (stage == ztklink::NetSerialPort::Stage::Tls) {
            findings_ << finding("tls", Verdict::Failure, why, fix);
        } else {
            if (a.tls) findings_ << finding("tls", Verdict::Ok, verified);
            findings_ << finding("rfc2217", Verdict::Failure, why, fix);
        }
    }
    finish();
}

// The captured generation drops the queued call if start() or finish() runs again before it.
void RemoteDiagnosis::finishLater() {
    QMetaObject::invokeMethod(
        this,
        [this, g = generation_] {
            if (g == generation_) finish();
        },
        Qt::QueuedConnection);
}

// Raising generation_ first voids any pending lookup result, port signal or queued finish of this
// run, so finished() is emitted once per run. The port is deleted later rather than now, because
// this can run inside a handler of its onComm signal.
void RemoteDiagnosis::finish() {
    ++generation_;
    if (port_) {
        (void)port_->setPortOpen(false);
        port_->deleteLater();
    }
    running_ = false;
    emit finished(findings_);
}

// A device that is not a network address runs the local checks and calls done before returning.
// Otherwise a RemoteDiagnosis owned by context runs, done is called from the event loop, and the
// object is then deleted. With context as the receiver, the callback does not run if context is
// destroyed first.
void diagnoseAny(const Target& target, const SystemView& system, const QString& settings,
                 QObject* context, std::function<void(const QList<Finding>&)> done) {
    if (!ztklink::PortAddress::isAddress(target.device)) {
        done(diagnose(target, system));
        return;
    }
    auto* remote = new RemoteDiagnosis(context);
    QObject::connect(remote, &RemoteDiagnosis::finished, context,
                     [remote, done](const QList<Finding>& f) {
                         remote->deleteLater();
                         done(f);
                     });
    remote->start(target.device, settings, target.heldHere);
}

}  // namespace brisa::diagnosis
