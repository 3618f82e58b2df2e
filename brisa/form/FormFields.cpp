#include "FormFields.h"

#include <algorithm>

#include "BlockLists.h"
#include "NumberText.h"
#include "RecordFile.h"

namespace brisa::form {

namespace {

// Only the kinds of field that a control of the kind shows: a list position is no entry field.
template <typename C>
C* shown(const MainForm& form, const ConfigField& field, bool wanted) {
    if (!wanted || field.control.isEmpty()) return nullptr;
    return qobject_cast<C*>(form.control(field.control));
}

bool isEntry(const ConfigField& f) {
    return f.kind == ConfigField::Kind::Entry || f.kind == ConfigField::Kind::Text;
}

void showTrigger(MainForm& f, int n, const TriggerSet& t) {
    f.opVarTipoBit[n].setValue(t.mBit);
    f.opVarTipoByte[n].setValue(t.mByte);
    f.opVarTipoWord[n].setValue(t.mWord);
    f.opValMenor[n].setValue(t.menor);
    f.opValIgual[n].setValue(t.igual);
    f.opValMayor[n].setValue(t.mayor);
}

// The trigger's options; its numbers are entry fields.
void collectTrigger(const MainForm& f, int n, TriggerSet& t) {
    t.mBit = f.opVarTipoBit[n].value();
    t.mByte = f.opVarTipoByte[n].value();
    t.mWord = f.opVarTipoWord[n].value();
    t.menor = f.opValMenor[n].value();
    t.igual = f.opValIgual[n].value();
    t.mayor = f.opValMayor[n].value();
}

}  // namespace

TextBox* entryOf(MainForm& form, const ConfigField& field) {
    return shown<TextBox>(form, field, isEntry(field));
}

const TextBox* entryOf(const MainForm& form, const ConfigField& field) {
    return shown<TextBox>(form, field, isEntry(field));
}

ListControl* listOf(MainForm& form, const ConfigField& field) {
    return shown<ListControl>(form, field, field.kind == ConfigField::Kind::Position);
}

const ListControl* listOf(const MainForm& form, const ConfigField& field) {
    return shown<ListControl>(form, field, field.kind == ConfigField::Kind::Position);
}

QStringList fillForm(MainForm& f, Session& session, const NodeConfig& before,
                     const QStringList& keep, bool nodeTypeFromFile) {
    // Works on a copy: the handlers that the fill runs may write into the record.
    const NodeConfig c = session.config;
    NodeConfig& record = session.config;
    QStringList skipped;
    // A position outside the list skips the field. -1 would mean "no selection", which no
    // stored value stands for, so negative positions are skipped too. A skipped list keeps
    // what it showed and the record takes that back, so that saving does not store the
    // refused position (with nothing shown, the value the record had before the load).
    // The position kept is chosen again, so that its handler runs as it would for a loaded
    // position and the window stays adapted to what it shows (the software version decides,
    // for one, the PLC port of an Ethernet node).
    // The list and its offset are the field's, from the table; the order is the fill's.
    const auto select = [&](const char* key) {
        const ConfigField& field = *configField(QLatin1String(key));
        ListControl& list = *listOf(f, field);
        const auto valueIn = [&field](const NodeConfig& r) { return field.text(r).toInt(); };
        const int position = valueIn(c) - field.listOffset;
        if (position >= 0 && list.setListIndex(position)) return;
        skipped << field.key;
        field.setNumber(
            record, list.listIndex() >= 0 ? list.listIndex() + field.listOffset : valueIn(before));
        if (list.listIndex() >= 0) list.setListIndex(list.listIndex());
    };

    // The node first: what it can take (high memory, for one) decides what the rest may hold.
    if (nodeTypeFromFile) (c.nodeType == 4 ? f.opNodoEth : f.opNodo232x485).setValue(true);
    if (c.softVer >= 0 && c.softVer < f.cbSoftVer.count()) f.cbSoftVer.setListIndex(c.softVer);

    // Entry fields show the record; numbers the reading skipped leave their field as it is.
    for (const ConfigField& field : configFields())
        if (TextBox* entry = entryOf(f, field); entry && !keep.contains(field.key))
            entry->setText(field.text(c));
    select("Port");
    select("MinPop");
    f.chkAutenticacion.setValue(c.autenticar);
    for (int n = 0; n < MailAccounts; ++n) {
        f.chkAttachVar[n].setValue(c.mail[n].attch);
        showTrigger(f, n, c.trigger[n]);
    }
    showTrigger(f, PopTrigger, c.trigger[PopTrigger]);
    if (c.mailRta >= 0 && c.mailRta < MailAccounts) {
        f.opMailRta[c.mailRta].setValue(true);
    } else {
        skipped << QStringLiteral("MailRta");
        const int shown = f.mailRtaGroup.selected();
        record.mailRta = shown >= 0 ? qint16(shown) : before.mailRta;
    }

    // The block program keeps its invariant whatever the file holds: what would break it is
    // skipped and named. High memory follows the lists, where the node can have it.
    const BlockListCheck blocks = checkBlockLists(
        {splitList(c.blockFree), splitList(c.blockUsed), c.blockF1, c.blockF2}, f.mnMemH.enabled());
    skipped << blocks.skipped;
    // The free list is always in ascending numeric order, whatever order the file has.
    QStringList freeBlocks = blocks.lists.freeList;
    std::sort(freeBlocks.begin(), freeBlocks.end());
    f.lstBlockFree.clear();
    for (const QString& block : freeBlocks) f.lstBlockFree.addItem(block);
    f.lstUsed.clear();
    for (const QString& block : blocks.lists.used) f.lstUsed.addItem(block);
    f.txtPri[0].setText(blocks.lists.priority1);
    f.txtPri[1].setText(blocks.lists.priority2);
    f.mnMemH.setChecked(blocks.highMemory);
    session.memH = blocks.highMemory;
    // The record holds what the window shows, as for every other skipped value.
    record.blockFree = joinList(freeBlocks);
    record.blockUsed = joinList(blocks.lists.used);
    record.blockF1 = blocks.lists.priority1;
    record.blockF2 = blocks.lists.priority2;
    select("Baud232");
    select("Baud485");
    f.opPortPLC[1].setValue(true);
    if (c.port232 != 0) f.opPortPLC[0].setValue(true);
    select("Id232");
    select("Id485");
    select("SoftVer");
    // The node decides the PLC port where it has only one (an Ethernet node takes port B): the
    // record holds what the window shows, as "Salvar" and the image have it.
    record.port232 = f.opPortPLC[0].value() ? -1 : 0;
    return skipped;
}

void collectForm(const MainForm& f, NodeConfig& c) {
    // Every entry field and every list the table names. A list with nothing selected (a host
    // that never chose, a skipped value) leaves the record's value as it is: -1 is no position
    // that a file may hold.
    for (const ConfigField& field : configFields()) {
        if (const TextBox* entry = entryOf(f, field)) {
            const QString shown = entry->text();
            if (field.kind == ConfigField::Kind::Text)
                field.setText(c, shown);
            else
                field.setNumber(c, leadingNumber(shown));
        } else if (const ListControl* list = listOf(f, field); list && list->listIndex() >= 0) {
            field.setNumber(c, list->listIndex() + field.listOffset);
        }
    }
    c.autenticar = qint16(f.chkAutenticacion.value());
    for (int n = 0; n < MailAccounts; ++n) {
        c.mail[n].attch = qint16(f.chkAttachVar[n].value());
        collectTrigger(f, n, c.trigger[n]);
        // With no account chosen the previous choice stays.
        if (f.opMailRta[n].value()) c.mailRta = qint16(n);
    }
    collectTrigger(f, PopTrigger, c.trigger[PopTrigger]);
    c.blockFree = joinList(f.lstBlockFree.items());
    c.blockUsed = joinList(f.lstUsed.items());
    c.blockF1 = f.txtPri[0].text();
    c.blockF2 = f.txtPri[1].text();
    c.port232 = f.opPortPLC[0].value() ? -1 : 0;
    if (f.opNodoEth.value() || f.opNodo232x485.value()) c.nodeType = f.opNodoEth.value() ? 4 : 1;
}

}  // namespace brisa::form
