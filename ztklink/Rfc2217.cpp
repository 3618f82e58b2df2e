/*
 * Implements the client's half of telnet with the COM port option as a byte-level state machine.
 * take() splits incoming bytes into line data and telnet commands, negotiate() answers
 * WILL/WONT/DO/DONT, and subnegotiation() checks the server's replies against the requested line
 * settings. Everything outgoing goes through Events::send. State shared across calls is the parser
 * state, the per-option offer flags, comPortOn_ and the awaited_ bit mask; reset() clears it for a
 * new connection. generation_ lets take() stop as soon as an event handler closes or resets the
 * object, and line settings and DTR go out only once the server says DO COM-PORT.
 */
#include "Rfc2217.h"

#include <algorithm>

namespace ztklink {
namespace {

// Telnet (RFC 854, 855) and its options.
constexpr quint8 Iac = 255, Dont = 254, Do = 253, Wont = 252, Will = 251, Sb = 250, Se = 240;
constexpr quint8 OptBinary = 0, OptSuppressGoAhead = 3, OptComPort = 44;

// COM port option commands (RFC 2217), client to server; the server answers with +100.
constexpr quint8 SetBaudrate = 1, SetDatasize = 2, SetParity = 3, SetStopsize = 4, SetControl = 5,
                 PurgeData = 12;
// Server replies carry the client's command code plus this offset, so the reply to SetBaudrate
// arrives as 101.
constexpr quint8 ServerOffset = 100;
constexpr quint8 ControlNoFlow = 1, ControlDtrOn = 8, ControlDtrOff = 9;

// Bits of awaited_: the settings the server still has to acknowledge.
constexpr int AwaitBaud = 1, AwaitSize = 2, AwaitParity = 4, AwaitStop = 8;

// Maps the parity character to the code sent to the server: 'o' 2, 'e' 3, 'm' 4, 's' 5. Any other
// character falls back to 1, which parityName calls none.
quint8 parityCode(char parity) {
    switch (parity) {
        case 'o':
            return 2;
        case 'e':
            return 3;
        case 'm':
            return 4;
        case 's':
            return 5;
        default:
            return 1;
    }
}

// Turns a parity code from either side into the Spanish text of a refusal; an unknown code keeps
// its number so the message still shows what the server returned.
QString parityName(int code) {
    switch (code) {
        case 1:
            return QStringLiteral("ninguna");
        case 2:
            return QStringLiteral("impar");
        case 3:
            return QStringLiteral("par");
        case 4:
            return QStringLiteral("marca");
        case 5:
            return QStringLiteral("espacio");
        default:
            return QStringLiteral("desconocida (%1)").arg(code);
    }
}

// The stopBits field of LineSettings is sent unchanged, so this reads it as the same code the
// server returns, with 3 meaning one and a half.
QString stopName(int code) {
    switch (code) {
        case 1:
            return QStringLiteral("1");
        case 2:
            return QStringLiteral("2");
        case 3:
            return QStringLiteral("1,5");
        default:
            return QStringLiteral("desconocido (%1)").arg(code);
    }
}

}  // namespace

// Doubles every 255 byte so the server reads it as data and not as the start of a command.
// Example: bytes 01 FF 02 become 01 FF FF 02; input without 255 is returned as it came.
QByteArray Rfc2217Negotiation::escape(const QByteArray& bytes) {
    if (!bytes.contains(char(Iac))) return bytes;
    QByteArray out;
    // The 8 spare bytes cover a few doubled bytes; more just grow the array.
    out.reserve(bytes.size() + 8);
    for (char c : bytes) {
        out.append(c);
        if (quint8(c) == Iac) out.append(c);
    }
    return out;
}

// Frames a subnegotiation as IAC SB COM-PORT, command, escaped value, IAC SE. Only the value is
// escaped, so the command byte must not be 255.
QByteArray Rfc2217Negotiation::command(quint8 command, const QByteArray& value) {
    QByteArray sb;
    sb.append(char(Iac)).append(char(Sb)).append(char(OptComPort)).append(char(command));
    sb.append(escape(value));
    sb.append(char(Iac)).append(char(Se));
    return sb;
}

// `what` is one byte: PurgeReceive, PurgeTransmit, or both ORed together (3).
QByteArray Rfc2217Negotiation::purge(int what) {
    return command(PurgeData, QByteArray(1, char(what)));
}

// Bumping generation_ makes a take() further up the stack stop after the current event. The offer
// flags are cleared so offer() offers again; settings_ and dtr_ are kept and resent when the
// server next agrees to the COM port option.
void Rfc2217Negotiation::reset() {
    ++generation_;
    telnet_ = Telnet::Data;
    sb_.clear();
    comPortOn_ = false;
    awaited_ = 0;
    heardTelnet_ = false;
    std::fill(std::begin(willSent_), std::end(willSent_), false);
    std::fill(std::begin(doSent_), std::end(doSent_), false);
}

// Only the generation and the option flag change; parser state and offer flags wait for reset().
void Rfc2217Negotiation::close() {
    ++generation_;
    comPortOn_ = false;
}

// Each offer is skipped once made, so a second call sends nothing already sent.
void Rfc2217Negotiation::offer() {
    if (!willSent_[OptBinary]) sendOption(Will, OptBinary);
    if (!doSent_[OptBinary]) sendOption(Do, OptBinary);
    if (!willSent_[OptComPort]) sendOption(Will, OptComPort);
}

// While the option is off the settings are only stored; the DO COM-PORT branch of negotiate()
// sends them.
void Rfc2217Negotiation::setLine(const LineSettings& settings) {
    settings_ = settings;
    if (comPortOn_) sendLineSettings();
}

void Rfc2217Negotiation::setDtr(bool on) {
    dtr_ = on;
    if (comPortOn_) sendDtr();
}

// Recording WILL and DO before sending lets negotiate() tell the server's answer from a new
// request, so an answer is not answered again in an endless loop.
void Rfc2217Negotiation::sendOption(quint8 verb, quint8 option) {
    if (verb == Will) willSent_[option] = true;
    if (verb == Do) doSent_[option] = true;
    const char cmd[3] = {char(Iac), char(verb), char(option)};
    events_.send(QByteArray(cmd, 3));
}

void Rfc2217Negotiation::sendLineSettings() {
    const LineSettings& s = settings_;
    // The baud goes out as four bytes, most significant first: 115200 (0x0001C200) is sent as 00
    // 01 C2 00.
    QByteArray baud(4, 0);
    baud[0] = char((s.baud >> 24) & 0xFF);
    baud[1] = char((s.baud >> 16) & 0xFF);
    baud[2] = char((s.baud >> 8) & 0xFF);
    baud[3] = char(s.baud & 0xFF);
    // All four bits are set before the commands go out, so lineSet waits for all four replies, and
    // a new setLine() restarts the wait.
    awaited_ = AwaitBaud | AwaitSize | AwaitParity | AwaitStop;
    events_.send(command(SetBaudrate, baud));
    events_.send(command(SetDatasize, QByteArray(1, char(s.dataBits))));
    events_.send(command(SetParity, QByteArray(1, char(parityCode(s.parity)))));
    events_.send(command(SetStopsize, QByteArray(1, char(s.stopBits))));
}

void Rfc2217Negotiation::sendDtr() {
    // Not waited for: a server on a pseudo-terminal cannot set DTR and never answers.
    events_.send(command(SetControl, QByteArray(1, char(dtr_ ? ControlDtrOn : ControlDtrOff))));
}

// telnet_ and sb_ persist between calls, so a command split across two reads is finished by the
// next one. The generation snapshot detects a handler that called close() or reset(); the rest of
// the buffer is then dropped.
void Rfc2217Negotiation::take(const QByteArray& bytes) {
    const int generation = generation_;
    for (char ch : bytes) {
        const auto c = static_cast<quint8>(ch);
        switch (telnet_) {
            case Telnet::Data:
                if (c == Iac)
                    telnet_ = Telnet::Iac;
                else
                    events_.data(ch);
                break;
            case Telnet::Iac:
                // IAC IAC is one escaped 255 data byte.
                if (c == Iac) {
                    events_.data(ch);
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
            // The byte after the verb is the option. heard() runs first so the owner can send its
            // offer before the answer; if that handler closed the connection, no answer is sent.
            case Telnet::Verb:
                telnet_ = Telnet::Data;
                heard();
                if (generation != generation_) return;
                negotiate(verb_, c);
                break;
            case Telnet::Sb:
                // The payload is capped at 64 bytes; later bytes are dropped, but parsing
                // continues until IAC SE.
                if (c == Iac)
                    telnet_ = Telnet::SbIac;
                else if (sb_.size() < 64)
                    sb_.append(ch);
                break;
            case Telnet::SbIac:
                if (c == Se) {
                    telnet_ = Telnet::Data;
                    heard();
                    if (generation != generation_) return;
                    subnegotiation(sb_);
                } else {
                    // Inside SB, IAC IAC stands for one 255 byte; any other byte after IAC is
                    // dropped and collection resumes.
                    if (c == Iac && sb_.size() < 64) sb_.append(ch);
                    telnet_ = Telnet::Sb;
                }
                break;
        }
        // Catches a close() or reset() from the data handler or from negotiate() and
        // subnegotiation().
        if (generation != generation_) return;
    }
}

// The server speaks telnet: the port gives it the client's offer now if it has not yet.
void Rfc2217Negotiation::heard() {
    // Fires once per connection, on the first telnet command of any kind.
    if (heardTelnet_) return;
    heardTelnet_ = true;
    events_.heardTelnet();
}

// `ours` lists options the client performs itself, `theirs` the options it lets the server
// perform; COM port is only ours.
void Rfc2217Negotiation::negotiate(quint8 verb, quint8 option) {
    const bool ours = option == OptBinary || option == OptSuppressGoAhead || option == OptComPort;
    const bool theirs = option == OptBinary || option == OptSuppressGoAhead;
    switch (verb) {
        case Do:
            if (!ours) {
                sendOption(Wont, option);
                return;
            }
            // WILL is sent only if not already offered, so a DO that answers our own WILL is not
            // echoed back.
            if (!willSent_[option]) sendOption(Will, option);
            // The first DO COM-PORT turns the option on and sends, in this order, the four line
            // settings, DTR and a no-flow-control request; a repeated DO sends nothing.
            if (option == OptComPort && !comPortOn_) {
                comPortOn_ = true;
                sendLineSettings();
                sendDtr();
                events_.send(command(SetControl, QByteArray(1, char(ControlNoFlow))));
            }
            return;
        case Dont:
            // Refusal is only reported; nothing is sent back, and the owner decides whether to
            // give up.
            if (option == OptComPort) {
                events_.refused(Refusal::ComPort, QString(), QString());
                return;
            }
            // WONT is sent only to withdraw a standing WILL, so a DONT for an option never offered
            // gets no answer.
            if (willSent_[option]) {
                willSent_[option] = false;
                sendOption(Wont, option);
            }
            return;
        case Will:
            // Server options other than binary and suppress-go-ahead are declined with DONT every
            // time they are offered.
            if (theirs) {
                if (!doSent_[option]) sendOption(Do, option);
            } else {
                sendOption(Dont, option);
            }
            return;
        case Wont:
            // DONT is sent only to withdraw a DO that was sent.
            if (doSent_[option]) {
                doSent_[option] = false;
                sendOption(Dont, option);
            }
            return;
        default:
            return;
    }
}

// `sb` holds the option byte, the command and its value, without framing. Replies to settings no
// longer awaited are accepted silently, such as a repeat after all four were acknowledged.
void Rfc2217Negotiation::subnegotiation(const QByteArray& sb) {
    if (sb.size() < 2 || quint8(sb[0]) != OptComPort) return;
    const quint8 command = quint8(sb[1]);
    const QByteArray value = sb.mid(2);
    const LineSettings& s = settings_;
    auto check = [&](int bit, int asked, int given, const QString& askedText,
                     const QString& givenText) {
        // Clears the bit whether or not the values match, so each mismatch is reported once.
        if (!(awaited_ & bit)) return true;
        awaited_ &= ~bit;
        if (asked == given) return true;
        events_.refused(Refusal::LineSettings, askedText, givenText);
        return false;
    };
    bool ok = true;
    switch (command) {
        case ServerOffset + SetBaudrate: {
            // A short reply is ignored without clearing its bit, so lineSet cannot fire from it.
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
            ok = check(AwaitSize, s.dataBits, given,
                       QStringLiteral("%1 bits de datos").arg(s.dataBits),
                       QStringLiteral("%1 bits de datos").arg(given));
            break;
        }
        case ServerOffset + SetParity: {
            if (value.isEmpty()) return;
            // Parity is compared as codes, so 'n' and any unrecognised character both count as
            // asking for 1.
            const int asked = parityCode(s.parity), given = quint8(value[0]);
            ok = check(AwaitParity, asked, given, QStringLiteral("paridad ") + parityName(asked),
                       QStringLiteral("paridad ") + parityName(given));
            break;
        }
        case ServerOffset + SetStopsize: {
            if (value.isEmpty()) return;
            const int given = quint8(value[0]);
            ok = check(AwaitStop, s.stopBits, given,
                       QStringLiteral("bits de parada ") + stopName(s.stopBits),
                       QStringLiteral("bits de parada ") + stopName(given));
            break;
        }
        case ServerOffset + PurgeData:
            // Only a purge that includes the receive buffer is reported; a transmit-only purge
            // reply is ignored.
            if (!value.isEmpty() && (quint8(value[0]) & PurgeReceive)) events_.receivePurged();
            return;
        default:
            return;
    }
    // lineSet fires at the reply that clears the last awaited bit, if that reply matched what was
    // asked.
    if (ok && awaited_ == 0) events_.lineSet();
}

}  // namespace ztklink
