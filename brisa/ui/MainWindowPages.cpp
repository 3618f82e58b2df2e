// The main window's pages: the widgets of each page, bound to the form's controls.
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "BlockMapWidget.h"
#include "MainWindow.h"
#include "WidgetKit.h"

namespace brisa::ui {

using namespace form;
using namespace kit;

namespace {

// How many characters wide an entry field is: a short one (an octet, a port, a password) as
// wide as the length its field of the record takes; a longer one takes its row.
int columnsFor(const TextBox& t) {
    // No limit (0 or less) or a limit longer than limits::PassLen gives 0, the whole row; a field
    // limited to 3 characters, like an octet, gives 3 columns.
    return t.maxLength() > 0 && t.maxLength() <= limits::PassLen ? t.maxLength() : 0;
}

}  // namespace

// The width comes from the control's own length limit, through columnsFor.
QLineEdit* MainWindow::field(TextBox& t) { return field(t, columnsFor(t)); }

// Built by make, so it is named after the control and bound to it before any sizing.
QLineEdit* MainWindow::field(TextBox& t, int columns) {
    auto* e = make<QLineEdit>(t);
    // Only a maximum, measured as columns + 2 zeros: 3 columns caps it at the width of "00000".
    // With 0 the width is left to the layout and the field grows with its row.
    if (columns > 0)
        e->setMaximumWidth(
            e->fontMetrics().horizontalAdvance(QString(columns + 2, QLatin1Char('0'))));
    return e;
}

// The node type radios in their box on the left; the version box takes the rest of the width, and
// the wizard button sits beneath both.
QWidget* MainWindow::pageTipoNodo() {
    auto* types = new QGroupBox(QStringLiteral("Tipo de nodo"));
    auto* tv = new QVBoxLayout(types);
    tv->addWidget(make<QRadioButton>(f_.opNodo232x485));
    tv->addWidget(make<QRadioButton>(f_.opNodoEth));

    auto* version = new QGroupBox(QStringLiteral("Versión"));
    auto* vv = new QVBoxLayout(version);
    auto* soft = make<QComboBox>(f_.cbSoftVer);
    // The caption is the combo's buddy, so a screen reader speaks it as the combo's name.
    vv->addLayout(row({caption(QStringLiteral("Versión de software"), soft), soft}));
    auto* about = make<QLabel>(f_.lbAboutVer);
    about->setWordWrap(true);
    // Three lines of height at least, whatever the version text holds at the moment.
    about->setMinimumHeight(about->fontMetrics().lineSpacing() * 3);
    vv->addWidget(about);

    auto* v = new QVBoxLayout;
    auto* h = new QHBoxLayout;
    h->addWidget(types);
    // Stretch 1 gives the version box all the spare width; the type box stays at its size hint.
    h->addWidget(version, 1);
    v->addLayout(h);
    v->addLayout(row({make<QPushButton>(f_.cmdWizard)}));
    // The stretch keeps the content at the top of the page.
    v->addStretch(1);
    return page(v);
}

// RS-232 and RS-485 settings side by side in two equal halves, with the PLC channel choice as a
// row inside the RS-232 box.
QWidget* MainWindow::pagePuertos() {
    auto* rs232 = new QGroupBox(QStringLiteral("Puerto RS-232"));
    auto* g232 = new QFormLayout(rs232);
    g232->addRow(QStringLiteral("Baudios"), make<QComboBox>(f_.cbBaudios232));
    g232->addRow(QStringLiteral("ID"), make<QComboBox>(f_.cbId232));
    auto* plc = new QGroupBox(QStringLiteral("Puerto del PLC"));
    plc->setToolTip(QStringLiteral("Puerto del PLC (canal A o B)"));
    auto* pv = new QHBoxLayout(plc);
    pv->addWidget(make<QRadioButton>(f_.opPortPLC[0]));
    pv->addWidget(make<QRadioButton>(f_.opPortPLC[1]));
    // A row of its own across both form columns.
    g232->addRow(plc);

    // Unlike the RS-232 box, this box is itself bound, to f_.fr485.
    auto* rs485 = make<QGroupBox>(f_.fr485);
    rs485->setTitle(QStringLiteral("Puerto RS-485"));
    auto* g485 = new QFormLayout(rs485);
    g485->addRow(QStringLiteral("Baudios"), make<QComboBox>(f_.cbBaudios485));
    g485->addRow(QStringLiteral("ID"), make<QComboBox>(f_.cbId485));

    auto* v = new QVBoxLayout;
    v->addWidget(text(QStringLiteral("Configuración de los puertos del nodo")));
    auto* h = new QHBoxLayout;
    h->addWidget(rs232, 1);
    h->addWidget(rs485, 1);
    v->addLayout(h);
    v->addStretch(1);
    return page(v);
}

// The four octets sit in one widget with no margins, so the row lines up with the form's other
// rows; a dot label goes between neighbours.
void MainWindow::ipRow(QFormLayout* form, std::array<TextBox, 4>& octets, const QString& name) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    QLineEdit* first = nullptr;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) h->addWidget(new QLabel(QStringLiteral(".")));
        // Each octet is sized by its own length limit, through columnsFor.
        QLineEdit* octet = field(octets[i]);
        // Each octet has no caption of its own, so it is named by position: "Dirección IP, octeto
        // 2" for the second.
        octet->setAccessibleName(QStringLiteral("%1, octeto %2").arg(name).arg(i + 1));
        h->addWidget(octet);
        // The first octet is kept as the caption's buddy, so the caption leads to the start of the
        // address.
        if (!first) first = octet;
    }
    h->addStretch(1);
    // The row's help where the pointer may rest besides the octets: its caption and the dots.
    QLabel* label = caption(name, first);
    for (QWidget* part : {static_cast<QWidget*>(label), w}) {
        // The whole row takes the first octet's help text.
        part->setToolTip(octets[0].statusTip());
        part->setStatusTip(octets[0].statusTip());
    }
    form->addRow(label, w);
}

