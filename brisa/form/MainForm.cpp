/*
 * Builds the main window's headless model. The constructor gives every control its window name and
 * registers it in byName_, then sets captions, tooltips, status tips and starting texts. It binds
 * option buttons into their exclusive groups and finally applies the field table's limits to each
 * entry field the table names. Naming has to come first, because entryOf finds a field's control
 * by that name. Tooltips must be set before the limits loop, which writes into them.
 * nodeInfoLabels and nodeInfoFields hand out pointers to the node-information labels, bare or with
 * their captions.
 */
#include "MainForm.h"

#include "ConfigFields.h"
#include "FormFields.h"

namespace brisa::form {

namespace {

// Names element i of an array "base(i)", so txtIP yields "txtIP(0)" to "txtIP(3)", and stores it
// in byName_ under that name. QHash::insert replaces an earlier entry with the same name, so each
// name has to be given once.
template <typename C, std::size_t N>
void name(QHash<QString, Control*>& byName, std::array<C, N>& controls, const char* base) {
    for (std::size_t i = 0; i < N; ++i) {
        controls[i].setObjectName(QStringLiteral("%1(%2)").arg(QLatin1String(base)).arg(i));
        byName.insert(controls[i].objectName(), &controls[i]);
    }
}

// The limits of the record's fields come from their description (ConfigFields): here only
// what the user reads about them, and what a new window shows.
void limit(TextBox& t, const QString& tip) { t.setToolTip(tip); }

// Sets only the help tooltip and the text a new window shows. Range and length come from the field
// table in the constructor's limits loop, which also adds them to this tooltip.
void limitNumber(TextBox& t, const QString& initial, const QString& tip) {
    t.setToolTip(tip);
    t.setText(initial);
}

}  // namespace

// Arrays are named first, then the single controls. Nothing later in the constructor may look a
// control up by name before both loops have run.
MainForm::MainForm(QObject* parent) : QObject(parent) {
    name(byName_, txtIP, "txtIP");
    name(byName_, txtMsk, "txtMsk");
    name(byName_, txtGW, "txtGW");
    name(byName_, txtAsunto, "txtAsunto");
    name(byName_, txtDestinatario, "txtDestinatario");
    name(byName_, txtMensaje, "txtMensaje");
    name(byName_, txtVarAttach, "txtVarAttach");
    name(byName_, txtTriggerMail, "txtTriggerMail");
    name(byName_, txtValTriggerMail, "txtValTriggerMail");
    name(byName_, chkAttachVar, "chkAttachVar");
    name(byName_, opVarTipoBit, "opVarTipoBit");
    name(byName_, opVarTipoByte, "opVarTipoByte");
    name(byName_, opVarTipoWord, "opVarTipoWord");
    name(byName_, opValMenor, "opValMenor");
    name(byName_, opValIgual, "opValIgual");
    name(byName_, opValMayor, "opValMayor");
    name(byName_, opMailRta, "opMailRta");
    name(byName_, opPortPLC, "opPortPLC");
    name(byName_, txtPri, "txtPri");
    // Single controls keep their bare name and go into byName_ just as the array elements do, so
    // byName_ holds both kinds.
    for (auto [c, n] : std::initializer_list<std::pair<Control*, const char*>>{
             {&txtPort, "txtPort"},
             {&frPopPLC, "frPopPLC"},
             {&txtSMTP, "txtSMTP"},
             {&txtPop, "txtPop"},
             {&txtRemitente, "txtRemitente"},
             {&chkAutenticacion, "chkAutenticacion"},
             {&pnlAutent, "pnlAutent"},
             {&txtAutUser, "txtAutUser"},
             {&txtAutPass, "txtAutPass"},
             {&cbMinutosPop, "cbMinutosPop"},
             {&txtNodoPASS, "txtNodoPASS"},
             {&cbSoftVer, "cbSoftVer"},
             {&cbBaudios232, "cbBaudios232"},
             {&cbBaudios485, "cbBaudios485"},
             {&cbId232, "cbId232"},
             {&cbId485, "cbId485"},
             {&lstBlockFree, "lstBlockFree"},
             {&lstUsed, "lstUsed"},
             {&cmdProgramar, "cmdProgramar"},
             {&cbPSerie, "cbPSerie"},
             {&cmdVerificar, "cmdVerificar"},
             {&cbBaudios, "cbBaudios"},
             {&lbPortPC, "lbPortPC"},
             {&lbVersion, "lbVersion"},
             {&Tab1, "Tab1"},
             {&tabEth, "tabEth"},
             {&TabMail, "TabMail"},
             {&mnCargarArchivo, "mnCargarArchivo"},
             {&mnAcercaDe, "mnAcercaDe"},
             {&mnAyuda, "mnAyuda"},
             {&mnMemH, "mnMemH"},
             {&nmRecupProg, "nmRecupProg"},
             {&cmdEnd, "cmdEnd"},
             {&cmdLoadPrg, "cmdLoadPrg"},
             {&cmdSavePrg, "cmdSavePrg"},
             {&lbComNodo, "lbComNodo"},
             {&lbTipoND, "lbTipoND"},
             {&lbVerTipo, "lbVerTipo"},
             {&pointer, "pointer"},
             {&opNodo232x485, "opNodo232x485"},
             {&opNodoEth, "opNodoEth"},
             {&cmdWizard, "cmdWizard"},
             {&lbAboutVer, "lbAboutVer"},
             {&fr485, "fr485"},
             {&frEth, "frEth"},
             {&frMail, "frMail"},
             {&cmdAdd, "cmdAdd"},
             {&cmdQuita, "cmdQuita"},
             {&cmdAddPri1, "cmdAddPri1"},
             {&cmdAddPri2, "cmdAddPri2"},
             {&cmdRemovePri1, "cmdRemovePri1"},
             {&cmdRemovePri2, "cmdRemovePri2"},
             {&cmdRstProg, "cmdRstProg"},
             {&cmdAPrg, "cmdAPrg"},
             {&cmdCompilar, "cmdCompilar"},
             {&lbMsg, "lbMsg"},
             {&lstCompilado, "lstCompilado"},
             {&lbCompilado, "lbCompilado"},
             {&lbProgramado, "lbProgramado"},
             {&PgBar1, "PgBar1"},
             {&cmdQuery, "cmdQuery"},
             {&cmdNodoInsp, "cmdNodoInsp"},
             {&cmdNodoNorm, "cmdNodoNorm"},
             {&cmdBorrarInspec, "cmdBorrarInspec"},
             {&chkInspec, "chkInspec"},
             {&lstInspec, "lstInspec"},
             {&lbNumBlqInsp, "lbNumBlqInsp"},
             {&lbModelo, "lbModelo"},
             {&lbSoftwarever, "lbSoftwarever"},
             {&lbBlPri1, "lbBlPri1"},
             {&lbBlPri2, "lbBlPri2"},
             {&lbBloquesEnNodo, "lbBloquesEnNodo"},
             {&lbBaud232, "lbBaud232"},
             {&lbBaud485, "lbBaud485"},
             {&lbId232, "lbId232"},
             {&lbId485, "lbId485"},
             {&lbPortPLC, "lbPortPLC"},
             {&lbIP, "lbIP"},
             {&lbMsk, "lbMsk"},
             {&lbIpPort, "lbIpPort"},
             {&lbDevice, "lbDevice"},
             {&cbDevices, "cbDevices"},
             {&txtDevice, "txtDevice"},
             {&cmdDevices, "cmdDevices"},
             {&lbStatus, "lbStatus"},
         }) {
        c->setObjectName(QLatin1String(n));
        byName_.insert(c->objectName(), c);
    }

    using namespace limits;
    // Each address row's help covers the whole row, whose octets would hide a tooltip of the
    // row's own: every octet carries it, in its tooltip under the octet's own and as its
    // status tip.
    const QString ipHelp = QStringLiteral("Dirección única en la red");
    const QString mskHelp = QStringLiteral("Corresponde a la red donde funcionará");
    const QString gwHelp = QStringLiteral(
        "IP Puerta de acceso o router para acceder a otras redes "
        "(necesario para enviar y recibir e-mail).");
    // Joins a field's own name and its row's help on two lines: "Dirección IP" with the IP help
    // gives "Dirección IP\nDirección única en la red". The limits loop later inserts its text at
    // that line break, keeping it beside the name.
    const auto rowTip = [](const QString& own, const QString& row) { return own + u'\n' + row; };
    for (int i = 0; i < 4; ++i) {
        limitNumber(txtIP[i], QStringLiteral("000"),
                    rowTip(QStringLiteral("Dirección IP"), ipHelp));
        limitNumber(txtMsk[i], i < 3 ? QStringLiteral("255") : QStringLiteral("000"),
                    rowTip(QStringLiteral("Máscara de red"), mskHelp));
        limitNumber(txtGW[i], QStringLiteral("000"),
                    rowTip(QStringLiteral("Dirección IP"), gwHelp));
        // The status tip is the row's help alone, without the octet's name that the tooltip begins
        // with.
        txtIP[i].setStatusTip(ipHelp);
        txtMsk[i].setStatusTip(mskHelp);
        txtGW[i].setStatusTip(gwHelp);
        // An address is typed as it is written: "192.168.1.50" in one go.
        for (TextBox* octet : {&txtIP[i], &txtMsk[i], &txtGW[i]}) octet->setAdvanceKey(u'.');
    }
    // The Tcp/Ip port starts at 502, the value its status tip gives for a ModBus slave.
    limitNumber(txtPort, QStringLiteral("502"), QStringLiteral("Puerto Tcp/Ip"));
    txtPort.setStatusTip(QStringLiteral("Puerto de enlace (502 para ModBus esclavo)"));

    // One set of controls per mail account. The reply option's caption counts from 1, so n = 0
    // gives "&1", n = 1 gives "&2", and so on.
    for (int n = 0; n < MailAccounts; ++n) {
        limit(txtDestinatario[n], QStringLiteral("Dirección de quien recibirá el correo"));
        txtDestinatario[n].setStatusTip(
            QStringLiteral("Dejar vacío para no enviar (deshabilitado)"));
        limit(txtAsunto[n], QStringLiteral("Título del correo"));
        limit(txtMensaje[n], QStringLiteral("Texto del correo (mensaje)"));
        limitNumber(txtVarAttach[n], QStringLiteral("0"),
                    QStringLiteral("Variable del PLC a enviar con el e-mail"));
        chkAttachVar[n].setCaption(QStringLiteral("Adjuntar &valor de la variable al mensaje"));
        opMailRta[n].setCaption(QStringLiteral("&%1").arg(n + 1));
        opMailRta[n].setStatusTip(
            QStringLiteral("Depende el comando que se envíe en el asunto del e-mail"));
        // All reply options share one group, so choosing one account's option clears the others.
        // mailRtaGroup.selected() then gives that account's position, or -1 with none chosen, the
        // case where fillForm falls back to the earlier record.
        mailRtaGroup.add(opMailRta[n]);
    }
    // Trigger controls run over TriggerSets, not MailAccounts, since fillForm also shows the set
    // at PopTrigger.
    for (int n = 0; n < TriggerSets; ++n) {
        limitNumber(txtTriggerMail[n], QStringLiteral("0"), QStringLiteral("Variable del PLC"));
        limitNumber(txtValTriggerMail[n], QStringLiteral("0"),
                    QStringLiteral("Valor de comparación"));
        opVarTipoBit[n].setCaption(QStringLiteral("&Bit"));
        opVarTipoByte[n].setCaption(QStringLiteral("Byt&e (8 bit)"));
        opVarTipoWord[n].setCaption(QStringLiteral("&Word (16 bit)"));
        opValMenor[n].setCaption(QStringLiteral("Me&nor"));
        opValIgual[n].setCaption(QStringLiteral("&Igual"));
        opValMayor[n].setCaption(QStringLiteral("Ma&yor"));
        // Each set gets two groups of its own: the variable's size and the comparison. A choice in
        // one group leaves the other group and the other sets untouched.
        for (OptionButton* b : {&opVarTipoBit[n], &opVarTipoByte[n], &opVarTipoWord[n]})
            varTipoGroup[n].add(*b);
        for (OptionButton* b : {&opValMenor[n], &opValIgual[n], &opValMayor[n]})
            valGroup[n].add(*b);
    }

    limit(txtSMTP, QStringLiteral("Servidor de correo saliente (SMTP)"));
    limit(txtPop, QStringLiteral("Servidor de correo entrante (POP)"));
    limit(txtRemitente, QStringLiteral("Dirección de correo de quien envía"));
    limit(txtAutUser, QStringLiteral("Nombre para identificarse en el servidor"));
    limit(txtAutPass, QStringLiteral("Contraseña para identificarse en el servidor"));
    limit(txtNodoPASS, QStringLiteral("Contraseña: obligatorio 4 letras y/o números"));
    txtNodoPASS.setStatusTip(
        QStringLiteral("Contraseña identificadora para reconocer e-mails "
                       "recibidos. Debe tener exactamente 4 caracteres."));
    chkAutenticacion.setCaption(QStringLiteral("El servidor requiere a&utenticación"));
    cbMinutosPop.setToolTip(QStringLiteral("Métos usado por el nodo para revisar el e-mail"));

    cbSoftVer.setToolTip(QStringLiteral("Versión interna del nodo"));
    cbSoftVer.setStatusTip(
        QStringLiteral("Elija una versión para el tipo selecto para activar "
                       "las características correspondientes"));
    cbBaudios232.setToolTip(QStringLiteral("Velocidad"));
    cbBaudios485.setToolTip(QStringLiteral("Velocidad"));
    cbId232.setToolTip(QStringLiteral("Nº de identificación"));
    cbId485.setToolTip(QStringLiteral("Nº de identificación"));
    opPortPLC[0].setCaption(QStringLiteral("&Puerto A"));
    opPortPLC[0].setToolTip(QStringLiteral("Por conectgor (cable plano)"));
    opPortPLC[1].setCaption(QStringLiteral("Puerto &B"));
    opPortPLC[1].setToolTip(QStringLiteral("Por bornera (C RX TX)"));
    // Both ports share one group, so choosing one clears the other. collectForm stores port A as
    // port232 -1 and port B as 0.
    for (OptionButton& b : opPortPLC) {
        b.setStatusTip(QStringLiteral("Puerto del PLC (canal A o B)"));
        portPLCGroup.add(b);
    }
    // Port B is the starting choice. fillForm likewise sets B before it switches to A for a record
    // whose port232 is not zero.
    opPortPLC[1].setValue(true);

    txtPri[0].setToolTip(QStringLiteral("Bloque de alta prioridad 1"));
    txtPri[1].setToolTip(QStringLiteral("Bloque de alta prioridad 2"));
    // The priority fields only show blocks and the user cannot type into them. fillForm and
    // collectForm reach them through setText and text.
    for (TextBox& t : txtPri) t.setLocked(true);
    cmdProgramar.setCaption(QStringLiteral("&Programar "));
    cmdProgramar.setToolTip(QStringLiteral("Enviar al nodo configuración"));
    cmdVerificar.setCaption(QStringLiteral("&Verificar"));
    cmdVerificar.setToolTip(QStringLiteral("Leer la memoria del nodo y compararla con lo enviado"));
    cmdVerificar.setVisible(false);  // shown when a programming run completes

    // The window itself.
    Tab1.setCaptions({QStringLiteral("Tipo Nodo"), QStringLiteral("Puertos"),
                      QStringLiteral("Ethernet"), QStringLiteral("Programa"),
                      QStringLiteral("Interrogar"), QStringLiteral("Seteos")});
    tabEth.setCaptions({QStringLiteral("Ethernet"), QStringLiteral("e-mail")});
    TabMail.setCaptions({QStringLiteral("e-mail 1"), QStringLiteral("e-mail 2"),
                         QStringLiteral("e-mail 3"), QStringLiteral("e-mail 4"),
                         QStringLiteral("e-mail 5"), QStringLiteral("Configuración"),
                         QStringLiteral("Correo")});
    mnCargarArchivo.setCaption(QStringLiteral("&Cargar archivo guardado"));
    mnAcercaDe.setCaption(QStringLiteral("&Acerca de"));
    mnAyuda.setCaption(QStringLiteral("A&yuda"));
    mnMemH.setCaption(QStringLiteral("&Activar memoria alta"));
    nmRecupProg.setCaption(QStringLiteral("&Recuperar configuración desde el nodo"));
    cmdEnd.setCaption(QStringLiteral("&Terminar"));
    cmdEnd.setToolTip(QStringLiteral("Terminar programa"));
    cmdLoadPrg.setCaption(QStringLiteral("Car&gar "));
    cmdSavePrg.setCaption(QStringLiteral("&Salvar "));
    lbComNodo.setCaption(QStringLiteral("Comunicación con nodo"));
    lbComNodo.setToolTip(QStringLiteral("Ir a la configuración de comunicación con nodo"));
    lbTipoND.setCaption(QStringLiteral("tipo de nodo"));
    lbTipoND.setToolTip(QStringLiteral("Elección del tipo de nodo"));
    lbVerTipo.setCaption(QStringLiteral("Versión y tipo"));
    lbVerTipo.setToolTip(QStringLiteral("Ir a la solapa de interrogación"));

    // Page "Tipo Nodo".
    opNodo232x485.setCaption(QStringLiteral("Tipo &232 <> 485"));
    opNodo232x485.setToolTip(QStringLiteral("Modelo con puerto RS-232 y RS-485"));
    opNodoEth.setCaption(QStringLiteral("Tipo &Ethernet ModBus"));
    opNodoEth.setToolTip(QStringLiteral("Modelo con puerto RS-232 y Ethernet"));
    // The two node types exclude each other. collectForm writes 4 for Ethernet and 1 for the other
    // type, and leaves the record's node type unchanged while neither is chosen.
    nodeTypeGroup.add(opNodo232x485);
    nodeTypeGroup.add(opNodoEth);
    cmdWizard.setCaption(QStringLiteral(" As&istente"));
    cmdWizard.setToolTip(QStringLiteral("Asistente de configuración"));
    // While a frame is disabled, its shownToolTip is this text instead of its own tooltip, telling
    // why the controls inside cannot be used.
    fr485.setDisabledTip(QStringLiteral("Sólo en nodos 232 <> 485"));
    frEth.setDisabledTip(QStringLiteral("Sólo en nodos Ethernet ModBus"));

    // Page "Programa".
    // Several blocks are moved at once; double click or Enter moves the selected ones.
    lstBlockFree.setMultiSelect(true);
    lstUsed.setMultiSelect(true);
    lstBlockFree.setToolTip(QStringLiteral("Bloques para usar"));
    lstUsed.setToolTip(QStringLiteral("Bloques usados"));
    cmdAdd.setCaption(QStringLiteral("&Usar  >>"));
    cmdAdd.setToolTip(QStringLiteral("Usar bloque libre selecto"));
    cmdQuita.setCaption(QStringLiteral("<< &Quitar"));
    cmdQuita.setToolTip(QStringLiteral("Quita ítem selecto de la lista"));
    // Beside their arrows: the priority a block goes to, and a key for each row's removal.
    cmdAddPri1.setCaption(QStringLiteral("&1"));
    cmdAddPri2.setCaption(QStringLiteral("&2"));
    cmdRemovePri1.setCaption(QStringLiteral("&Retirar"));
    cmdRemovePri2.setCaption(QStringLiteral("R&etirar"));
    for (CommandButton* b : {&cmdAddPri1, &cmdAddPri2})
        b->setToolTip(QStringLiteral("Usar como bloque de alta prioridad"));
    for (CommandButton* b : {&cmdRemovePri1, &cmdRemovePri2})
        b->setToolTip(QStringLiteral("Quitar de alta prioridad"));
    cmdRstProg.setCaption(QStringLiteral("&Borrar prog. "));
    cmdRstProg.setToolTip(QStringLiteral("Borra el programa e inicializa uno nuevo"));
    cmdAPrg.setCaption(QStringLiteral("A &programa"));
    cmdAPrg.setToolTip(QStringLiteral("Pasar la lista a un programa"));
    cmdCompilar.setCaption(QStringLiteral("&Compilar "));

    // Every entry field of the record takes its limits from the record's description, and its
    // tooltip says them, so that a refused keystroke is not a mystery.
    for (const ConfigField& field : configFields()) {
        // entryOf returns nullptr for list positions and for fields with no control, so only entry
        // fields get limits here. The lookup goes by control name, which is why every control was
        // registered above.
        TextBox* entry = entryOf(*this, field);
        if (!entry) continue;
        TextBox& t = *entry;
        t.setMaxLength(field.maxLength);
        // Only numeric entries take a range. A Text field keeps none, so accepts checks it just
        // for length and, where set, for letters and digits.
        if (field.kind == ConfigField::Kind::Entry) t.setRange(int(field.min), int(field.max));
        t.setAlphanumeric(field.alphanumeric);
        // Beside the field's own name, before the help of its row that an octet carries below.
        QString tip = t.toolTip();
        // The insert point is the end of the first line. For "Dirección IP\n…" that is position
        // 12, giving "Dirección IP (…)\n…", while a one-line tooltip such as "Puerto Tcp/Ip" gets
        // the limit text at its end.
        const qsizetype firstLineEnd = tip.contains(u'\n') ? tip.indexOf(u'\n') : tip.size();
        tip.insert(firstLineEnd, QStringLiteral(" (") + t.limitText() + u')');
        t.setToolTip(tip);
        // A keystroke or paste that the widget refuses reaches entryRefused with limitText as the
        // reason, for every field limited here.
        connect(&t, &TextBox::refused, this, &MainForm::entryRefused);
    }

    // Page "Interrogar".
    cmdQuery.setCaption(QStringLiteral("&Interrogar "));
    cmdQuery.setToolTip(QStringLiteral("Averiguar configuración del nodo"));
    cmdNodoInsp.setCaption(QStringLiteral("&Nodo a inspec."));
    cmdNodoInsp.setToolTip(QStringLiteral("Pone en modo inspección al nodo"));
    cmdNodoNorm.setCaption(QStringLiteral("Nodo n&ormal"));
    cmdNodoNorm.setToolTip(QStringLiteral("Retorna al modo normal al nodo"));
    chkInspec.setCaption(QStringLiteral("Activar &modo inspección"));
    chkInspec.setToolTip(QStringLiteral("Crea lista de bloques que pide el nodo"));
    cmdBorrarInspec.setCaption(QStringLiteral("&Borrar"));
    cmdBorrarInspec.setToolTip(QStringLiteral("Borrar lista"));
    lbSoftwarever.setCaption(QStringLiteral("00.00"));

    cbPSerie.setToolTip(QStringLiteral("Puerto serie para configurar nodo"));
    cbPSerie.setStatusTip(QStringLiteral("Puerto serie de la PC para programar el nodo"));
    cbBaudios.setToolTip(QStringLiteral("Velocidad (típica 4800 BPS)"));
    lbDevice.setToolTip(QStringLiteral("Dispositivo serie que usa el puerto elegido"));
    cbDevices.setToolTip(QStringLiteral("Dispositivos serie encontrados en esta PC"));
    // txtDevice takes its length directly, so a longer path given to setText is cut to 255
    // characters.
    txtDevice.setMaxLength(255);
    txtDevice.setToolTip(
        QStringLiteral("Ruta del dispositivo para el puerto elegido; Enter la asigna"));
    cmdDevices.setCaption(QStringLiteral("&Buscar"));
    cmdDevices.setToolTip(QStringLiteral("Buscar otra vez los dispositivos serie"));
}

// Pointers into this form, valid only while it lives. The speeds come before the IDs here, whereas
// nodeInfoFields pairs each speed with its ID, so the two orders cannot stand in for one another.
std::array<Label*, 13> MainForm::nodeInfoLabels() {
    return {&lbModelo,  &lbSoftwarever, &lbBlPri1, &lbBlPri2, &lbBloquesEnNodo,
            &lbBaud232, &lbBaud485,     &lbId232,  &lbId485,  &lbPortPLC,
            &lbIP,      &lbMsk,         &lbIpPort};
}

// The same 13 labels with the caption shown beside each, in the window's order. Both ID labels
// carry the caption "ID", so a caption alone does not identify a label.
std::array<MainForm::CaptionedLabel, 13> MainForm::nodeInfoFields() {
    return {{{&lbModelo, QStringLiteral("Modelo")},
             {&lbSoftwarever, QStringLiteral("Software versión")},
             {&lbBlPri1, QStringLiteral("Prioritario 1")},
             {&lbBlPri2, QStringLiteral("Prioritario 2")},
             {&lbBloquesEnNodo, QStringLiteral("Bloques")},
             {&lbBaud232, QStringLiteral("Baudios232")},
             {&lbId232, QStringLiteral("ID")},
             {&lbBaud485, QStringLiteral("Baudios485")},
             {&lbId485, QStringLiteral("ID")},
             {&lbPortPLC, QStringLiteral("Puerto PLC")},
             {&lbIP, QStringLiteral("Dirección ip")},
             {&lbMsk, QStringLiteral("Máscara")},
             {&lbIpPort, QStringLiteral("Puerto")}}};
}

}  // namespace brisa::form
