/*
 * Simulates a node's reply faults. `FaultPlan::next` must be called once per reply and decides
 * from a shared reply count which faults hit that reply. `applyFault` produces the reply's bytes
 * under the chosen fault. `Garbage` supplies noise bytes that are the same in every run.
 * `lineChunks` combines these into timed pieces for the line, as the delay for the first piece,
 * the bytes, and whether each later piece is timed from the host's read.
 */
#include "Faults.h"

namespace nodesim {

ReplyFaults FaultPlan::next() {
    // The count is raised first, so the first reply is number 1. An option N then hits replies N,
    // 2N and so on.
    ++replies_;
    ReplyFaults f;
    // `dropOnce` hits a single reply by equality. For example, `dropOnce` = 3 drops only reply 3,
    // while `drop` = 3 drops replies 3, 6, 9 and so on.
    if (hits(options_.drop, replies_) ||
        (options_.dropOnce > 0 && replies_ == std::uint64_t(options_.dropOnce)))
        f.fault = Fault::Drop;
    else if (hits(options_.partial, replies_))
        f.fault = Fault::Partial;
    else if (hits(options_.corrupt, replies_))
        f.fault = Fault::Corrupt;
    // These flags are decided independently of the main fault, but `lineChunks` ignores all of
    // them for a dropped reply.
    f.garbageBefore = hits(options_.garbageBefore, replies_);
    f.garbageAfter = hits(options_.garbageAfter, replies_);
    f.twice = hits(options_.twice, replies_);
    f.late = hits(options_.late, replies_);
    f.stall = options_.stallOnce > 0 && replies_ == std::uint64_t(options_.stallOnce);
    return f;
}

QByteArray applyFault(Fault fault, const ztklink::frame::Bytes& reply) {
    QByteArray bytes = ztklink::frame::toByteArray(reply);
    switch (fault) {
        case Fault::None:
            return bytes;
        case Fault::Drop:
            return {};
        case Fault::Partial:
            // Only the first `PartialBytes` (12) bytes are sent.
            return bytes.left(PartialBytes);
        case Fault::Corrupt:
            // XOR with 0x55 always changes the byte, so the frame's last byte is never sent as it
            // was.
            bytes[ztklink::frame::Size - 1] =
                static_cast<char>(bytes[ztklink::frame::Size - 1] ^ 0x55);
            return bytes;
    }
    return bytes;
}

std::uint32_t Garbage::next32() {
    // xorshift32: plenty for noise, and the same bytes in every run.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
}

QByteArray Garbage::next() {
    // The remainder ranges from 0 to Size-2, so `n` ranges from 1 to Size-1 and is never a whole
    // frame.
    const int n = 1 + static_cast<int>(next32() % (ztklink::frame::Size - 1));
    QByteArray bytes(n, '\0');
    // Each noise byte is the top byte of a fresh draw.
    for (char& b : bytes) b = static_cast<char>(next32() >> 24);
    return bytes;
}

std::vector<LineChunk> lineChunks(const ReplyFaults& faults, const ztklink::frame::Bytes& reply,
                                  int lateMs, Garbage& garbage) {
    if (faults.fault == Fault::Drop) return {};
    // `lateMs` is converted to nanoseconds. For example, 2500 ms becomes 2,500,000,000 ns.
    const qint64 start = faults.late ? qint64(lateMs) * 1'000'000 : 0;
    std::vector<LineChunk> chunks;
    qint64 at = start;
    bool afterRead = false;
    if (faults.garbageBefore) {
        chunks.push_back({at, garbage.next()});
        // The value is replaced, not added to, because the reply is timed from the host's read of
        // the garbage. Under `late`, the delay falls on the garbage piece.
        at = SilenceAfterGarbageNs;
        afterRead = true;
    }
    const QByteArray once = applyFault(faults.fault, reply);
    QByteArray bytes = once;
    // The faulted bytes are repeated, so a partial reply sent twice puts 12 + 12 bytes on the
    // line.
    if (faults.twice) bytes += once;
    // Trailing garbage shares the reply's chunk, so it arrives directly behind the reply.
    if (faults.garbageAfter) bytes += garbage.next();
    chunks.push_back({at, bytes, afterRead});
    return chunks;
}

}  // namespace nodesim
