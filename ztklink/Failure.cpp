/*
 * Pairs each Message with its error number and Spanish text through one constant table indexed by
 * the enum's value, which a compile-time check ties to the enum's order and length. messageText
 * fills a text's %1, %2... placeholders from the caller's arguments, messageNumber reads the
 * number, and failure packs both into an Error. failureKind sorts the numbers into the broader
 * outcomes a caller acts on.
 */
#include "Failure.h"

#include <iterator>

namespace ztklink {
namespace {

// The message field is read only by the compile-time check; lookups go by position.
struct Row {
    Message message;
    ErrorNumber number;
    // UTF-16 literals keep the accented Spanish text intact and are read back with
    // QString::fromUtf16.
    const char16_t* text;
};

using N = ErrorNumber;

// One row per message, in the order of Message.
constexpr Row kRows[] = {
    {Message::IdRange, N::Argument, u"El ID está fuera del rango 1 - 255"},
    {Message::BlockRange, N::Argument, u"El Bloque está fuera del rango 0 - 37; 256 - 511"},
    {Message::IndexRange, N::Argument, u"El Indice está fuera del rango 0 - 15"},
    {Message::Overflow, N::Argument, u"Desbordamiento"},
    {Message::BaudRange, N::Argument, u"Los baudios están fuera de rango (%1)"},
    {Message::CommRange, N::Argument, u"El puerto serie puede ser solo entre el 1 y el 8)"},
    {Message::DatoRange, N::Argument, u"El Dato está fuera del rango 0 - 255"},
    {Message::LineCorrupt, N::LineCorrupt, u"Corrupción en datos recibidos"},
    {Message::BadChecksum, N::BadChecksum, u"Los datos recibidos no son validos (no da checksum)"},
    {Message::PortNumber, N::PortUnavailable, u"Número de puerto no válido (%1)"},
    {Message::PortAlreadyOpen, N::PortInUse, u"El puerto ya está abierto"},
    {Message::SettingsInvalid, N::PortSettings, u"Configuración del puerto no válida (\"%1\")"},
    {Message::PortNotOpen, N::PortClosed, u"El puerto no está abierto"},
    {Message::SettingsRefused, N::PortSettings, u"El puerto %1 no admite la configuración \"%2\""},
    {Message::AddressInvalid, N::PortSettings, u"COM%1: %2"},
    {Message::DeviceMissing, N::PortUnavailable, u"No existe el puerto %1"},
    {Message::DeviceOpen, N::PortInUse, u"El puerto %1 ya está abierto"},
    {Message::DeviceBusy, N::PortInUse,
     u"El puerto %1 está en uso por otro programa. Ciérrelo y vuelva a intentarlo."},
    {Message::DeviceDenied, N::PortInUse, u"No tiene permiso para usar el puerto %1."},
    {Message::DeviceDeniedWhy, N::PortInUse, u"No tiene permiso para usar el puerto %1: %2 %3"},
    {Message::AdapterGone, N::PortLost, u"Se desconectó el adaptador %1 (%2). %3"},
    {Message::DeviceGone, N::PortLost, u"Se perdió la conexión con %1 (¿adaptador desconectado?)"},
    {Message::ReadFailed, N::PortLost, u"Error al leer de %1"},
    {Message::WriteFailed, N::WriteFailed, u"Error al escribir en %1"},
    {Message::WriteShort, N::WriteFailed, u"No se pudo escribir en %1"},
    {Message::DeviceUnknownError, N::PortRefused, u"Error desconocido en el puerto %1"},
    {Message::DeviceRefused, N::PortRefused, u"%1."},
    {Message::ServerFileUnreadable, N::PortSettings,
     u"%1: no se pudo leer %2 \"%3\". Revise la dirección del puerto."},
    {Message::ServerSpeaksTlsProbed, N::PortUnavailable,
     u"%1: el servidor %2 habla TLS y cerró la conexión sin él: escriba la "
     u"dirección con +tls (%3+tls://%2?ca=ARCHIVO)."},
    {Message::ServerNotRfc2217, N::PortUnavailable,
     u"%1: el servidor %2 no negocia RFC 2217: ¿es un puerto tcp://? (no "
     u"respondió a la negociación en %3 s; no se envió ningún pedido al nodo)"},
    {Message::ServerNoLineConfirmation, N::PortUnavailable,
     u"%1: el servidor %2 no confirmó la configuración de la línea (RFC 2217) "
     u"en %3 s; no se envió ningún pedido al nodo."},
    {Message::ServerNoTlsHandshake, N::PortUnavailable,
     u"%1: el servidor %2 no habla TLS: no completó el saludo TLS en %3 s (¿es "
     u"un puerto sin +tls?); no se envió ningún pedido al nodo."},
    {Message::ServerSilent, N::PortUnavailable,
     u"%1: el servidor %2 no respondió en %3 s. Compruebe la dirección y que "
     u"el servidor de puertos esté en marcha; no se envió nada."},
    {Message::ServerPinMismatch, N::PortUnavailable,
     u"%1: el certificado del servidor %2 no es el fijado en \"%3\"; se "
     u"rechazó la conexión y no se envió nada."},
    {Message::ServerCertificate, N::PortUnavailable,
     u"%1: el certificado del servidor %2 %3; se rechazó la conexión y no se "
     u"envió nada."},
    {Message::ServerRefused, N::PortUnavailable,
     u"%1: el servidor %2 rechazó la conexión. Compruebe que el servidor de "
     u"puertos esté en marcha y atienda en ese puerto."},
    {Message::ServerNotFound, N::PortUnavailable,
     u"%1: no se encuentra el servidor \"%2\". Revise el nombre en la "
     u"dirección del puerto."},
    {Message::ServerNotTls, N::PortUnavailable,
     u"%1: el servidor %2 no habla TLS, o rechazó el saludo TLS (¿es un "
     u"puerto sin +tls?). No se envió nada."},
    {Message::ServerDeviceBusy, N::PortUnavailable,
     u"%1: el servidor %2 no pudo abrir su puerto serie: lo tiene otra "
     u"conexión (dijo: \"%3\")."},
    {Message::ServerPortInUse, N::PortUnavailable,
     u"%1: el puerto del servidor %2 lo usa otro cliente (dijo: \"%3\"): solo "
     u"atiende a uno a la vez."},
    {Message::ServerSpeaksTls, N::PortUnavailable,
     u"%1: el servidor %2 habla TLS: escriba la dirección con +tls "
     u"(%3+tls://...?ca=ARCHIVO)."},
    {Message::ServerClosedEarly, N::PortUnavailable,
     u"%1: el servidor %2 cerró la conexión antes de configurar la línea%3. "
     u"Compruebe que ningún otro programa use ese puerto del servidor."},
    {Message::ServerLost, N::PortLost,
     u"%1: se perdió la conexión con el servidor %2 (¿servidor detenido o red "
     u"caída?). %3"},
    {Message::ServerNetworkError, N::PortUnavailable,
     u"%1: no se pudo conectar con el servidor %2 (error de red %3)."},
    {Message::ServerRefusesComPort, N::PortSettings,
     u"%1: el servidor %2 no permite fijar la configuración de la línea (RFC "
     u"2217). Use tcp:// si el servidor ya tiene la línea configurada."},
    {Message::ServerOtherSettings, N::PortSettings,
     u"%1: se pidió %2 y el servidor %3 aplicó %4. Revise la configuración del "
     u"servidor de puertos."},
};

// Every row must sit at the index of its own message, and the count must equal the last enumerator
// plus one; a Message added after ServerOtherSettings fails this until the bound names the new
// last enumerator.
constexpr bool inOrder() {
    for (size_t i = 0; i < std::size(kRows); ++i)
        if (static_cast<size_t>(kRows[i].message) != i) return false;
    return std::size(kRows) == static_cast<size_t>(Message::ServerOtherSettings) + 1;
}
static_assert(inOrder(), "one row per message, in the order of Message");

// Indexes without a bounds check, so message must be one of the declared enumerators.
const Row& row(Message message) { return kRows[static_cast<size_t>(message)]; }

}  // namespace

// The host's int is cast to ErrorNumber; numbers not listed, e.g. 1234, leave the switch and reach
// the fallback. NoReply, PartialReply and UnexpectedReply are never produced here, since they come
// from events, not numbers.
FailureKind failureKind(int number) {
    switch (static_cast<ErrorNumber>(number)) {
        case N::None:
            return FailureKind::None;
        case N::Argument:
            return FailureKind::Argument;
        case N::LineCorrupt:
            return FailureKind::LineError;
        case N::BadChecksum:
            return FailureKind::BadChecksum;
        // A short write counts as a lost port, matching PortLost's "would not take the frame".
        case N::PortLost:
        case N::WriteFailed:
            return FailureKind::PortLost;
        case N::PortSettings:
        case N::PortUnavailable:
        case N::PortInUse:
        case N::PortRefused:
        case N::PortClosed:
            return FailureKind::PortUnavailable;
    }
    // A number the driver does not raise (a host's own): no kind rather than a wrong one.
    return FailureKind::None;
}

// One pass over the text: an argument is copied into the output and never rescanned. E.g. "Error
// al leer de %1" with {"/dev/ttyUSB0"} gives "Error al leer de /dev/ttyUSB0"; a text using %2
// twice gets the same argument in both places.
QString messageText(Message message, const QStringList& args) {
    const QString text = QString::fromUtf16(row(message).text);
    QString out;
    out.reserve(text.size() + 64);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Only one digit is read, so "%10" would become the first argument followed by '0'.
        if (c == u'%' && i + 1 < text.size() && text.at(i + 1).isDigit()) {
            const int n = text.at(i + 1).digitValue();
            // %0, or a number beyond the arguments given, is left in the output as written.
            if (n >= 1 && n <= args.size()) {
                out += args.at(n - 1);
                // Skips the digit just consumed so it is not copied as well.
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

ErrorNumber messageNumber(Message message) { return row(message).number; }

// The number is stored as a plain int, the same value failureKind later reads.
Error failure(Message message, const QStringList& args) {
    return {static_cast<int>(messageNumber(message)), messageText(message, args)};
}

}  // namespace ztklink
