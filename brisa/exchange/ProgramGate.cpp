/*
 * Gathers what compiling and sending need from the window and the session, and runs the last check
 * before a program goes to the node. scanInput packs the priority fields, the used list, the high
 * memory flag and the node's scan capacity. On a non-serial node it also names the network fields
 * left blank, and on a mailbox-reading node it adds a fault line for a bad password. programFaults
 * reuses scanInput, so those names and faults become report lines at its end, after the field,
 * memory, block list and compiled list checks.
 */
#include "ProgramGate.h"

#include <algorithm>

#include "BlockLists.h"
#include "ConfigFields.h"
#include "compiler/ProgrammingSequence.h"
#include "compiler/Text.h"
#include "form/FormFields.h"

namespace brisa::exchange {

compiler::ScanInput scanInput(const form::MainForm& form, const Session& session,
                              const QString& decimalSeparator) {
    compiler::ScanInput in;
    in.priority1 = form.txtPri[0].text();
    in.priority2 = form.txtPri[1].text();
    in.used = form.lstUsed.items();
    in.highMemory = session.memH;
    in.decimalSeparator = decimalSeparator;
    // The capacity depends on both hardware and software version; programFaults compares the
    // compiled list's size against this number.
    in.maxEntries = compiler::scanCapacity(session.hardVer, session.softVer);
    if (!compiler::isSerialNode(session.hardVer)) {
        // The gateway may stay empty (000): a node without a router still works on its network.
        const auto anyBlank = [](const auto& fields) {
            return std::any_of(fields.begin(), fields.end(),
                               [](const form::TextBox& f) { return compiler::isBlank(f.text()); });
        };
        if (anyBlank(form.txtIP)) in.missingFields << QStringLiteral("Dirección IP");
        if (anyBlank(form.txtMsk)) in.missingFields << QStringLiteral("Máscara de red");
        if (compiler::isBlank(form.txtPort.text()))
            in.missingFields << QStringLiteral("Puerto Tcp/Ip");
    }
    // A node that reads its mailbox recognises the mails meant for it by this password; with
    // another length it would ignore them all.
    if (compiler::hasMailData(session.hardVer) && form.cbMinutosPop.listIndex() > 0 &&
        !compiler::validNodePassword(form.txtNodoPASS.text()))
        in.faults << compiler::nodePasswordLine();
    return in;
}

QStringList programFaults(form::MainForm& form, const Session& session) {
    QStringList lines;
    // A hardware version of zero or below means no node type was chosen; checking goes on so every
    // other fault is listed too.
    if (session.hardVer <= 0.0f) lines << QStringLiteral("Falta elegir el tipo de nodo");
    // The header and the network block go to every node; the e-mail blocks only to those
    // that take them.
    const bool mail = compiler::hasMailData(session.hardVer);
    for (const ConfigField& field : configFields()) {
        // Fields of Part::None never reach the node, and mail fields count only when the node
        // takes e-mail data.
        if (field.part == ConfigField::Part::None ||
            (field.part == ConfigField::Part::Mail && !mail))
            continue;
        if (const form::TextBox* entry = form::entryOf(form, field)) {
            const form::TextBox& box = *entry;
            // A secret field's text is never put in the report, only its label, key and limits.
            if (!field.accepts(box.text()))
                lines << (field.secret
                              ? QStringLiteral("Valor no válido en %1 (%2) (%3)")
                                    .arg(field.label, field.key, box.limitText())
                              : QStringLiteral("Valor no válido en %1 (%2): \"%3\" (%4)")
                                    .arg(field.label, field.key, box.text(), box.limitText()));
        } else if (const form::ListControl* shown = form::listOf(form, field)) {
            const form::ListControl& list = *shown;
            // A valid index runs from 0 to max minus listOffset: with max 7 and offset 1, indexes
            // 0 to 6 pass, and -1 (nothing chosen) fails.
            if (list.listIndex() < 0 || list.listIndex() > field.max - field.listOffset)
                lines << QStringLiteral("Falta elegir %1 (%2)").arg(field.label, field.key);
        }
    }

    const bool highMemory = form.mnMemH.checked();
    // The menu item is disabled for a node without high memory, so a checked but disabled item is
    // a fault.
    if (highMemory && !form.mnMemH.enabled())
        lines << QStringLiteral(
            "Este nodo no tiene memoria alta: desactive \"Activar memoria alta\"");
    // High memory here comes from the menu check, not from session.memH, so the block lists are
    // judged by what the window shows.
    lines << blockListFaults({form.lstBlockFree.items(), form.lstUsed.items(),
                              form.txtPri[0].text(), form.txtPri[1].text()},
                             highMemory);

    // Only maxEntries, missingFields and faults of this input are read below.
    const compiler::ScanInput in = scanInput(form, session, QStringLiteral("."));
    const QStringList compiled = form.lstCompilado.items();
    if (compiled.size() > in.maxEntries) lines << compiler::capacityExceededLine(in.maxEntries);
    for (const QString& entry : compiled) {
        const auto n = blockNumber(entry);
        // An entry fails when no block number can be read from it, or when it names a high block
        // while high memory is off.
        if (!n || (isHighBlock(*n) && !highMemory))
            lines << QStringLiteral("Bloque no válido en la lista compilada: \"%1\"").arg(entry);
    }
    for (const QString& missing : in.missingFields)
        lines << QStringLiteral("Falta el valor de ") + missing;
    lines << in.faults;
    return lines;
}

}  // namespace brisa::exchange
