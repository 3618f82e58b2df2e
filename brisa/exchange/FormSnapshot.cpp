/*
 * Copies the window's configuration fields into a compiler::ImageSnapshot. Text fields become
 * numbers through textInt, and each row of option buttons becomes an enum value, taken from the
 * first button in the row that is set. imageControls lists the controls the image depends on, so a
 * caller can watch them for changes.
 */
#include "FormSnapshot.h"

#include "compiler/Text.h"

namespace brisa::exchange {

using compiler::textInt;

namespace {

// The Bit, Byte and Word buttons of trigger row i are checked in that order, so the first one set
// wins; None when no button of the row is set.
compiler::VarType varType(const form::MainForm& f, int i) {
    if (f.opVarTipoBit[i].value()) return compiler::VarType::Bit;
    if (f.opVarTipoByte[i].value()) return compiler::VarType::Byte;
    if (f.opVarTipoWord[i].value()) return compiler::VarType::Word;
    return compiler::VarType::None;
}

// Only Igual and Mayor are read: any other state, including a row with no button set, counts as
// Menor, so opValMenor itself is never consulted.
compiler::Comparison comparison(const form::MainForm& f, int i) {
    if (f.opValIgual[i].value()) return compiler::Comparison::Igual;
    if (f.opValMayor[i].value()) return compiler::Comparison::Mayor;
    return compiler::Comparison::Menor;
}

// The four octet boxes become four ints in field order, each through textInt.
std::array<int, 4> octets(const std::array<form::TextBox, 4>& fields) {
    return {textInt(fields[0].text()), textInt(fields[1].text()), textInt(fields[2].text()),
            textInt(fields[3].text())};
}

}  // namespace

compiler::ImageSnapshot imageSnapshot(const form::MainForm& f) {
    compiler::ImageSnapshot s;
    s.priority1 = f.txtPri[0].text();
    s.priority2 = f.txtPri[1].text();
    s.id485 = textInt(f.cbId485.text());
    s.id232 = textInt(f.cbId232.text());
    s.baud232 = textInt(f.cbBaudios232.text());
    s.baud485 = textInt(f.cbBaudios485.text());
    // Port A only when its button is set; any other state, including neither button set, gives B.
    s.plcPort = f.opPortPLC[0].value() ? compiler::PlcPort::A : compiler::PlcPort::B;
    s.scanList = f.lstCompilado.items();

    s.ip = octets(f.txtIP);
    s.mask = octets(f.txtMsk);
    s.gateway = octets(f.txtGW);
    s.tcpPort = textInt(f.txtPort.text());
    // The menu's check mark is the high-memory flag.
    s.highMemory = f.mnMemH.checked();

    // One trigger set more than there are accounts; index i also picks the type and comparison
    // buttons of the same row.
    for (int i = 0; i < compiler::MailAccounts + 1; ++i) {
        compiler::TriggerSet& t = s.triggers[i];
        t.variable = textInt(f.txtTriggerMail[i].text());
        t.value = textInt(f.txtValTriggerMail[i].text());
        t.type = varType(f, i);
        t.comparison = comparison(f, i);
    }
    for (int i = 0; i < compiler::MailAccounts; ++i) {
        compiler::MailAccount& a = s.accounts[i];
        a.destination = f.txtDestinatario[i].text();
        a.subject = f.txtAsunto[i].text();
        a.message = f.txtMensaje[i].text();
        a.attach = f.chkAttachVar[i].value() != 0;
        a.attachVariable = textInt(f.txtVarAttach[i].text());
    }
    s.smtp = f.txtSMTP.text();
    s.pop = f.txtPop.text();
    s.sender = f.txtRemitente.text();
    s.authUser = f.txtAutUser.text();
    s.authPassword = f.txtAutPass.text();
    s.nodePassword = f.txtNodoPASS.text();
    // A negative selection means no reply button is chosen, so mailRta keeps the snapshot's own
    // default.
    const int reply = f.mailRtaGroup.selected();
    if (reply >= 0) s.mailRta = reply;
    s.authentication = f.chkAutenticacion.value() != 0;
    s.popMinutesIndex = qMax(0, f.cbMinutosPop.listIndex());  // "Nunca" when none is chosen
    return s;
}

// Besides the fields imageSnapshot reads, this lists controls it never reads: lstUsed, both node
// type options, cbSoftVer, opValMenor and opMailRta. The fixed list comes first, then the
// per-octet, per-trigger and per-account controls.
QList<form::Control*> imageControls(form::MainForm& f) {
    QList<form::Control*> controls{
        &f.txtPri[0],    &f.txtPri[1],        &f.cbId485,      &f.cbId232,       &f.cbBaudios232,
        &f.cbBaudios485, &f.lstCompilado,     &f.lstUsed,      &f.txtPort,       &f.mnMemH,
        &f.txtSMTP,      &f.txtPop,           &f.txtRemitente, &f.txtAutUser,    &f.txtAutPass,
        &f.txtNodoPASS,  &f.chkAutenticacion, &f.cbMinutosPop, &f.opNodo232x485, &f.opNodoEth,
        &f.cbSoftVer};
    for (form::OptionButton& o : f.opPortPLC) controls << &o;
    for (int i = 0; i < 4; ++i) controls << &f.txtIP[i] << &f.txtMsk[i] << &f.txtGW[i];
    for (int i = 0; i < compiler::MailAccounts + 1; ++i)
        controls << &f.txtTriggerMail[i] << &f.txtValTriggerMail[i] << &f.opVarTipoBit[i]
                 << &f.opVarTipoByte[i] << &f.opVarTipoWord[i] << &f.opValMenor[i]
                 << &f.opValIgual[i] << &f.opValMayor[i];
    for (int i = 0; i < compiler::MailAccounts; ++i)
        controls << &f.txtDestinatario[i] << &f.txtAsunto[i] << &f.txtMensaje[i]
                 << &f.chkAttachVar[i] << &f.txtVarAttach[i] << &f.opMailRta[i];
    return controls;
}

}  // namespace brisa::exchange
