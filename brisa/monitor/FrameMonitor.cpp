/*
 * Turns each frame the link driver reports into a display line: elapsed time, direction, hex
 * bytes, verdict and a meaning read from the command and block bytes. watch() connects the link's
 * frameTraffic signal to add(), which keeps every outgoing frame as lastRequest_. Each later reply
 * is explained and masked against that request, so the order of frames matters. Lines sit in a
 * deque bounded by Capacity, and every change is bracketed by paired signals for a list model.
 * lineText and text render the lines, hiding password bytes unless asked, and linesFileKind
 * recognises a saved trace.
 */
#include "FrameMonitor.h"

#include <QFile>
#include <QRegularExpression>

#include "Frame.h"
#include "compiler/Image.h"

namespace brisa::monitor {

using ztklink::FrameDirection;
using ztklink::FrameVerdict;
namespace frame = ztklink::frame;

QString directionText(FrameDirection direction) {
    return direction == FrameDirection::ToNode ? QStringLiteral("PC → nodo")
                                               : QStringLiteral("nodo → PC");
}

QString verdictText(FrameVerdict verdict) {
    switch (verdict) {
        case FrameVerdict::Ok:
            return QStringLiteral("OK");
        case FrameVerdict::Checksum:
            return QStringLiteral("checksum");
        case FrameVerdict::Incomplete:
            return QStringLiteral("incompleta");
        case FrameVerdict::NoReply:
            return QStringLiteral("sin respuesta");
        case FrameVerdict::LineError:
            return QStringLiteral("error de línea");
        case FrameVerdict::Leftover:
            return QStringLiteral("ajena");
    }
    return {};
}

QString hexText(const QByteArray& bytes, const QBitArray& hidden) {
    // toHex(' ') puts byte i at column 3*i as two digits and a space: in "01 0B 64", byte 2 starts
    // at 6, and only its two digits become "**".
    QString text = QString::fromLatin1(bytes.toHex(' ').toUpper());
    for (qsizetype i = 0; i < bytes.size() && i < hidden.size(); ++i)
        if (hidden.testBit(i)) text.replace(3 * i, 2, QStringLiteral("**"));
    return text;
}

QBitArray passwordPositions(const QByteArray& bytes) {
    // Only a full-size write can carry a password; any other frame gives an empty array, meaning
    // nothing is hidden.
    if (bytes.size() != frame::Size || static_cast<quint8>(bytes[1]) != frame::Command::Write)
        return {};
    // The result is used as a mask over the data bytes: bit i set hides data byte i.
    const std::uint16_t data = brisa::compiler::passwordBytes(static_cast<quint8>(bytes[2]));
    if (data == 0) return {};
    QBitArray positions(frame::Size);
    for (int i = 0; i < frame::DataSize; ++i)
        if (data & (1u << i)) positions.setBit(frame::DataOffset + i);
    positions.setBit(frame::Size - 1);
    return positions;
}

QString requestMeaning(const QByteArray& bytes) {
    if (bytes.size() != frame::Size) return {};
    const auto command = static_cast<quint8>(bytes[1]);
    // Blocks above 255 travel under their own commands with the byte offset by 256: ReadHigh with
    // byte 4 reads block 260.
    const int blockByte = static_cast<quint8>(bytes[2]);
    switch (command) {
        case frame::Command::Read:
            return QStringLiteral("lectura bloque %1").arg(blockByte);
        case frame::Command::ReadHigh:
            return QStringLiteral("lectura bloque %1").arg(blockByte + 256);
        case frame::Command::WriteHigh:
            return QStringLiteral("escritura bloque %1").arg(blockByte + 256);
        case frame::Command::AnalogRead:
            return QStringLiteral("lectura analógica");
        case frame::Command::AnalogWrite:
            return QStringLiteral("escritura analógica");
        case frame::Command::Write:
            // Only a write to the mode-switch block with a known marker in its first data byte is
            // a mode change; any other marker is shown as a plain block write.
            if (blockByte == frame::ModeSwitchBlock) {
                const auto marker = static_cast<quint8>(bytes[frame::DataOffset]);
                if (marker == frame::InspectedMarker)
                    return QStringLiteral("cambio de modo: inspección");
                if (marker == frame::NormalMarker) return QStringLiteral("cambio de modo: normal");
            }
            return QStringLiteral("escritura bloque %1").arg(blockByte);
        default:
            return {};
    }
}

// The verdict column is padded to 14, the length of "error de línea", the longest verdict text, so
// meanings start in one column.
QString lineText(const FrameLine& line, bool showSecrets) {
    // 59 characters hold 20 bytes: the columns after the bytes stay aligned.
    QString text =
        QStringLiteral("%1 ms  %2  %3  %4")
            .arg(line.ms, 8)
            .arg(directionText(line.direction),
                 hexText(line.bytes, showSecrets ? QBitArray() : line.secret).leftJustified(59),
                 verdictText(line.verdict).leftJustified(14));
    // Without a meaning the verdict's padding would end the line, so trailing spaces are trimmed
    // next.
    if (!line.meaning.isEmpty()) text += QStringLiteral("  ") + line.meaning;
    while (text.endsWith(QLatin1Char(' '))) text.chop(1);
    return text;
}

files::Kind linesFileKind() {
    return files::Kind{true, [](const QString& path, qint64 size) -> std::optional<QString> {
                           // An empty file may always be replaced.
                           if (size == 0) return std::nullopt;
                           // What lineText makes: time, then a direction. The head of the file
                           // says it; a trace may be long.
                           static const QRegularExpression line(
                               QStringLiteral("^ *[0-9]+ ms  (PC → nodo|nodo → PC)  "));
                           constexpr qint64 Head = 4096;
                           QFile f(path);
                           if (f.open(QIODevice::ReadOnly)) {
                               QList<QByteArray> lines = f.read(Head).split('\n');
                               // When the file is longer than the head, the last piece is likely a
                               // line cut mid-way that could fail the pattern, so it is dropped.
                               if (size > Head) lines.removeLast();  // cut by the head's end
                               // Blank pieces are not checked; a head with no line break in a
                               // longer file leaves nothing to check and the file is refused.
                               bool ours = !lines.isEmpty();
                               for (const QByteArray& l : lines)
                                   if (!l.isEmpty() && !line.match(QString::fromUtf8(l)).hasMatch())
                                       ours = false;
                               if (ours) return std::nullopt;
                           }
                           // A file that cannot be opened is refused like one of other contents.
                           return QStringLiteral("no es una traza de tramas");
                       }};
}

FrameMonitor::FrameMonitor(Clock clock, QObject* parent)
    : QObject(parent), clock_(std::move(clock)), start_(clock_()) {}

void FrameMonitor::watch(ztklink::CommZTK90& link) {
    link_ = &link;
    connect(&link, &ztklink::CommZTK90::frameTraffic, this, &FrameMonitor::add);
    // Clearing link_ keeps replyMeaning from calling a destroyed link; Qt drops the frameTraffic
    // connection itself.
    connect(&link, &QObject::destroyed, this, [this] { link_ = nullptr; });
}

QString FrameMonitor::replyMeaning(const QByteArray& bytes, FrameVerdict verdict) const {
    // In sniffer mode a valid reply is a run of block numbers, each byte shown as three digits:
    // bytes 0x64 0x1F give "inspección: bloques 100 031".
    if (link_ && link_->ModoSniffer() && verdict == FrameVerdict::Ok) {
        // An inspected node puts the numbers of the blocks it asks for on the line.
        QStringList blocks;
        for (char b : bytes)
            blocks << QStringLiteral("%1").arg(static_cast<quint8>(b), 3, 10, QLatin1Char('0'));
        return blocks.isEmpty()
                   ? QString()
                   : QStringLiteral("inspección: bloques ") + blocks.join(QLatin1Char(' '));
    }
    // A reply left over from an earlier request is named, and so is the request still waiting.
    if (verdict == FrameVerdict::Leftover) {
        const QString waiting = requestMeaning(lastRequest_);
        return QStringLiteral("respuesta a ") + requestMeaning(bytes) +
               QStringLiteral(", descartada: no es la de ") +
               (waiting.isEmpty() ? QStringLiteral("lo pedido") : waiting);
    }
    // A valid reply says itself what it answers; anything else is measured against the
    // request it should have answered.
    const QString answered = requestMeaning(verdict == FrameVerdict::Ok ? bytes : lastRequest_);
    return answered.isEmpty() ? QString() : QStringLiteral("respuesta a ") + answered;
}

QBitArray FrameMonitor::secretBytes(FrameDirection direction, const QByteArray& bytes,
                                    FrameVerdict verdict) const {
    const QBitArray positions = passwordPositions(bytes);
    // Whatever else comes back for a write that carried a password (a reply cut short, one that
    // failed its check, another frame altogether) may hold its echo anywhere: only the node id,
    // command and block are shown.
    if (direction == FrameDirection::FromNode && !passwordPositions(lastRequest_).isEmpty() &&
        (verdict != FrameVerdict::Ok || positions.isEmpty())) {
        QBitArray all(int(bytes.size()), true);
        for (int i = 0; i < frame::DataOffset && i < all.size(); ++i) all.clearBit(i);
        return all;
    }
    return positions;
}

void FrameMonitor::add(FrameDirection direction, const QByteArray& bytes, FrameVerdict verdict) {
    // The request is kept even while paused, so the first reply after resuming is still explained
    // and masked against it.
    if (direction == FrameDirection::ToNode) lastRequest_ = bytes;
    if (paused_) return;
    FrameLine line{
        clock_() - start_,
        direction,
        bytes,
        verdict,
        direction == FrameDirection::ToNode ? requestMeaning(bytes) : replyMeaning(bytes, verdict),
        secretBytes(direction, bytes, verdict)};
    // When the deque is full, the oldest line goes first, so the size never exceeds Capacity and a
    // view can follow row by row.
    if (static_cast<int>(lines_.size()) >= Capacity) {
        emit aboutToRemoveFirst();
        lines_.pop_front();
        emit firstRemoved();
    }
    emit aboutToAppend();
    lines_.push_back(std::move(line));
    emit appended(lines_.back());
}

void FrameMonitor::clear() {
    emit aboutToClear();
    lines_.clear();
    emit cleared();
}

QString FrameMonitor::text() const {
    QString all;
    // Lines use the current showSecrets_ setting, not the one when they were added: each line
    // keeps its secret bits either way.
    for (const FrameLine& line : lines_) all += lineText(line, showSecrets_) + QLatin1Char('\n');
    return all;
}

}  // namespace brisa::monitor