// Two tabs, network and e-mail; the e-mail box holds a tab of its own with an account page for
// each of MailAccounts, then configuration, then mail checking.
QWidget* MainWindow::pageEthernet() {
    auto* eth = make<QGroupBox>(f_.frEth);
    eth->setTitle(QStringLiteral("Red"));
    auto* fl = new QFormLayout(eth);
    ipRow(fl, f_.txtIP, QStringLiteral("Dirección IP"));
    ipRow(fl, f_.txtMsk, QStringLiteral("Máscara de red"));
    ipRow(fl, f_.txtGW, QStringLiteral("Puerta de acceso"));
    auto* port = field(f_.txtPort);
    fl->addRow(QStringLiteral("Puerto"), port);
    fl->addRow(text(QStringLiteral("Puerto de enlace (502 para ModBus esclavo)")));
    auto* ethPage = new QVBoxLayout;
    ethPage->addWidget(eth);
    ethPage->addStretch(1);

    auto* mail = make<QGroupBox>(f_.frMail);
    mail->setTitle(QStringLiteral("Correo electrónico"));
    auto* mv = new QVBoxLayout(mail);
    auto* tabMail = new QTabWidget;
    // Each tab widget takes its form control's name before it is bound, as make does for the other
    // widgets; both are bound only after all their pages are added, and their titles are left
    // empty here.
    tabMail->setObjectName(f_.TabMail.objectName());
    // The account pages take indexes 0 to MailAccounts - 1, so configuration is MailAccounts and
    // mail checking MailAccounts + 1.
    for (int n = 0; n < MailAccounts; ++n) tabMail->addTab(pageMailAccount(n), QString());
    tabMail->addTab(pageMailConfig(), QString());
    tabMail->addTab(pageMailCorreo(), QString());
    binding_.bind(f_.TabMail, tabMail);
    mv->addWidget(tabMail);

    auto* tabEth = new QTabWidget;
    tabEth->setObjectName(f_.tabEth.objectName());
    tabEth->addTab(page(ethPage), QString());
    auto* mailPage = new QVBoxLayout;
    mailPage->addWidget(mail);
    tabEth->addTab(page(mailPage), QString());
    binding_.bind(f_.tabEth, tabEth);

    auto* v = new QVBoxLayout;
    v->addWidget(tabEth);
    return page(v);
}

