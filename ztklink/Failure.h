#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "Result.h"
#include "ztklink_export.h"

namespace ztklink {
Q_NAMESPACE_EXPORT(ZTKLINK_EXPORT)

// Every failure number the driver raises, through ErrorComm or in a refused Result. The
// numbers are the ones hosts have always seen: they never change.
enum class ErrorNumber : int {
    None = 0,
    Argument = 6,            // a property, index, id or block out of range
    LineCorrupt = 17,        // received bytes dropped on a parity, framing or overrun error
    BadChecksum = 93,        // a 20-byte reply that failed its check
    PortSettings = 380,      // settings or an address the port, or its server, cannot take
    PortUnavailable = 8002,  // no such port: no device, or a server that cannot be reached
    PortInUse = 8005,        // already open, held by another program, or not allowed
    PortRefused = 8010,      // a name that leads to another adapter, or to no serial device
    PortClosed = 8018,       // a member that needs the port open
    PortLost = 8020,         // the device or the server's connection went away
    WriteFailed = 8021,      // the port took less than it was given
};
Q_ENUM_NS(ErrorNumber)

// What a failure means for whoever decides what comes next: the driver's numbers grouped, and
// the request's outcomes that come as events rather than numbers (no reply, a partial reply,
// a reply to something else).
enum class FailureKind {
    None,
    Argument,         // the host asked for something out of range
    NoReply,          // the watchdog expired with nothing received
    PartialReply,     // bytes short of a frame
    BadChecksum,      // a whole frame that failed its check
    LineError,        // bytes lost to a parity, framing or overrun error
    PortUnavailable,  // the port could not be opened or set up; nothing was sent
    PortLost,         // the port was open and went away, or would not take the frame
    UnexpectedReply,  // a valid reply that answers another request
};
Q_ENUM_NS(FailureKind)

ZTKLINK_EXPORT FailureKind failureKind(int number);

// The driver's messages. Each has its number and one Spanish text, with %1, %2... where the
// caller's words (a device, a server, a value) go.
enum class Message {
    // the control's properties and requests
    IdRange,
    BlockRange,
    IndexRange,
    Overflow,
    BaudRange,
    CommRange,
    DatoRange,
    // received bytes
    LineCorrupt,
    BadChecksum,
    // any port
    PortNumber,
    PortAlreadyOpen,
    SettingsInvalid,
    PortNotOpen,
    // a local port
    SettingsRefused,
    AddressInvalid,
    DeviceMissing,
    DeviceOpen,
    DeviceBusy,
    DeviceDenied,
    DeviceDeniedWhy,
    AdapterGone,
    DeviceGone,
    ReadFailed,
    WriteFailed,
    WriteShort,
    DeviceUnknownError,
    DeviceRefused,
    // a port behind a serial device server
    ServerFileUnreadable,
    ServerSpeaksTlsProbed,
    ServerNotRfc2217,
    ServerNoLineConfirmation,
    ServerNoTlsHandshake,
    ServerSilent,
    ServerPinMismatch,
    ServerCertificate,
    ServerRefused,
    ServerNotFound,
    ServerNotTls,
    ServerDeviceBusy,
    ServerPortInUse,
    ServerSpeaksTls,
    ServerClosedEarly,
    ServerLost,
    ServerNetworkError,
    ServerRefusesComPort,
    ServerOtherSettings,
};
Q_ENUM_NS(Message)

// The message's text with `args` in its places (in one pass: an argument's own "%1" stays).
ZTKLINK_EXPORT QString messageText(Message message, const QStringList& args = {});
ZTKLINK_EXPORT ErrorNumber messageNumber(Message message);
// The message as a failure: its number and its text.
ZTKLINK_EXPORT Error failure(Message message, const QStringList& args = {});

}  // namespace ztklink
