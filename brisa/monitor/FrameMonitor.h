#pragma once

#include <QBitArray>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>

#include "CommZTK90.h"
#include "files/SafeFile.h"

namespace brisa::monitor {

// One frame (or run of bytes, or a reply that never came) as it went over the link.
struct FrameLine {
    qint64 ms = 0;  // since the monitor started
    ztklink::FrameDirection direction = ztklink::FrameDirection::ToNode;
    QByteArray bytes;
    ztklink::FrameVerdict verdict = ztklink::FrameVerdict::Ok;
    QString meaning;   // empty when the frame means nothing the configurator knows
    QBitArray secret;  // the bytes that carry a password (empty: none)
};

QString directionText(ztklink::FrameDirection direction);
QString verdictText(ztklink::FrameVerdict verdict);
// "01 0B 64 ...", upper case, one space between bytes; a byte set in `hidden` is "**".
QString hexText(const QByteArray& bytes, const QBitArray& hidden = {});
// The bytes of a frame that carry a password, when it is a write of a block that holds one or
// the node's echo of that write (command and block say which): its data bytes of the password
// and its check byte, which would give their sum away. Empty for any other frame.
QBitArray passwordPositions(const QByteArray& frame);
// What a frame written to the node asks for: "lectura bloque 100", "escritura bloque 31",
// "cambio de modo: inspección"; empty for anything else.
QString requestMeaning(const QByteArray& frame);
// The line as the monitor shows it and the trace file holds it: the password bytes as "**"
// unless `showSecrets`.
QString lineText(const FrameLine& line, bool showSecrets = false);

// How a file of these lines is written (a trace, the monitor's "Guardar"): owner-only, as it
// holds the password bytes when the user asks to see them; it replaces only an empty file or
// another file of these lines.
files::Kind linesFileKind();

// The traffic of one link control as lines: time, direction, bytes, verdict and meaning. It
// keeps the last Capacity lines; while paused, the traffic is not recorded.
class FrameMonitor : public QObject {
    Q_OBJECT
  public:
    static constexpr int Capacity = 10000;
    // Milliseconds on any steady clock; the monitor counts from the first reading.
    using Clock = std::function<qint64()>;

    explicit FrameMonitor(Clock clock, QObject* parent = nullptr);

    // Listens to the control's traffic until it or this monitor is destroyed.
    void watch(ztklink::CommZTK90& link);
    // One piece of traffic, as the driver reports it.
    void add(ztklink::FrameDirection direction, const QByteArray& bytes,
             ztklink::FrameVerdict verdict);

    const std::deque<FrameLine>& lines() const { return lines_; }
    void clear();
    void setPaused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }
    // Whether the lines show the password bytes (kept either way; off by default).
    void setShowSecrets(bool show) { showSecrets_ = show; }
    bool showSecrets() const { return showSecrets_; }
    // Every line kept, each ended by a line break, as lineText shows it.
    QString text() const;

  signals:
    // Around dropping the oldest line when full, around appending, around emptying: what a
    // list model needs to follow without resetting.
    void aboutToRemoveFirst();
    void firstRemoved();
    void aboutToAppend();
    void appended(const brisa::monitor::FrameLine& line);
    void aboutToClear();
    void cleared();

  private:
    QString replyMeaning(const QByteArray& bytes, ztklink::FrameVerdict verdict) const;
    QBitArray secretBytes(ztklink::FrameDirection direction, const QByteArray& bytes,
                          ztklink::FrameVerdict verdict) const;

    Clock clock_;
    qint64 start_;
    std::deque<FrameLine> lines_;
    bool paused_ = false;
    bool showSecrets_ = false;
    QByteArray lastRequest_;  // the last frame written, for what a reply answers
    ztklink::CommZTK90* link_ = nullptr;
};

}  // namespace brisa::monitor
