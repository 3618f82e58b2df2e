/*
 * Checks the main window as the form model and the widgets see it: each control is bound to a
 * widget of the same name, the window starts on known pages and values, and typing changes the
 * model. It also checks that closing saves the settings file, except when the user answers no
 * during a programming exchange. It checks that choosing a serial port saves at once, and that
 * "Salvar" asks before it replaces a file and refuses one that is no program. Each test uses the
 * fixture's `window`, `app`, `messages` and settings helpers.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>

#include "AboutWindow.h"
#include "MainWindow.h"
#include "QtPrinters.h"
#include "Wait.h"
#include "WhenShown.h"
#include "WindowFixture.h"

using namespace brisa::form;
using brisa::ui::MainWindow;

namespace {

using MainWindowTest = WindowFixture;

// Each `Control` of the form, arrays included, must have a widget through the window's binding
// whose object name equals the control's own.
TEST_F(MainWindowTest, EveryControlHasItsWidget) {
    MainForm& f = app->form;
    QList<Control*> controls{
        &f.txtPort,          &f.frPopPLC,      &f.txtSMTP,      &f.txtPop,       &f.txtRemitente,
        &f.chkAutenticacion, &f.pnlAutent,     &f.txtAutUser,   &f.txtAutPass,   &f.cbMinutosPop,
        &f.txtNodoPASS,      &f.lbVersion,     &f.Tab1,         &f.tabEth,       &f.TabMail,
        &f.cmdEnd,           &f.cmdLoadPrg,    &f.cmdSavePrg,   &f.lbComNodo,    &f.lbTipoND,
        &f.lbVerTipo,        &f.opNodo232x485, &f.opNodoEth,    &f.cbSoftVer,    &f.cmdWizard,
        &f.lbAboutVer,       &f.fr485,         &f.frEth,        &f.frMail,       &f.cbBaudios232,
        &f.cbBaudios485,     &f.cbId232,       &f.cbId485,      &f.lstBlockFree, &f.lstUsed,
        &f.cmdAdd,           &f.cmdQuita,      &f.cmdAddPri1,   &f.cmdAddPri2,   &f.cmdRemovePri1,
        &f.cmdRemovePri2,    &f.cmdRstProg,    &f.cmdAPrg,      &f.cmdCompilar,  &f.cmdProgramar,
        &f.cmdVerificar,     &f.lbMsg,         &f.lstCompilado, &f.lbCompilado,  &f.lbProgramado,
        &f.PgBar1,           &f.cmdQuery,      &f.cmdNodoInsp,  &f.cmdNodoNorm,  &f.cmdBorrarInspec,
        &f.chkInspec,        &f.lstInspec,     &f.lbNumBlqInsp, &f.cbPSerie,     &f.cbBaudios,
        &f.lbPortPC,         &f.lbDevice,      &f.cbDevices,    &f.txtDevice,    &f.cmdDevices};
    for (Label* l : f.nodeInfoLabels()) controls << l;
    // Appends the address of each element. The comma-joined calls below simply run one after
    // another.
    auto addAll = [&controls](auto& array) {
        for (auto& c : array) controls << &c;
    };
    addAll(f.txtIP), addAll(f.txtMsk), addAll(f.txtGW), addAll(f.txtAsunto),
        addAll(f.txtDestinatario);
    addAll(f.txtMensaje), addAll(f.txtVarAttach), addAll(f.txtTriggerMail),
        addAll(f.txtValTriggerMail);
    addAll(f.chkAttachVar), addAll(f.opVarTipoBit), addAll(f.opVarTipoByte),
        addAll(f.opVarTipoWord);
    addAll(f.opValMenor), addAll(f.opValIgual), addAll(f.opValMayor), addAll(f.opMailRta);
    addAll(f.opPortPLC), addAll(f.txtPri);
    for (Control* c : controls) {
        QWidget* w = window.binding().widgetFor(c);
        ASSERT_NE(w, nullptr) << c->objectName().toStdString();
        EXPECT_EQ(w->objectName(), c->objectName());
    }
}

TEST_F(MainWindowTest, ShowsTheStartedWindow) {
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Programador de nodos TALVO"));
    auto* tab1 = widget<QTabWidget>("Tab1");
    ASSERT_NE(tab1, nullptr);
    EXPECT_EQ(tab1->count(), 6);
    EXPECT_EQ(tab1->tabText(5), QStringLiteral("Seteos"));
    EXPECT_EQ(tab1->currentIndex(), 0);
    // `TabMail` starts on page 5, the page the keyboard tests assume for pages off the e-mail
    // tabs.
    EXPECT_EQ(widget<QTabWidget>("TabMail")->currentIndex(), 5);
    EXPECT_EQ(widget<QComboBox>("cbPSerie")->currentText(), QStringLiteral("COM1:"));
    EXPECT_EQ(widget<QComboBox>("cbBaudios")->currentText(), QStringLiteral("4800"));
    EXPECT_EQ(widget<QLineEdit>("txtPort")->text(), QStringLiteral("502"));
    // The driver's picture widget must be built into the window.
    EXPECT_NE(window.findChild<ztklink::CommZTK90Picture*>(), nullptr);
}

TEST_F(MainWindowTest, EnterInAnAddressFieldMovesTheFocusOn) {
    app->form.opNodoEth.setValue(true);  // the address fields belong to the Ethernet node
    auto* tab1 = widget<QTabWidget>("Tab1");
    tab1->setCurrentIndex(2);
    auto* ip3 = widget<QLineEdit>("txtIP(3)");
    ip3->setFocus();
    // `setFocus` may take effect only once events are handled, so this polls for up to 2000 ms.
    ASSERT_TRUE(testsupport::waitUntil([&] { return ip3->hasFocus(); }, 2000));
    // Enter on the last IP octet moves to the first mask octet, not to the next control in the tab
    // order.
    QTest::keyClick(ip3, Qt::Key_Return);
    EXPECT_TRUE(widget<QLineEdit>("txtMsk(0)")->hasFocus());
}

TEST_F(MainWindowTest, ClosingTheWindowSavesTheSettings) {
    // E-mail settings are open on an Ethernet node whose software has e-mail (1.11 to 1.20).
    app->form.opNodoEth.setValue(true);
    // The assertion that follows confirms the version at index 15 opens the e-mail frame.
    ASSERT_TRUE(app->form.cbSoftVer.setListIndex(15));
    ASSERT_TRUE(app->form.frMail.enabled());
    auto* smtp = widget<QLineEdit>("txtSMTP");
    // Cleared first so the typed name is not appended to a value already there.
    smtp->setText(QString());
    QTest::keyClicks(smtp, QStringLiteral("smtp.talvo.com"));
    EXPECT_EQ(app->form.txtSMTP.text(), QStringLiteral("smtp.talvo.com"));
    EXPECT_TRUE(window.close());
    // The settings file uses CRLF line ends, hence the "\r\n" in the expected line.
    EXPECT_TRUE(settingsBytes().contains("SMTP=smtp.talvo.com\r\n"))
        << settingsBytes().toStdString();
}

// A node left half-programmed is worse than a question: "no" keeps the window and the run.
TEST_F(MainWindowTest, ClosingDuringAnExchangeAsksFirst) {
    auto* programar = widget<QPushButton>("cmdProgramar");
    ASSERT_NE(programar, nullptr);
    app->form.cmdProgramar.setVisible(true);
    // A programming exchange is begun, and while it runs the Programar button is disabled.
    app->exchange.begin(brisa::exchange::Exchange::Kind::Programming);
    EXPECT_FALSE(programar->isEnabled());

    messages.answer = false;
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    ASSERT_EQ(messages.questions.size(), 1);
    EXPECT_EQ(messages.questions[0].text,
              QStringLiteral("Hay una programación en curso. ¿Terminar de todos modos?"));
    // The settings file may not exist yet; either way it must hold no "[Net]" section while the
    // run goes on.
    EXPECT_FALSE(QFile::exists(settingsPath()) && settingsBytes().contains("[Net]"))
        << "nothing is saved while the program goes on";

    // Answering yes closes the window and only then writes the settings.
    messages.answer = true;
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(settingsBytes().contains("[Net]"));
}

TEST_F(MainWindowTest, ChoosingAPortOnTheSeteosPageSavesAndShowsItsDevice) {
    auto* tab1 = widget<QTabWidget>("Tab1");
    tab1->setCurrentIndex(5);
    auto* port = widget<QComboBox>("cbPSerie");
    port->setFocus();
    // Down moves the port from "COM1:" to the next entry. The driver takes port 2, its device
    // "/dev/ttyS1" is shown, and "Port=2" is saved at once.
    QTest::keyClick(port, Qt::Key_Down);
    EXPECT_EQ(app->ZTK90->COMM(), 2);
    EXPECT_EQ(widget<QLineEdit>("txtDevice")->text(), QStringLiteral("/dev/ttyS1"));
    EXPECT_TRUE(settingsBytes().contains("Port=2\r\n"));
}

TEST_F(MainWindowTest, SalvarAsksBeforeReplacingAFileNamedWithoutItsSuffix) {
    const QString existing = dir.filePath(QStringLiteral("Files/prog.nod"));
    // Runs twice: a "no" leaves the old file with its "Port=7", and a "yes" replaces it with what
    // Salvar writes.
    for (const bool replace : {false, true}) {
        QFile old(existing);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        QFile program(QStringLiteral(TEST_DATA_DIR "/serial.nod"));  // "Salvar" replaces a program
        ASSERT_TRUE(program.open(QIODevice::ReadOnly));
        // Port is set to 7 in the old file so it can be told apart from the program Salvar writes.
        old.write(program.readAll().replace("\r\nPort=1\r\n", "\r\nPort=7\r\n"));
        old.close();
        QString question;
        saveAsTyped(QStringLiteral("prog"), replace, question);  // typed without its suffix
        window.saveProgram();

        // The question names "prog.nod", so the suffix is added before the check for an existing
        // file. No "prog" without a suffix may be created.
        EXPECT_TRUE(question.contains(QStringLiteral("prog.nod"))) << question.toStdString();
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll().contains("Port=7"), !replace) << replace;
        old.close();
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Files/prog"))));
    }
}

// The question about replacing a file comes first; a file that is no program is then refused
// with a message naming it, and stays as it was.
TEST_F(MainWindowTest, SalvarAsksFirstAndThenRefusesAFileThatIsNoProgram) {
    const QString notes = dir.filePath(QStringLiteral("Files/notas.nod"));
    QFile old(notes);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("Notas de la visita\n");
    old.close();
    // Cleared so that only the message from this save is counted.
    messages.messages.clear();
    QString question;
    // The answer is yes to the replace question, so the refusal comes from the check on the file's
    // content.
    saveAsTyped(QStringLiteral("notas"), true, question);
    window.saveProgram();
    EXPECT_TRUE(question.contains(QStringLiteral("notas.nod"))) << question.toStdString();
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].text.contains(
        notes + QStringLiteral("\" no es un programa de Brisa: no se sobrescribe")))
        << messages.messages[0].text.toStdString();
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("Notas de la visita\n"));
}

}  // namespace

TEST_F(MainWindowTest, TheDriversErrorTextShowsInTheStatusBar) {
    // Text set in the form model's status label shows in a label placed inside the window's status
    // bar.
    app->form.lbStatus.setCaption(
        QStringLiteral("No existe el puerto COM1 (dispositivo /dev/ttyS0)"));
    auto* status = widget<QLabel>("lbStatus");
    EXPECT_EQ(status->text(), QStringLiteral("No existe el puerto COM1 (dispositivo /dev/ttyS0)"));
    EXPECT_TRUE(window.statusBar()->isAncestorOf(status));
}