// Trigger set n: a PLC variable and its type on the first line, the comparison and its value on
// the second. An index below MailAccounts is worded as a sending trigger, any other as a checking
// one.
QWidget* MainWindow::triggerRow(int n) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    const QString first = n < MailAccounts ? QStringLiteral("Enviar cuando la variable")
                                           : QStringLiteral("Revisar cuando la variable");
    auto* types = new QHBoxLayout;
    QLineEdit* variable = field(f_.txtTriggerMail[n]);
    types->addWidget(caption(first, variable));
    types->addWidget(variable);
    types->addWidget(new QLabel(QStringLiteral("del tipo")));
    for (OptionButton* o : {&f_.opVarTipoBit[n], &f_.opVarTipoByte[n], &f_.opVarTipoWord[n]})
        types->addWidget(make<QRadioButton>(*o));
    types->addStretch(1);
    auto* values = new QHBoxLayout;
    values->addWidget(new QLabel(QStringLiteral("Tenga el valor")));
    for (OptionButton* o : {&f_.opValMenor[n], &f_.opValIgual[n], &f_.opValMayor[n]})
        values->addWidget(make<QRadioButton>(*o));
    values->addWidget(new QLabel(QStringLiteral("que")));
    QLineEdit* value = field(f_.txtValTriggerMail[n]);
    // Named by hand, since no caption is its buddy.
    value->setAccessibleName(QStringLiteral("Valor de comparación"));
    values->addWidget(value);
    values->addStretch(1);
    v->addLayout(types);
    v->addLayout(values);
    return w;
}

// Account n: recipient, subject, a message capped at four lines, its trigger set n, and an
// optional PLC variable sent with the mail.
QWidget* MainWindow::pageMailAccount(int n) {
    auto* fl = new QFormLayout;
    fl->addRow(QStringLiteral("Destinatario"), field(f_.txtDestinatario[n]));
    fl->addRow(QStringLiteral("Asunto"), field(f_.txtAsunto[n]));
    auto* msg = make<QPlainTextEdit>(f_.txtMensaje[n]);
    msg->setMaximumHeight(msg->fontMetrics().lineSpacing() * 4);
    fl->addRow(QStringLiteral("Mensaje"), msg);
    fl->addRow(triggerRow(n));
    auto* attach = make<QCheckBox>(f_.chkAttachVar[n]);
    QLineEdit* attached = field(f_.txtVarAttach[n]);
    // The checkbox beside the field is not its buddy, so the field is named here.
    attached->setAccessibleName(QStringLiteral("Variable del PLC a enviar con el e-mail"));
    fl->addRow(row({attach, attached}));
    auto* v = new QVBoxLayout;
    v->addLayout(fl);
    v->addStretch(1);
    return page(v);
}

// Each server caption takes a row of its own, with its field beneath across the whole width;
// authentication fields sit in a bound panel below the checkbox.
QWidget* MainWindow::pageMailConfig() {
    auto* fl = new QFormLayout;
    QLineEdit* smtp = field(f_.txtSMTP);
    fl->addRow(caption(QStringLiteral("Servidor de correo saliente (SMTP)"), smtp));
    fl->addRow(smtp);
    QLineEdit* pop = field(f_.txtPop);
    fl->addRow(caption(QStringLiteral("Servidor de correo entrante (POP)"), pop));
    fl->addRow(pop);
    fl->addRow(QStringLiteral("Remitente"), field(f_.txtRemitente));
    auto* chk = make<QCheckBox>(f_.chkAutenticacion);
    chk->setToolTip(
        QStringLiteral("Habilita el uso de nombre y contraseña: consulte con su "
                       "proveedor de acceso a internet si necesita activar esta "
                       "característica"));
    fl->addRow(chk);
    auto* panel = make<QGroupBox>(f_.pnlAutent);
    auto* pl = new QFormLayout(panel);
    pl->addRow(QStringLiteral("Nombre Usuario"), field(f_.txtAutUser));
    auto* pass = field(f_.txtAutPass);
    // The password is masked as it is typed.
    pass->setEchoMode(QLineEdit::Password);
    pl->addRow(QStringLiteral("Contraseña"), pass);
    fl->addRow(panel);
    fl->addRow(
        text(QStringLiteral("Algunos servidores de correo requieren autenticación. "
                            "Verifique con su proveedor si necesita activar esta "
                            "característica")));
    return page(fl);
}

