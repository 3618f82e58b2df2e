#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace brisa {

// The block program as the lists and fields hold it: free list, used list, the two priority
// fields (empty: none).
//
// Its invariant: every entry is a block 0..255 written with three digits, a high-memory block
// (192..255) only while high memory is on, and each block in at most one of the four places.
struct BlockLists {
    QStringList freeList;
    QStringList used;
    QString priority1;
    QString priority2;
    bool operator==(const BlockLists&) const = default;
};

constexpr int FirstHighBlock = 192;
constexpr int LastBlock = 255;

// The block an entry names: a whole number 0..255, spaces around it allowed; nullopt otherwise.
std::optional<int> blockNumber(const QString& entry);
// The block an entry names when it is written as the lists and the files write it: exactly
// three digits, 000..255. "7", "07", " 007" and "0007" name no block: a file that holds them
// was not written by the program, and what they were meant to be is not guessed.
std::optional<int> listedBlock(const QString& entry);
// A block number as the lists write it: three digits ("007").
QString blockEntryText(int block);
inline bool isHighBlock(int block) { return block >= FirstHighBlock; }

// What is left of `in` once every entry that would break the invariant is taken out.
struct BlockListCheck {
    BlockLists lists;         // entries normalised to three digits
    bool highMemory = false;  // some high-memory block was kept
    // One per entry taken out: the key of its list and the entry ("BlockUsed 999").
    QStringList skipped;
};

// Keeps what it can of `in`: priority 1, priority 2, the used list and then the free list
// claim their blocks in that order; a later claim of a block already placed, an entry that is
// no block written with three digits (listedBlock), and a high-memory block where
// `highMemoryAllowed` is false are skipped. A free entry that repeats a used or priority block
// is dropped without a word: the files have always listed a block as free and used at once
// and meant used.
BlockListCheck checkBlockLists(const BlockLists& in, bool highMemoryAllowed);

// What breaks the invariant in lists that should already keep it, one line per entry, in the
// compile report's style; empty when nothing does.
QStringList blockListFaults(const BlockLists& lists, bool highMemory);

}  // namespace brisa
