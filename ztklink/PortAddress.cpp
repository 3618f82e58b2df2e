#include "PortAddress.h"

#include <QUrl>
#include <QUrlQuery>

namespace ztklink {

QString shownDevice(const QString& device) {
    if (!PortAddress::isAddress(device)) return device;
    const auto parsed = PortAddress::parse(device);
    if (const auto* a = std::get_if<PortAddress>(&parsed)) return a->shown();
    return device;
}

bool PortAddress::isAddress(const QString& device) {
    return device.contains(QStringLiteral("://"));
}

std::variant<PortAddress, QString> PortAddress::parse(const QString& text) {
    const QString forms = QStringLiteral(
        "Use tcp://SERVIDOR:PUERTO, rfc2217://SERVIDOR:PUERTO o su forma segura tcp+tls:// o "
        "rfc2217+tls:// con ?ca=ARCHIVO o ?pin=ARCHIVO.");
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    PortAddress a;
    const QString scheme = url.scheme().toLower();
    // Plain tcp leaves both flags false; any other scheme, compared in lower case, is refused
    // before the host or port is looked at.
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
        // Each known key points at the field it fills; a repeated key overwrites the earlier
        // value.
        QString* target = key == u"ca"     ? &a.caFile
                          : key == u"pin"  ? &a.pinFile
                          : key == u"cert" ? &a.certFile
                          : key == u"key"  ? &a.keyFile
                                           : nullptr;
        if (!target)
            return QStringLiteral(
                       "la dirección \"%1\" lleva \"%2\", que no se conoce (solo ca, "
                       "pin, cert y key).")
                .arg(text, key);
        if (!a.tls)
            return QStringLiteral(
                       "\"%1\" solo vale en una conexión segura: escriba %2+tls:// "
                       "para usar TLS.")
                .arg(key, scheme);
        if (value.isEmpty())
            return QStringLiteral("falta el archivo de \"%1\" en la dirección \"%2\".")
                .arg(key, text);
        *target = value;
    }
    if (!a.caFile.isEmpty() && !a.pinFile.isEmpty())
        return QStringLiteral("indique ca o pin, no los dos, en la dirección \"%1\".").arg(text);
    // cert and key must be both present or both absent.
    if (a.certFile.isEmpty() != a.keyFile.isEmpty())
        return QStringLiteral(
                   "el certificado del cliente necesita cert y key juntos en la "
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
    // A host with ':' is an IPv6 literal, bracketed so the port stays separate: "::1" on port 4001
    // gives "[::1]:4001".
    const QString h = host.contains(u':') ? QStringLiteral("[%1]").arg(host) : host;
    return QStringLiteral("%1:%2").arg(h).arg(port);
}

}  // namespace ztklink
