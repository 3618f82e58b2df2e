#include "NodeLink.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace nodesim {

namespace frame = ztklink::frame;

NodeLink::NodeLink(int fd, Node& node, const Options& options, FrameLog* log, QObject* parent)
    : QObject(parent),
      fd_(fd),
      node_(node),
      options_(options),
      faults_(options.faults),
      log_(log),
      startNs_(PreciseAlarm::monotonicNowNs()),
      notifier_(fd, QSocketNotifier::Read) {
    if (options_.pace) {
        recvTimeNs_ = frameTimeNs(options_.baud, options_.framing);
        charTimeNs_ = charTimeNs(options_.baud, options_.framing);
    }
    // Never shorter than two characters, so that a slow line is not cut inside a request.
    const qint64 gapNs = std::max(GapNs, 2 * charTimeNs(options_.baud, options_.framing));
    gap_.setSingleShot(true);
    gap_.setInterval(static_cast<int>((gapNs + 999'999) / 1'000'000));
    stream_.setInterval(StreamIntervalMs);
    stream_.setTimerType(Qt::PreciseTimer);
    connect(&notifier_, &QSocketNotifier::activated, this, &NodeLink::onReadable);
    connect(&gap_, &QTimer::timeout, this, &NodeLink::onGap);
    connect(&send_, &PreciseAlarm::fired, this, &NodeLink::sendDue);
    connect(&stream_, &QTimer::timeout, this, &NodeLink::onStreamTick);
    unreadCheck_.setSingleShot(true);
    unreadCheck_.setInterval(UnreadCheckMs);
    connect(&unreadCheck_, &QTimer::timeout, this, &NodeLink::sendDue);
}

void NodeLink::reportLineSettings() {
    // The master side shows what the client set on its side of the terminal: the speed, the
    // character size and the stop bits (a pseudo-terminal keeps no parity).
    termios t{};
    if (::tcgetattr(fd_, &t) != 0) return;
    static const std::pair<speed_t, int> speeds[] = {
        {B300, 300},   {B600, 600},     {B1200, 1200},   {B2400, 2400},   {B4800, 4800},
        {B9600, 9600}, {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200}};
    int baud = 0;
    for (const auto& [code, value] : speeds)
        if (::cfgetospeed(&t) == code) baud = value;
    const int size = (t.c_cflag & CSIZE) == CS5   ? 5
                     : (t.c_cflag & CSIZE) == CS6 ? 6
                     : (t.c_cflag & CSIZE) == CS7 ? 7
                                                  : 8;
    const QByteArray line = QByteArray("line ") + QByteArray::number(baud) + ' ' +
                            QByteArray::number(size) + ' ' +
                            QByteArray::number((t.c_cflag & CSTOPB) ? 2 : 1);
    if (line == lineSettings_) return;
    lineSettings_ = line;
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

void NodeLink::onReadable() {
    reportLineSettings();
    char buf[512];
    QByteArray in;
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) {
            if (!requests_.waiting() && in.isEmpty()) firstByteNs_ = nowNs();
            in.append(buf, static_cast<int>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // End of file or a hard error: the device is gone, there is nothing left to serve.
        std::fprintf(stderr, "ztknode-sim: reading the line failed: %s\n",
                     n == 0 ? "end of file" : std::strerror(errno));
        notifier_.setEnabled(false);
        break;
    }
    for (const QByteArray& request : requests_.take(in)) {
        const qint64 first = firstByteNs_;
        // A request that followed back to back started no earlier than this one's end.
        firstByteNs_ = first + recvTimeNs_;
        takeFrame(request, first);
    }
    if (requests_.waiting())
        gap_.start();
    else
        gap_.stop();
}

void NodeLink::onGap() { requests_.gapPassed(); }

void NodeLink::takeFrame(const QByteArray& bytes, qint64 firstByteNs) {
    if (log_) log_->write(Direction::Received, msSinceStart(), bytes);
    const bool wasInspected = node_.mode() == Mode::Inspected;
    const auto reply = node_.respond(frame::fromByteArray(bytes));
    if (!reply) return;
    followMode();
    qint64 ready =
        std::max(firstByteNs + recvTimeNs_, nowNs()) + qint64(options_.delayMs) * 1'000'000;
    if (wasInspected) ready = std::max(ready, lastStreamByteNs_ + QuietBeforeReplyNs);
    // A stalled reply goes out now, once this request has arrived, ahead of its reply.
    if (!stalled_.isEmpty()) queueOnLine(std::exchange(stalled_, QByteArray()), ready);
    const ReplyFaults faults = faults_.next();
    if (faults.stall) {
        for (const LineChunk& chunk : lineChunks(faults, *reply, options_.faults.lateMs, garbage_))
            stalled_ += chunk.bytes;
        return;
    }
    for (const LineChunk& chunk : lineChunks(faults, *reply, options_.faults.lateMs, garbage_)) {
        if (chunk.afterRead && unreadFd_ >= 0)
            queueAfterRead(chunk.bytes, chunk.afterNs);
        else
            queueOnLine(chunk.bytes, ready + chunk.afterNs);
    }
}

void NodeLink::followMode() {
    const bool inspected = node_.mode() == Mode::Inspected;
    if (inspected && !stream_.isActive()) {
        streamOrder_ = node_.scanOrder();
        streamPos_ = 0;
        stream_.start();
    } else if (!inspected) {
        stream_.stop();
    }
}

void NodeLink::queueOnLine(const QByteArray& bytes, qint64 readyNs) {
    // The bytes start once the line is free and have fully arrived their own line time later:
    // they are handed over whole at that moment.
    const qint64 start = std::max(readyNs, lineFreeNs_);
    lineFreeNs_ = start + charTimeNs_ * bytes.size();
    pending_.push_back({lineFreeNs_, bytes});
    sendDue();
}

void NodeLink::queueAfterRead(const QByteArray& bytes, qint64 afterReadNs) {
    pending_.push_back({0, bytes, true, afterReadNs});
    sendDue();
}

int NodeLink::unreadBytes() const {
    int unread = 0;
    return ::ioctl(unreadFd_, TIOCINQ, &unread) == 0 ? unread : 0;
}

void NodeLink::sendDue() {
    if (!pending_.empty() && pending_.front().afterRead) {
        Pending& next = pending_.front();
        // Its time starts once the host has read what went before it.
        if (next.waitingSinceNs < 0) next.waitingSinceNs = nowNs();
        const qint64 waited = nowNs() - next.waitingSinceNs;
        const bool unread = unreadBytes() > 0;
        next.sawUnread = next.sawUnread || unread;
        const bool read = next.sawUnread ? !unread : waited >= ReadUnseenNs;
        if (!read && waited < MaxWaitForReadNs) {
            unreadCheck_.start();
            return;
        }
        next.afterRead = false;
        // Handed over whole once it has fully arrived, as queueOnLine does.
        next.dueNs = nowNs() + next.afterReadNs + charTimeNs_ * next.bytes.size();
        lineFreeNs_ = std::max(lineFreeNs_, next.dueNs);
    }
    while (!pending_.empty() && !pending_.front().afterRead && pending_.front().dueNs <= nowNs()) {
        const QByteArray bytes = pending_.front().bytes;
        pending_.pop_front();
        // Logged before it goes out: whoever reads the reply finds it in the log already.
        if (log_) log_->write(Direction::Sent, msSinceStart(), bytes);
        if (!writeOut(bytes) && log_) log_->write(Direction::Lost, msSinceStart(), bytes);
    }
    armSendTimer();
}

void NodeLink::armSendTimer() {
    if (pending_.empty()) {
        send_.cancel();
        return;
    }
    if (pending_.front().afterRead) {
        send_.cancel();
        sendDue();  // what went before it is out: look at the host's reading now
        return;
    }
    send_.setDeadline(startNs_ + pending_.front().dueNs);
}

void NodeLink::onStreamTick() {
    if (!pending_.empty() || streamOrder_.empty()) return;  // a reply has the line
    const char byte = static_cast<char>(streamOrder_[streamPos_]);
    streamPos_ = (streamPos_ + 1) % streamOrder_.size();
    writeOut(QByteArray(1, byte));
    lastStreamByteNs_ = nowNs();
}

bool NodeLink::writeOut(const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(fd_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // Nobody has drained the line for a long while: like a real line, the rest is lost.
            return false;
        }
    }
    return true;
}

}  // namespace nodesim
