#include "Descompilar.h"

#include <bitset>

#include "BlockLists.h"
#include "compiler/Text.h"

namespace brisa::readback {

namespace {

constexpr int IdEntries = 255;  // positions 0..254 of the id lists

// A list with the value of each of its entries beside it: the free list is searched once per
// scan entry, up to 217 times, and reading every entry's value each time made the search
// most of the work.
class ValuedList {
  public:
    explicit ValuedList(form::ListControl& list) : list_(list) {
        for (const QString& entry : list.items()) values_ << compiler::textValue(entry);
    }
    // Removes the first entry whose value is `block`; false when there is none.
    bool removeFirst(int block) {
        const qsizetype i = values_.indexOf(block);
        if (i < 0) return false;
        list_.removeItem(int(i));
        values_.removeAt(i);
        return true;
    }

  private:
    form::ListControl& list_;
    QList<double> values_;
};

// Selects the first of the first `limit` entries whose value is `value`; otherwise the list
// keeps its selection.
void selectValue(form::ListControl& list, int value, int limit) {
    const QStringList items = list.items();
    for (int i = 0; i < items.size() && i < limit; ++i) {
        if (compiler::textValue(items[i]) == value) {
            list.setListIndex(i);
            return;
        }
    }
}

void applyPriority(std::int16_t priority, form::TextBox& field, ValuedList& freeList,
                   form::ListControl& used) {
    if (priority < 0 || priority > 255) return;  // none: the field stays empty
    const bool placed = !freeList.removeFirst(priority);
    // Not free: high without high memory, or already the other priority block.
    if (placed && used.find(blockEntryText(priority)) < 0) return;
    // "Compilar" repeats the priority blocks after every second used block.
    for (int i = used.count() - 1; i >= 0; --i)
        if (compiler::textValue(used.item(i)) == priority) used.removeItem(i);
    field.setText(blockEntryText(priority));
}

}  // namespace

void descompilar(const ConfNodo& conf, form::MainForm& f, Session& session,
                 exchange::BlockSelection& blocks, const std::function<void()>& startUpControls) {
    if (startUpControls) startUpControls();
    blocks.PrgClear();
    // Where the chosen node has no high memory, its blocks cannot be taken into the program.
    const bool highMemory = f.mnMemH.enabled();
    f.mnMemH.setChecked(highMemory);
    session.memH = highMemory;
    if (highMemory) blocks.AddMemH();

    ValuedList freeList(f.lstBlockFree);
    // The used list starts empty (PrgClear): the blocks taken so far, by number.
    std::bitset<256> taken;
    for (int i = 0; i < conf.storedEntries(); ++i) {
        const int block = conf.scanEntries[i];
        // A block the node lists twice, or high without high memory, would break the program.
        if (!highMemory && isHighBlock(block)) continue;
        if (taken[std::size_t(block)]) continue;
        taken.set(std::size_t(block));
        f.lstUsed.addItem(blockEntryText(block));
        freeList.removeFirst(block);
    }
    applyPriority(conf.priority1, f.txtPri[0], freeList, f.lstUsed);
    applyPriority(conf.priority2, f.txtPri[1], freeList, f.lstUsed);

    selectValue(f.cbId232, conf.id232, IdEntries);
    selectValue(f.cbId485, conf.id485, IdEntries);
    selectValue(f.cbBaudios485, conf.baud485, f.cbBaudios485.count());
    selectValue(f.cbBaudios232, conf.baud232, f.cbBaudios232.count());

    for (int i = 0; i < 4; ++i) {
        f.txtIP[i].setText(QString::number(conf.ip[i]));
        f.txtMsk[i].setText(QString::number(conf.mask[i]));
    }
    f.txtPort.setText(QString::number(conf.tcpPort));
    if (f.lstBlockFree.count() > 0) f.lstBlockFree.setListIndex(0);
}

}  // namespace brisa::readback
