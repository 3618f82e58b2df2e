#pragma once

#include "ExchangeFixture.h"
#include "compiler/Image.h"
#include "readback/NodeImage.h"

// The configurator's core on a scripted port, with a node memory that answers the reads of
// blocks 100 to 115.
class ReadBackFixture : public ExchangeFixture {
  protected:
    // Where a node keeps the blocks programming wrote: every byte of each block at its offset.
    static brisa::readback::NodeImage nodeMemoryOf(const QList<brisa::compiler::ImageBlock>& image);

    // True when the last frame written is a read of a node memory block, or of node block 0
    // (the node's model and version, which the read-back asks for first).
    bool readPending() const;
    // Answers the pending read from `memory`, or block 0 as `model` with `softVersion`.
    void answerRead(const brisa::readback::NodeImage& memory);
    int model = 1;  // what the node says it is: RS-232/485 (Modbus), software 2.00
    std::uint8_t softVersion[2] = {2, 0};
    // Answers reads until the configurator asks for nothing more; the number answered.
    int answerAllReads(const brisa::readback::NodeImage& memory);

    // Chooses a node, sets up a selection on the "Programa" page and compiles it.
    void select(const QStringList& used, const QString& pri1 = {}, const QString& pri2 = {},
                bool highMemory = false);
};
