/*
 * Helpers that play the node for read-back tests. nodeMemoryOf lays compiled blocks into a node
 * memory at their offsets. readPending inspects the last written frame to tell whether the
 * configurator is waiting on a read, and answerRead replies to it from a memory, or with the model
 * and version for block 0. answerAllReads repeats answerRead until no new frame follows, and
 * select drives the form to compile a selection.
 */
#include "ReadBackFixture.h"

#include "Frame.h"

using namespace brisa;

readback::NodeImage ReadBackFixture::nodeMemoryOf(const QList<compiler::ImageBlock>& image) {
    readback::NodeImage memory{};
    for (const compiler::ImageBlock& b : image) {
        int at = -1;
        // Only scan-list, header and network blocks get an offset; any other block keeps -1 and is
        // skipped.
        if (compiler::isScanListBlock(b.block)) at = compiler::firstScanEntry(b.block);
        if (b.block == compiler::HeaderBlock) at = readback::Offset::Header;
        if (b.block == compiler::NetworkBlock) at = readback::Offset::Network;
        // Every byte of the block is copied, starting at its offset.
        if (at >= 0) std::copy(b.bytes.begin(), b.bytes.end(), memory.begin() + at);
    }
    return memory;
}

bool ReadBackFixture::readPending() const {
    if (port->written.isEmpty()) return false;
    const QByteArray& f = port->written.last();
    // Byte 1 of a frame is its command and byte 2 its block number.
    const int block = quint8(f.at(2));
    return quint8(f.at(1)) == ztklink::frame::Command::Read &&
           (block == 0 ||
            (block >= readback::FirstImageBlock && block <= readback::LastImageBlock));
}

void ReadBackFixture::answerRead(const readback::NodeImage& memory) {
    const int block = lastBlock();
    ztklink::frame::Data d{};
    // Block 0 carries the software version's two bytes, then the model code.
    if (block == 0) {
        d[0] = softVersion[0];
        d[1] = softVersion[1];
        d[2] = std::uint8_t(model);
    } else {
        // Image block b maps to memory offset (b - FirstImageBlock)*16. With a first image block
        // of 100, block 105 starts at byte 80.
        std::copy_n(memory.begin() + (block - readback::FirstImageBlock) * 16, 16, d.begin());
    }
    const auto frame =
        ztklink::frame::blockFrame(1, ztklink::frame::Command::Read, std::uint8_t(block), d);
    port->receive(QByteArray(reinterpret_cast<const char*>(frame.data()), qsizetype(frame.size())));
}

int ReadBackFixture::answerAllReads(const readback::NodeImage& memory) {
    int answered = 0;
    while (readPending()) {
        const qsizetype before = port->written.size();
        answerRead(memory);
        ++answered;
        // When an answer draws no new frame, the chain is over and the last frame is still the
        // read just answered. The loop stops here so it does not answer that read twice, and the
        // count includes that last answer.
        if (port->written.size() == before) break;
    }
    return answered;
}

void ReadBackFixture::select(const QStringList& used, const QString& pri1, const QString& pri2,
                             bool highMemory) {
    // Always the non-Ethernet node at 2.00 with a cleared program. Each used block is added, then
    // the priorities, and an empty priority is skipped.
    chooseNode(false, QStringLiteral("2.00"));
    app.blocks.PrgClear();
    if (highMemory) form.mnMemH.choose();
    for (const QString& b : used) {
        form.lstBlockFree.setListIndex(form.lstBlockFree.find(b));
        form.cmdAdd.press();
    }
    const QString pri[] = {pri1, pri2};
    for (int i = 0; i < 2; ++i) {
        if (pri[i].isEmpty()) continue;
        form.lstBlockFree.setListIndex(form.lstBlockFree.find(pri[i]));
        (i == 0 ? form.cmdAddPri1 : form.cmdAddPri2).press();
    }
    form.cmdCompilar.press();
}
