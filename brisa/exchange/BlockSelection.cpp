#include "exchange/BlockSelection.h"

#include <algorithm>
#include <bitset>

#include "BlockLists.h"
#include "SettingsStore.h"
#include "compiler/ProgrammingSequence.h"
#include "compiler/ScanList.h"
#include "compiler/Text.h"
#include "exchange/NodeInfoLabels.h"
#include "exchange/ProgramGate.h"

namespace brisa::exchange {

using namespace form;

namespace {
constexpr int HighestOrdinaryBlock = 191;
constexpr int LastHighBlock = 255;
constexpr int BlocksAfterReset = 32;
// Speeds list positions of 4800 and 19200 baud, the ports' factory settings.
constexpr int Default232Speed = 3;
constexpr int Default485Speed = 5;
const QString CrLf = QStringLiteral("\r\n");

// Entries are compared by their numeric value, whatever their text form ("7", "007").
double value(const QString& entry) { return compiler::textValue(entry); }
bool isHigh(const QString& entry) { return value(entry) > HighestOrdinaryBlock; }

// Modbus addresses are shown five characters wide, with "x" for the digits they lack.
QString modbusText(qint64 address) {
    return (QStringLiteral("xxxxx") + QString::number(address)).right(5);
}
}  // namespace

QString BlockSelection::systemDecimalSeparator() {
    return SettingsStore::regionalSettings().decimalSymbol;
}

BlockSelection::BlockSelection(MainForm& form, Session& session, DecimalSeparator separator,
                               QObject* parent)
    : QObject(parent), form_(form), session_(session), separator_(std::move(separator)) {
    connect(&form.cmdAdd, &CommandButton::click, this, &BlockSelection::cmdAdd_Click);
    connect(&form.cmdQuita, &CommandButton::click, this, &BlockSelection::cmdQuita_Click);
    connect(&form.cmdAddPri1, &CommandButton::click, this, &BlockSelection::cmdAddPri1_Click);
    connect(&form.cmdAddPri2, &CommandButton::click, this, &BlockSelection::cmdAddPri2_Click);
    connect(&form.cmdRemovePri1, &CommandButton::click, this, &BlockSelection::cmdRemovePri1_Click);
    connect(&form.cmdRemovePri2, &CommandButton::click, this, &BlockSelection::cmdRemovePri2_Click);
    connect(&form.mnMemH, &MenuItem::click, this, &BlockSelection::mnMemH_Click);
    connect(&form.cmdRstProg, &CommandButton::click, this, &BlockSelection::cmdRstProg_Click);
    connect(&form.cmdAPrg, &CommandButton::click, this, &BlockSelection::cmdAPrg_Click);
    connect(&form.lstBlockFree, &ListControl::click, this, &BlockSelection::lstBlockFree_Click);
    connect(&form.lstUsed, &ListControl::click, this, &BlockSelection::lstUsed_Click);
    connect(&form.cmdCompilar, &CommandButton::click, this, &BlockSelection::cmdCompilar_Click);
    // Double click or Enter on a list does what its button does, through the button, so that
    // a button disabled during an exchange keeps the list still too.
    connect(&form.lstBlockFree, &ListControl::activated, this, [&form] { form.cmdAdd.press(); });
    connect(&form.lstUsed, &ListControl::activated, this, [&form] { form.cmdQuita.press(); });
}

QString BlockSelection::blockText(int block) {
    // Only a damaged file can bring a negative number; it is shown as it is.
    if (block < 0) return QString::number(block);
    return blockEntryText(block);
}

QString BlockSelection::blockDescription(int n) {
    // Wide enough for any number a damaged entry can hold.
    qint64 plcFirst, modbusFirst, modbusLast;
    if (n <= HighestOrdinaryBlock) {
        // One Modbus address per byte.
        plcFirst = 16 * qint64(n);
        modbusFirst = plcFirst + 1;
        modbusLast = modbusFirst + 15;
    } else {
        // High memory lies 4096 bytes further on, with one Modbus address per 16-bit word.
        plcFirst = 16 * qint64(n) + 4096;
        modbusFirst = plcFirst / 2 + 1;
        modbusLast = modbusFirst + 7;
    }
    const qint64 plcLast = plcFirst + 15;
    return QStringLiteral("Bloque %1").arg(n) + CrLf +
           QStringLiteral("Direcciones PLC: %1 a %2").arg(plcFirst).arg(plcLast) + CrLf +
           QStringLiteral("Direcciones de MODBUS: ") + modbusText(modbusFirst) +
           QStringLiteral(" a ") + modbusText(modbusLast);
}

void BlockSelection::lstBlockFree_Click() {
    if (form_.lstBlockFree.listIndex() < 0) return;
    form_.lbMsg.setCaption(blockDescription(compiler::textInt(form_.lstBlockFree.text())));
}

void BlockSelection::lstUsed_Click() {
    if (form_.lstUsed.listIndex() < 0) return;
    form_.lbMsg.setCaption(blockDescription(compiler::textInt(form_.lstUsed.text())) + CrLf +
                           QStringLiteral("Bloques usados = %1").arg(form_.lstUsed.count()));
}

void BlockSelection::cmdAdd_Click() {
    ListBox& freeList = form_.lstBlockFree;
    ListBox& used = form_.lstUsed;
    const QList<int> rows = freeList.selection();
    if (rows.isEmpty()) return;
    for (int r : rows) used.addItem(freeList.item(r));
    for (auto r = rows.crbegin(); r != rows.crend(); ++r) freeList.removeItem(*r);
    // The entry that took the first one's place; past the last entry the free list is left
    // without a selection.
    freeList.setListIndex(rows.first());
    form_.compiledImage.invalidate();
    // The blocks just moved stay selected, the last one current.
    QList<int> moved;
    for (int r = used.count() - int(rows.size()); r < used.count(); ++r) moved << r;
    used.setSelection(moved, used.count() - 1);
}

void BlockSelection::cmdQuita_Click() {
    ListBox& used = form_.lstUsed;
    const QList<int> rows = used.selection();
    if (rows.isEmpty()) return;
    for (int r : rows) ReturnBlockToFree(compiler::textInt(used.item(r)));
    for (auto r = rows.crbegin(); r != rows.crend(); ++r) used.removeItem(*r);
    used.setListIndex(qMin(rows.first(), used.count() - 1));
    showUsedCount();
    clearCompiled();
}

void BlockSelection::setPriority(int field) {
    ListBox& freeList = form_.lstBlockFree;
    TextBox& priority = form_.txtPri[field];
    int i = freeList.listIndex();
    // A priority block is cleared before another one takes its place.
    if (i < 0 || !priority.text().isEmpty()) return;
    priority.setText(freeList.text());
    freeList.removeItem(i);
    if (i >= freeList.count()) i = freeList.count() - 1;
    freeList.setListIndex(i);
    form_.compiledImage.invalidate();
}

void BlockSelection::clearPriority(int field) {
    TextBox& priority = form_.txtPri[field];
    if (priority.text().isEmpty()) return;
    ReturnBlockToFree(compiler::textInt(priority.text()));
    priority.setText(QString());
    showUsedCount();
    clearCompiled();
}

void BlockSelection::ReturnBlockToFree(int block) {
    ListBox& freeList = form_.lstBlockFree;
    for (const QString& entry : freeList.items())
        if (value(entry) == block) return;
    insertFree(blockText(block));
}

namespace {

// Where a block of value `v` goes into the free list whose entries have `values`: after every
// entry up to its value. The search starts at `from`, where every entry before is known to be
// up to `v`.
int freePosition(const QList<double>& values, double v, int from = 0) {
    int at = from;
    while (at < values.size() && values[at] <= v) ++at;
    return at;
}

}  // namespace

QList<double> BlockSelection::freeValues() const {
    QList<double> values;
    for (const QString& entry : form_.lstBlockFree.items()) values << value(entry);
    return values;
}

void BlockSelection::insertFree(const QString& text) {
    const double v = value(text);
    form_.lstBlockFree.insertItem(freePosition(freeValues(), v), text);
}

void BlockSelection::mnMemH_Click() {
    const bool on = !form_.mnMemH.checked();
    form_.mnMemH.setChecked(on);
    if (on)
        AddMemH();
    else
        RemoveMemH();
    session_.memH = on;
}

void BlockSelection::AddMemH() {
    // A high block already placed (a loaded list, "Descompilar") is not offered a second time.
    std::bitset<LastHighBlock + 1> placed;
    const auto place = [&placed](const QString& entry) {
        const int b = compiler::textInt(entry);
        if (b >= FirstHighBlock && b <= LastHighBlock) placed.set(std::size_t(b));
    };
    for (const ListBox* list : {&form_.lstBlockFree, &form_.lstUsed})
        for (const QString& entry : list->items()) place(entry);
    for (const TextBox& priority : form_.txtPri)
        if (!compiler::isBlank(priority.text())) place(priority.text());
    // The free list's values are read once: reading them for each of the 64 blocks made
    // taking high memory in (a load, "Descompilar") the slowest step of either. The blocks
    // come in ascending order, so each one goes after the one before it and the search for
    // its place starts there.
    QList<double> values = freeValues();
    int at = 0;
    for (int b = FirstHighBlock; b <= LastHighBlock; ++b) {
        if (placed[std::size_t(b)]) continue;
        at = freePosition(values, b, at);
        form_.lstBlockFree.insertItem(at, QString::number(b));
        values.insert(at, b);
        ++at;
    }
}

void BlockSelection::RemoveMemH() {
    for (ListBox* list : {&form_.lstBlockFree, &form_.lstUsed})
        for (int i = list->count() - 1; i >= 0; --i)
            if (isHigh(list->item(i))) list->removeItem(i);
    for (TextBox& priority : form_.txtPri)
        if (isHigh(priority.text())) priority.setText(QString());
}

void BlockSelection::cmdRstProg_Click() {
    // An unsaved program may be the only copy of the user's choice.
    const bool holdsBlocks =
        form_.lstUsed.count() > 0 ||
        std::any_of(form_.txtPri.begin(), form_.txtPri.end(),
                    [](const TextBox& t) { return !t.text().trimmed().isEmpty(); });
    if (holdsBlocks &&
        !(messages_ && messages_->question(QStringLiteral("Borrar programa"),
                                           QStringLiteral("El programa tiene bloques usados o de "
                                                          "prioridad. ¿Borrarlo e inicializar uno "
                                                          "nuevo?"))))
        return;
    PrgClear();
}

void BlockSelection::PrgClear() {
    form_.lstUsed.clear();
    form_.lstCompilado.clear();
    form_.lstBlockFree.clear();
    form_.lbCompilado.setCaption(QString());
    form_.lbProgramado.setCaption(QString());
    form_.lbMsg.setCaption(QString());
    form_.mnMemH.setChecked(false);
    session_.memH = false;
    lbInfNodoClear(form_);
    for (TextBox& priority : form_.txtPri) priority.setText(QString());
    // Refused, and left as they are, while the speed and id lists are not filled yet.
    form_.cbBaudios232.setListIndex(Default232Speed);
    form_.cbBaudios485.setListIndex(Default485Speed);
    for (int b = 0; b < BlocksAfterReset; ++b) form_.lstBlockFree.addItem(blockText(b));
    form_.cbId232.setListIndex(0);
    form_.cbId485.setListIndex(0);
    form_.lstBlockFree.setListIndex(0);
}

void BlockSelection::cmdAPrg_Click() {
    PrgClear();
    ListBox& used = form_.lstUsed;
    ListBox& freeList = form_.lstBlockFree;
    const QStringList asked = form_.lstInspec.items();
    // High blocks the node asked for need high memory: switched on where the node has it,
    // left out (and said) where it has not.
    const bool high = std::any_of(asked.begin(), asked.end(), [](const QString& e) {
        const auto n = blockNumber(e);
        return n && isHighBlock(*n);
    });
    if (high && form_.mnMemH.enabled()) {
        form_.mnMemH.setChecked(true);
        session_.memH = true;
        AddMemH();
    }
    const BlockListCheck check = checkBlockLists({{}, asked, {}, {}}, session_.memH);
    for (const QString& entry : check.lists.used) used.addItem(entry);
    if (!check.skipped.isEmpty())
        form_.lbStatus.setCaption(QStringLiteral("No se pasaron al programa: %1")
                                      .arg(check.skipped.join(QStringLiteral(", "))));
    for (const QString& entry : used.items()) {
        const double v = value(entry);
        for (int i = 0; i < freeList.count(); ++i) {
            if (value(freeList.item(i)) == v) {
                freeList.removeItem(i);
                break;
            }
        }
    }
    used.setListIndex(used.count() - 1);
}

void BlockSelection::cmdCompilar_Click() {
    form_.lstCompilado.clear();
    form_.lbProgramado.setCaption(QString());
    lbInfNodoClear(form_);
    ArmaRecorrido();
}

void BlockSelection::ArmaRecorrido() {
    const compiler::ScanInput in = scanInput(form_, session_, separator_());
    const compiler::ScanResult r = compiler::armaRecorrido(in);
    for (const QString& entry : r.scan) form_.lstCompilado.addItem(entry);
    form_.lbCompilado.setCaption(r.report);
    form_.PgBar1.setValue(0);
    // The node would keep only the first entries while believing it has them all.
    form_.compiledImage.compiled(r.programmable);
}

void BlockSelection::showUsedCount() {
    form_.lbMsg.setCaption(CrLf + QString::number(form_.lstUsed.count()) +
                           QStringLiteral(" Bloques"));
}

void BlockSelection::clearCompiled() {
    form_.lstCompilado.clear();
    form_.compiledImage.invalidate();
    form_.lbCompilado.setCaption(QString());
}

}  // namespace brisa::exchange