// Mail checking: how often, which account answers, the node's password, and the PLC command's
// trigger.
QWidget* MainWindow::pageMailCorreo() {
    auto* v = new QVBoxLayout;
    auto* minutes = make<QComboBox>(f_.cbMinutosPop);
    v->addLayout(row({caption(QStringLiteral("Revisar correo cada"), minutes), minutes,
                      new QLabel(QStringLiteral("minutos"))}));
    auto* rta = new QGroupBox(QStringLiteral("Usar para responder el e-mail #"));
    rta->setToolTip(QStringLiteral("Depende el comando que se envíe en el asunto del e-mail"));
    auto* rh = new QHBoxLayout(rta);
    // One radio for each entry of f_.opMailRta.
    for (OptionButton& o : f_.opMailRta) rh->addWidget(make<QRadioButton>(o));
    rh->addStretch(1);
    v->addWidget(rta);
    auto* pass = field(f_.txtNodoPASS);
    v->addLayout(row({caption(QStringLiteral("Contraseña"), pass), pass}));
    auto* pop = make<QGroupBox>(f_.frPopPLC);
    pop->setTitle(QStringLiteral("Comando del PLC"));
    auto* pv = new QVBoxLayout(pop);
    // The last trigger set, index TriggerSets - 1, is the PLC command's; triggerRow chooses its
    // wording by comparing that index with MailAccounts.
    pv->addWidget(triggerRow(TriggerSets - 1));
    v->addWidget(pop);
    v->addWidget(
        text(QStringLiteral("Nombre de Usuario y Contraseña deben ser completados en la "
                            "solapa \"Configuración\"")));
    v->addStretch(1);
    return page(v);
}

