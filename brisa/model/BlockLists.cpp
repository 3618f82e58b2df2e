/*
 * Parses, checks and normalises block lists. `walk` is the shared core: it visits priority 1,
 * priority 2, the used list and the free list in that order, classifies each entry, and marks each
 * accepted block in a bitset so that a later claim of the same block counts as a repeat.
 * `checkBlockLists` walks with strict three-digit parsing and rebuilds the lists from the accepted
 * entries, recording the rejected ones. `blockListFaults` walks with lenient parsing and turns
 * each fault into a report line.
 */
#include "BlockLists.h"

#include <bitset>

#include "NumberText.h"

namespace brisa {

namespace {

const QString FreeKey = QStringLiteral("BlockFree");
const QString UsedKey = QStringLiteral("BlockUsed");
const QString Pri1Key = QStringLiteral("BlockF1");
const QString Pri2Key = QStringLiteral("BlockF2");

enum class Fault { None, NotABlock, High, Twice };

// Walks the four places in their order of claim, telling `visit` what each entry is. With
// `threeDigits`, an entry is a block only as the lists write it.
template <typename Visit>
void walk(const BlockLists& in, bool highMemory, bool threeDigits, Visit visit) {
    std::bitset<LastBlock + 1> placed;
    const auto one = [&](const QString& key, const QString& entry, bool isFree) {
        const auto n = threeDigits ? listedBlock(entry) : blockNumber(entry);
        Fault f = Fault::None;
        // The tests run in order: not a block, then high memory, then repeat. A faulty entry is
        // never marked as placed, so it blocks no later claim.
        if (!n)
            f = Fault::NotABlock;
        else if (isHighBlock(*n) && !highMemory)
            f = Fault::High;
        else if (placed[std::size_t(*n)])
            f = Fault::Twice;
        else
            placed.set(std::size_t(*n));
        visit(key, entry, n, f, isFree);
    };
    // A blank priority field means no priority block and is not reported as a fault.
    if (!in.priority1.trimmed().isEmpty()) one(Pri1Key, in.priority1, false);
    if (!in.priority2.trimmed().isEmpty()) one(Pri2Key, in.priority2, false);
    for (const QString& e : in.used) one(UsedKey, e, false);
    for (const QString& e : in.freeList) one(FreeKey, e, true);
}

}  // namespace

std::optional<int> blockNumber(const QString& entry) {
    const auto n = parseInteger(entry);
    if (!n || *n < 0 || *n > LastBlock) return std::nullopt;
    return int(*n);
}

std::optional<int> listedBlock(const QString& entry) {
    // Exactly three characters, all digits, so "7" and " 007" fail; 256..999 pass the digit test
    // and are rejected below.
    if (entry.size() != 3) return std::nullopt;
    int n = 0;
    for (const QChar c : entry) {
        if (c < u'0' || c > u'9') return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    if (n > LastBlock) return std::nullopt;
    return n;
}

QString blockEntryText(int block) {
    // The lists are refilled with these texts on every reset, load and "Descompilar": the 256
    // blocks are written once and shared.
    static const QStringList blocks = [] {
        QStringList texts;
        for (int b = 0; b < 256; ++b)  // every block a node has
            texts << QStringLiteral("%1").arg(b, 3, 10, QLatin1Char('0'));
        return texts;
    }();
    // A block outside 0..255 is formatted on each call, for example 1000 gives "1000".
    if (block >= 0 && block < blocks.size()) return blocks[block];
    return QStringLiteral("%1").arg(block, 3, 10, QLatin1Char('0'));
}

BlockListCheck checkBlockLists(const BlockLists& in, bool highMemoryAllowed) {
    BlockListCheck r;
    std::bitset<LastBlock + 1> usedOrPriority;
    walk(in, highMemoryAllowed, true,
         [&](const QString& key, const QString& entry, std::optional<int> n, Fault f, bool isFree) {
             // With used ["010"] and free ["010"], the free entry is dropped without a line. Free
             // ["020", "020"] still reports "BlockFree 020", because `usedOrPriority` holds only
             // used and priority blocks.
             if (f == Fault::Twice && isFree && usedOrPriority[std::size_t(*n)]) return;
             if (f != Fault::None) {
                 // An empty entry is shown as "" so that its line is not blank.
                 r.skipped << key + u' ' +
                                  (entry.isEmpty() ? QStringLiteral("\"\"") : entry.trimmed());
                 return;
             }
             if (isHighBlock(*n)) r.highMemory = true;
             const QString text = blockEntryText(*n);
             if (key == Pri1Key)
                 r.lists.priority1 = text;
             else if (key == Pri2Key)
                 r.lists.priority2 = text;
             else if (key == UsedKey)
                 r.lists.used << text;
             else
                 r.lists.freeList << text;
             if (!isFree) usedOrPriority.set(std::size_t(*n));
         });
    return r;
}

QStringList blockListFaults(const BlockLists& lists, bool highMemory) {
    QStringList lines;
    // Lenient parsing recognises " 7" as block 7, so it is reported as badly written rather than
    // as invalid.
    walk(
        lists, highMemory, false,
        [&](const QString& key, const QString& entry, std::optional<int> n, Fault f, bool) {
            switch (f) {
                case Fault::None:
                    // Only three digits go out as the files and the node's lists have them.
                    if (entry != blockEntryText(*n))
                        lines << QStringLiteral("Bloque mal escrito en %1: \"%2\"").arg(key, entry);
                    break;
                case Fault::NotABlock:
                    lines << QStringLiteral("Bloque no válido en %1: \"%2\" (de 000 a 255)")
                                 .arg(key, entry);
                    break;
                case Fault::High:
                    lines << QStringLiteral(
                                 "Bloque de memoria alta sin memoria alta activada en %1: %2")
                                 .arg(key, entry);
                    break;
                case Fault::Twice:
                    lines << QStringLiteral("Bloque repetido en %1: %2").arg(key, entry);
                    break;
            }
        });
    return lines;
}

}  // namespace brisa