QWidget* MainWindow::pagePrograma() {
    // Captions in row 0, the free and used lists in row 1 at columns 0 and 2, and the add and
    // remove buttons between them, centred by a stretch above and below.
    auto* lists = new QGridLayout;
    auto* freeList = make<QListWidget>(f_.lstBlockFree);
    freeList->setAccessibleName(QStringLiteral("Bloques libres"));
    lists->addWidget(caption(QStringLiteral("Libres"), freeList), 0, 0);
    lists->addWidget(freeList, 1, 0);
    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    moves->addWidget(make<QPushButton>(f_.cmdAdd));
    moves->addWidget(make<QPushButton>(f_.cmdQuita));
    moves->addStretch(1);
    lists->addLayout(moves, 1, 1);
    auto* usedList = make<QListWidget>(f_.lstUsed);
    usedList->setAccessibleName(QStringLiteral("Bloques usados"));
    lists->addWidget(caption(QStringLiteral("Usados"), usedList), 0, 2);
    lists->addWidget(usedList, 1, 2);
    // Row 1 takes all spare height, so the lists grow and their captions do not.
    lists->setRowStretch(1, 1);

    auto* pri = new QGroupBox(QStringLiteral("Alta prioridad"));
    auto* pg = new QGridLayout(pri);
    const QIcon right = style()->standardIcon(QStyle::SP_ArrowRight);
    const QIcon left = style()->standardIcon(QStyle::SP_ArrowLeft);
    // Slot i pairs add[i] and remove[i] with f_.txtPri[i].
    CommandButton* add[] = {&f_.cmdAddPri1, &f_.cmdAddPri2};
    CommandButton* remove[] = {&f_.cmdRemovePri1, &f_.cmdRemovePri2};
    for (int i = 0; i < 2; ++i) {
        const QString name = QStringLiteral("Bloque prioritario %1").arg(i + 1);
        auto* a = make<QPushButton>(*add[i]);
        a->setIcon(right);
        a->setAccessibleName(QStringLiteral("Usar como bloque prioritario %1").arg(i + 1));
        // A block number: three digits.
        QLineEdit* block = field(f_.txtPri[i], 3);
        auto* r = make<QPushButton>(*remove[i]);
        r->setIcon(left);
        r->setAccessibleName(QStringLiteral("Quitar bloque prioritario %1").arg(i + 1));
        // Each caption on a line of its own: beside its row it would widen the page past a
        // small screen and push the outcome of programming out of view.
        pg->addWidget(caption(name, block), 2 * i, 0, 1, 3);
        pg->addWidget(a, 2 * i + 1, 0);
        pg->addWidget(block, 2 * i + 1, 1);
        pg->addWidget(r, 2 * i + 1, 2);
    }
    auto* middle = new QVBoxLayout;
    middle->addWidget(pri);
    middle->addWidget(make<QPushButton>(f_.cmdRstProg));
    auto* msg = make<QLabel>(f_.lbMsg);
    msg->setWordWrap(true);
    middle->addWidget(msg);
    middle->addStretch(1);

    auto* mapBox = new QGroupBox(QStringLiteral("Mapa de bloques"));
    auto* mapLayout = new QVBoxLayout(mapBox);
    mapLayout->setContentsMargins(4, 4, 4, 4);
    // The map draws app_.blockMap directly, outside binding_; stretch 1 gives it the spare height
    // of the left column.
    mapLayout->addWidget(new BlockMapWidget(app_.blockMap, mapBox), 1);

    // The buttons, the progress and the outcome at the top of the page, where they are seen
    // without scrolling on a small screen; the compiled list below takes what room is left.
    auto* compiled = new QGroupBox(QStringLiteral("Compilado"));
    auto* cg = new QGridLayout(compiled);
    cg->addWidget(make<QPushButton>(f_.cmdCompilar), 0, 0);
    cg->addWidget(make<QPushButton>(f_.cmdProgramar), 0, 1);
    cg->addWidget(make<QPushButton>(f_.cmdVerificar), 0, 2);
    cg->addWidget(text(QStringLiteral("No olvide poner al NODO en \"Modo prog\" para programarlo")),
                  1, 0, 1, 3);
    auto* bar = make<QProgressBar>(f_.PgBar1);
    bar->setAccessibleName(QStringLiteral("Progreso de la programación"));
    cg->addWidget(bar, 2, 0, 1, 3);
    auto* programmed = make<QLabel>(f_.lbProgramado);
    programmed->setWordWrap(true);
    cg->addWidget(programmed, 3, 0, 1, 3);
    auto* compiledList = make<QListWidget>(f_.lstCompilado);
    compiledList->setAccessibleName(QStringLiteral("Recorrido compilado"));
    cg->addWidget(compiledList, 4, 0, 1, 3);
    auto* report = make<QLabel>(f_.lbCompilado);
    report->setWordWrap(true);
    cg->addWidget(report, 5, 0, 1, 3);
    // Only row 4, the compiled list, grows with the page.
    cg->setRowStretch(4, 1);

    auto* selection = new QHBoxLayout;
    // Lists and priority column split 2 to 1; the whole left side against the compiled box splits
    // 3 to 2.
    selection->addLayout(lists, 2);
    selection->addLayout(middle, 1);
    auto* choosing = new QVBoxLayout;
    choosing->addLayout(selection);
    choosing->addWidget(mapBox, 1);
    auto* h = new QHBoxLayout;
    h->addLayout(choosing, 3);
    h->addWidget(compiled, 2);
    return page(h);
}

// The node's state on the left, one grid row for each field from nodeInfoFields; behaviour and
// inspection on the right.
QWidget* MainWindow::pageInterrogar() {
    auto* state = new QGroupBox(QStringLiteral("Estado del nodo"));
    auto* sg = new QGridLayout(state);
    int r = 0;
    // Each value label is made and bound by hand, not through make, which cannot pass the field's
    // name to bind.
    for (auto [label, name] : f_.nodeInfoFields()) {
        sg->addWidget(new QLabel(name), r, 0);
        auto* value = new QLabel(this);
        value->setObjectName(label->objectName());
        binding_.bind(*label, value, name);
        // Selectable, so a value read from the node can be copied.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        sg->addWidget(value, r, 1);
        ++r;
    }
    // r is the next free row: with k fields, the note takes row k, the button k + 1, and the
    // stretch row k + 2 pushes them all up.
    sg->addWidget(text(QStringLiteral("Requiere tener al nodo en \"Modo prog\".")), r++, 0, 1, 2);
    sg->addWidget(make<QPushButton>(f_.cmdQuery), r++, 0, 1, 2);
    sg->setColumnStretch(1, 1);
    sg->setRowStretch(r, 1);

    auto* behaviour = new QGroupBox(QStringLiteral("Comportamiento"));
    behaviour->setToolTip(QStringLiteral("Conducta que se le programa al nodo"));
    auto* bh = new QHBoxLayout(behaviour);
    bh->addWidget(make<QPushButton>(f_.cmdNodoInsp));
    bh->addWidget(make<QPushButton>(f_.cmdNodoNorm));

    auto* insp = new QGroupBox(QStringLiteral("Inspección"));
    auto* ig = new QGridLayout(insp);
    ig->addWidget(make<QCheckBox>(f_.chkInspec), 0, 0, 1, 2);
    ig->addWidget(new QLabel(QStringLiteral("Detectados")), 1, 0);
    // Bound by hand, like the state values, to pass its name.
    auto* detected = new QLabel(this);
    detected->setObjectName(f_.lbNumBlqInsp.objectName());
    binding_.bind(f_.lbNumBlqInsp, detected, QStringLiteral("Detectados"));
    ig->addWidget(detected, 1, 1);
    auto* inspected = make<QListWidget>(f_.lstInspec);
    inspected->setAccessibleName(QStringLiteral("Bloques pedidos por el nodo"));
    ig->addWidget(inspected, 2, 0, 1, 2);
    ig->addWidget(make<QPushButton>(f_.cmdBorrarInspec), 3, 0);
    ig->addWidget(make<QPushButton>(f_.cmdAPrg), 3, 1);

    auto* right = new QVBoxLayout;
    right->addWidget(behaviour);
    right->addWidget(insp, 1);
    auto* h = new QHBoxLayout;
    h->addWidget(state, 1);
    h->addLayout(right, 1);
    return page(h);
}

// The serial port, its speed, the device assigned to it, and a list of found devices or a typed
// path.
QWidget* MainWindow::pageSeteos() {
    auto* frame = new QGroupBox(QStringLiteral("Puerto de programación"));
    auto* fl = new QFormLayout(frame);
    // Fields keep their size hint instead of stretching to the frame's width.
    fl->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    fl->addRow(QStringLiteral("Puerto serie"), make<QComboBox>(f_.cbPSerie));
    fl->addRow(QStringLiteral("Baudios"), make<QComboBox>(f_.cbBaudios));
    auto* device = make<QLabel>(f_.lbDevice);
    device->setWordWrap(true);
    device->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fl->addRow(device);
    auto* found = make<QComboBox>(f_.cbDevices);
    found->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // At least 30 characters wide, so device names are not squeezed.
    found->setMinimumContentsLength(30);
    auto* foundRow = new QHBoxLayout;
    foundRow->addWidget(found, 1);
    foundRow->addWidget(make<QPushButton>(f_.cmdDevices));
    fl->addRow(caption(QStringLiteral("Dispositivos encontrados"), found), foundRow);
    auto* typed = field(f_.txtDevice);
    // At least 50 characters wide, for long device paths.
    typed->setMinimumWidth(typed->fontMetrics().horizontalAdvance(QString(50, QLatin1Char('x'))));
    fl->addRow(QStringLiteral("Dispositivo"), typed);
    fl->addRow(
        text(QStringLiteral("Elija un dispositivo de la lista o escriba su ruta y pulse "
                            "Enter: queda asignado al puerto serie elegido.")));
    auto* v = new QVBoxLayout;
    v->addWidget(frame);
    v->addStretch(1);
    return page(v);
}

}  // namespace brisa::ui
