// The main window from the keyboard: mnemonics, the order of Tab, Ctrl+Tab between pages, and
// the fields and lists as a technician types into them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QShortcutEvent>
#include <QTabWidget>
#include <string_view>

#include "QtPrinters.h"
#include "WindowFixture.h"

using namespace brisa::form;

namespace {

// Every page the window can show: the main pages, and on "Ethernet" each inner page.
struct PageState {
    // `tab1` is the page of `Tab1`, `tabEth` the page of the Ethernet inner tabs and `tabMail` the
    // page of `TabMail`. Pages off the e-mail tabs keep `tabMail` at 5, the page `TabMail` starts
    // on.
    const char* name;
    int tab1, tabEth, tabMail;
};
// The tests below index this array by position, so Pages[6] is always "Correo"; keep the order if
// pages are added.
const PageState Pages[] = {
    {"Tipo Nodo", 0, 0, 5}, {"Puertos", 1, 0, 5},  {"Ethernet", 2, 0, 5},
    {"e-mail 1", 2, 1, 0},  {"e-mail 5", 2, 1, 4}, {"Configuración", 2, 1, 5},
    {"Correo", 2, 1, 6},    {"Programa", 3, 0, 5}, {"Interrogar", 4, 0, 5},
    {"Seteos", 5, 0, 5},
};

// The letter after a single "&", lower case; none when the text has no mnemonic.
QChar mnemonic(const QString& text) {
    // A doubled "&" is a literal ampersand and is stepped over whole. For example, "A&&B &Cola"
    // skips the pair at 1 and 2 and returns 'c' from 6. A lone "&" at the end is never read
    // because of the `i + 1` bound.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return {};
}

// Records the shortcut events a widget gets and swallows them, so that a mnemonic can be
// checked without running what its button does (a file dialog, a programming run).
class ShortcutRecorder : public QObject {
  public:
    // Only shortcut events are recorded and eaten. Returning true keeps the widget from acting on
    // the key, and every other event passes on untouched.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Shortcut) return false;
        // Stores the receiver and whether Qt marked the shortcut ambiguous, which it does when
        // more than one widget holds the same key.
        hits << qMakePair(o, static_cast<QShortcutEvent*>(e)->isAmbiguous());
        return true;
    }
    QList<QPair<QObject*, bool>> hits;
};

class MainWindowKeys : public WindowFixture {
  protected:
    // Everything on the shown page that takes the focus, enabled, with frames opened.
    void openEverything() {
        // Chooses the Ethernet node and software "1.15", which lies in the e-mail range the
        // frame's tooltip gives, so the e-mail frame is enabled. It also checks authentication so
        // its user and password fields become enabled.
        MainForm& f = app->form;
        f.opNodoEth.setValue(true);
        f.cbSoftVer.setListIndex(f.cbSoftVer.find(QStringLiteral("1.15")));
        f.cbMinutosPop.setListIndex(brisa::limits::MinPopPlc);
        f.chkAutenticacion.setValue(1);
    }
};

// Each page's mnemonics (window-wide ones and the menus included) use distinct letters, and
// Alt with the letter reaches its widget unambiguously.
TEST_F(MainWindowKeys, EveryPagesMnemonicsAreDistinctAndReachTheirWidget) {
    for (const PageState& p : Pages) {
        SCOPED_TRACE(p.name);
        // The Puertos page needs the RS-485 node, because its frame is disabled on Ethernet nodes,
        // which is what `openEverything` picks.
        if (p.tab1 == 1)
            app->form.opNodo232x485.setValue(true);  // the RS-485 frame
        else
            openEverything();
        // Every button a page can show (choosing the node hides these two).
        app->form.cmdProgramar.setVisible(true);
        app->form.cmdVerificar.setVisible(true);
        showPage(p.tab1, p.tabEth, p.tabMail);

        // Maps each letter to every caption that uses it. Menu-bar titles go in first, so a widget
        // that clashes with a menu is caught too.
        QMap<QChar, QStringList> owners;
        for (QAction* menu : window.menuBar()->actions())
            if (QChar m = mnemonic(menu->text()); !m.isNull()) owners[m] << menu->text();
        QList<QPair<QWidget*, QChar>> pressable;
        // Labels count only with a buddy, since only then does Alt with their letter move the
        // focus. Hidden widgets are left out because Alt cannot reach them.
        for (QWidget* w : window.findChildren<QWidget*>()) {
            if (!w->isVisible()) continue;
            QString text;
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                text = b->text();
            else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy())
                text = l->text();
            else if (auto* g = qobject_cast<QGroupBox*>(w))
                text = g->title();
            const QChar m = mnemonic(text);
            if (m.isNull()) continue;
            owners[m] << text;
            pressable << qMakePair(w, m);
        }
        // A letter held by two captions fails here, with every caption listed after the letter.
        for (auto it = owners.cbegin(); it != owners.cend(); ++it)
            EXPECT_EQ(it->size(), 1) << "Alt+" << QString(it.key()).toStdString() << ": "
                                     << it->join(QStringLiteral(" | ")).toStdString();

        // Disabled widgets still count toward distinct letters above but are not pressed, since a
        // disabled widget takes no shortcut.
        for (auto [w, letter] : pressable) {
            if (!w->isEnabled()) continue;
            ShortcutRecorder recorder;
            // The filter is installed for this one press only and removed before `recorder` goes
            // out of scope.
            w->installEventFilter(&recorder);
            QTest::keyClick(&window, char(letter.unicode()), Qt::AltModifier);
            w->removeEventFilter(&recorder);
            // Exactly one shortcut event must reach this widget. None means the letter went
            // elsewhere, and more would mean repeats.
            ASSERT_EQ(recorder.hits.size(), 1) << w->objectName().toStdString();
            EXPECT_FALSE(recorder.hits[0].second) << "ambiguous: " << w->objectName().toStdString();
        }
    }
}

// Within each menu, the items with a letter each have their own.
TEST_F(MainWindowKeys, EachMenusItemsHaveDistinctLetters) {
    // Letters may repeat across menus; only items within one menu are compared.
    for (QAction* menu : window.menuBar()->actions()) {
        SCOPED_TRACE(menu->text().toStdString());
        QMap<QChar, QStringList> owners;
        for (QAction* item : menu->menu()->actions())
            if (QChar m = mnemonic(item->text()); !m.isNull()) owners[m] << item->text();
        for (auto it = owners.cbegin(); it != owners.cend(); ++it)
            EXPECT_EQ(it->size(), 1) << it->join(QStringLiteral(" | ")).toStdString();
    }
    auto* monitor = window.findChild<QAction*>(QStringLiteral("mnMonitor"));
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(mnemonic(monitor->text()), u'm');
}

// Tab walks each page as it is read, left to right and top to bottom, from the title to the
// links and buttons at the bottom. Only the window's named controls are listed; tab bars
// come in between.
TEST_F(MainWindowKeys, TabFollowsEachPagesReadingOrder) {
    // The walk expected on every page is `top`, then the page's own controls, then `bottom`, and
    // it ends when the focus comes back to the title.
    const QStringList top{"lbVersion"};
    const QStringList bottom{"lbComNodo",  "lbPortPC",   "lbTipoND", "lbVerTipo",
                             "cmdLoadPrg", "cmdSavePrg", "cmdEnd"};
    // Names the controls of e-mail page `n` with its index, so `account(4)` gives
    // "txtDestinatario(4)" through "txtVarAttach(4)".
    auto account = [](int n) {
        QStringList names;
        for (const char* c :
             {"txtDestinatario", "txtAsunto", "txtMensaje", "txtTriggerMail", "opVarTipoBit",
              "opVarTipoByte", "opVarTipoWord", "opValMenor", "opValIgual", "opValMayor",
              "txtValTriggerMail", "chkAttachVar", "txtVarAttach"})
            names << QStringLiteral("%1(%2)").arg(QLatin1String(c)).arg(n);
        return names;
    };
    // The Correo page holds the five reply options and uses slot 5 of the trigger arrays, after
    // slots 0 to 4 used by the e-mail pages.
    QStringList correo{"cbMinutosPop"};
    for (int n = 0; n < 5; ++n) correo << QStringLiteral("opMailRta(%1)").arg(n);
    correo << "txtNodoPASS";
    for (const char* c : {"txtTriggerMail", "opVarTipoBit", "opVarTipoByte", "opVarTipoWord",
                          "opValMenor", "opValIgual", "opValMayor", "txtValTriggerMail"})
        correo << QStringLiteral("%1(5)").arg(QLatin1String(c));
    // Twelve octet fields in reading order, txtIP(0..3), txtMsk(0..3) and txtGW(0..3), then the
    // port.
    QStringList ethernet;
    for (const char* a : {"txtIP", "txtMsk", "txtGW"})
        for (int i = 0; i < 4; ++i)
            ethernet << QStringLiteral("%1(%2)").arg(QLatin1String(a)).arg(i);
    ethernet << "txtPort";

    struct Case {
        PageState page;
        QStringList order;
    };
    const Case cases[] = {
        {Pages[0], {"opNodo232x485", "opNodoEth", "cbSoftVer", "cmdWizard"}},
        {Pages[1],
         {"cbBaudios232", "cbId232", "opPortPLC(0)", "opPortPLC(1)", "cbBaudios485", "cbId485"}},
        {Pages[2], ethernet},
        {Pages[3], account(0)},
        {Pages[4], account(4)},
        {Pages[5],
         {"txtSMTP", "txtPop", "txtRemitente", "chkAutenticacion", "txtAutUser", "txtAutPass"}},
        {Pages[6], correo},
        {Pages[7],
         {"lstBlockFree", "cmdAdd", "cmdQuita", "lstUsed", "cmdAddPri1", "txtPri(0)",
          "cmdRemovePri1", "cmdAddPri2", "txtPri(1)", "cmdRemovePri2", "cmdRstProg", "blockMap",
          "cmdCompilar", "lstCompilado"}},
        {Pages[8],
         {"cmdQuery", "cmdNodoInsp", "cmdNodoNorm", "chkInspec", "lstInspec", "cmdBorrarInspec",
          "cmdAPrg"}},
        {Pages[9], {"cbPSerie", "cbBaudios", "cbDevices", "cmdDevices", "txtDevice"}},
    };
    QWidget* title = widget("lbVersion");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page.name);
        if (c.page.tab1 == 1)
            app->form.opNodo232x485.setValue(true);
        else
            openEverything();
        showPage(c.page.tab1, c.page.tabEth, c.page.tabMail);
        ASSERT_TRUE(focus(title));
        // The title is the first entry, because the walk starts there.
        QStringList walked{focused()};
        // The cap of 200 presses ends a tab cycle that never returns to the title as a failure
        // instead of a hang.
        for (int k = 0; k < 200; ++k) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget() == title) break;
            // Unnamed widgets and Qt's "qt_" pieces, such as tab bars, are left out, so only the
            // window's own controls are compared.
            if (!focused().isEmpty() && !focused().startsWith(u"qt_")) walked << focused();
        }
        EXPECT_EQ(walked, top + c.order + bottom);
    }
}

TEST_F(MainWindowKeys, CtrlTabTurnsTheMainPagesFromAnywhere) {
    openEverything();
    struct Step {
        Qt::KeyboardModifiers modifiers;
        Qt::Key key;
        int page;
        const char* focus;
    };
    // The walk starts inside a field, a combo box, to show the keys work away from the tab bar.
    showPage(0);
    ASSERT_TRUE(focus(widget("cbSoftVer")));
    // Ctrl+Shift with Backtab or with Tab both go back a page. Back from page 0 wraps to 5 and
    // forward from 5 wraps to 0, and each landing puts the focus on the page's first field.
    const Step steps[] = {
        {Qt::ControlModifier, Qt::Key_Tab, 1, "cbBaudios232"},
        {Qt::ControlModifier, Qt::Key_Tab, 2, "txtIP(0)"},  // the first field, past the inner tabs
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Backtab, 1, "cbBaudios232"},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Tab, 0, "opNodo232x485"},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Tab, 5, "cbPSerie"},
        {Qt::ControlModifier, Qt::Key_Tab, 0, "opNodo232x485"},
    };
    for (const Step& s : steps) {
        QTest::keyClick(QApplication::focusWidget(), s.key, s.modifiers);
        EXPECT_EQ(app->form.Tab1.currentPage(), s.page);
        EXPECT_EQ(focused(), QLatin1String(s.focus));
    }

    // Inside the e-mail pages Ctrl+PgDn turns them; Ctrl+Tab still turns the main pages.
    showPage(2, 1, 0);
    ASSERT_TRUE(focus(widget("txtAsunto(0)")));
    // Ctrl+PgDn on the e-mail tabs moves from page 0 to 1 and puts the focus on that page's first
    // field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(app->form.TabMail.currentPage(), 1);
    EXPECT_EQ(focused(), QStringLiteral("txtDestinatario(1)"));
    // Ctrl+Tab from inside an e-mail page still moves `Tab1` from Ethernet (2) to Programa (3).
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(app->form.Tab1.currentPage(), 3);
    EXPECT_EQ(focused(), QStringLiteral("lstBlockFree"));
}

// An address is typed as it is written; "." after the last octet types nothing.
TEST_F(MainWindowKeys, AnAddressIsTypedInOneGo) {
    openEverything();
    showPage(2);
    struct Case {
        const char* first;
        const char* typed;
        QStringList octets;
        const char* focusAfter;
    };
    // A "." moves on to the next octet. In "192.168.1.50." the last "." finds no octet after
    // txtIP(3) and the focus stays there. Starting at txtGW(1), "7." fills only octet 1, moves to
    // txtGW(2), and the other octets keep "0".
    const Case cases[] = {
        {"txtIP(0)", "192.168.1.50.", {"192", "168", "1", "50"}, "txtIP(3)"},
        {"txtMsk(0)", "255.255.255.0", {"255", "255", "255", "0"}, "txtMsk(3)"},
        {"txtGW(1)", "7.", {"0", "7", "0", "0"}, "txtGW(2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        ASSERT_TRUE(focus(widget(c.first)));
        for (const char k : std::string_view(c.typed))
            QTest::keyClick(QApplication::focusWidget(), k);
        // Takes the field's name before "(": "txtGW(1)" gives "txtGW", and the loop reads octets 0
        // to 3 of that field.
        const QString base = QLatin1String(c.first).left(QLatin1String(c.first).indexOf(u'('));
        QStringList octets;
        for (int i = 0; i < 4; ++i)
            octets << widget<QLineEdit>(QStringLiteral("%1(%2)").arg(base).arg(i))->text();
        EXPECT_EQ(octets, c.octets);
        EXPECT_EQ(focused(), QLatin1String(c.focusAfter));
    }
    // The form model's own octet shows the same text, so what is typed reaches the model and not
    // only the widget.
    EXPECT_EQ(app->form.txtIP[3].text(), QStringLiteral("50"));
}

TEST_F(MainWindowKeys, TheNodePasswordTakesOnlyLettersAndDigits) {
    openEverything();
    showPage(2, 1, 6);
    auto* pass = widget<QLineEdit>("txtNodoPASS");
    ASSERT_TRUE(focus(pass));
    QTest::keyClicks(pass, QStringLiteral("a-b 1"));
    // "ñ" goes in as the text of an unknown key, since it has no Qt key code of its own to click.
    QTest::sendKeyEvent(QTest::Click, pass, Qt::Key_unknown, QStringLiteral("ñ"), Qt::NoModifier);
    QTest::keyClicks(pass, QStringLiteral(".2Z"));
    // Of "a-b 1", "ñ" and ".2Z", only "ab12" is kept; the "Z" is left out too.
    EXPECT_EQ(app->form.txtNodoPASS.text(), QStringLiteral("ab12"));

    // One an old file brought in with a sign can still be corrected.
    app->form.txtNodoPASS.setText(QStringLiteral("ab-"));
    pass->end(false);
    QTest::keyClick(pass, Qt::Key_Backspace);
    EXPECT_EQ(app->form.txtNodoPASS.text(), QStringLiteral("ab"));
}

TEST_F(MainWindowKeys, ADisabledFrameSaysWhy) {
    MainForm& f = app->form;
    // Version 1.10 lies below the e-mail range and the node is Ethernet, so both the e-mail frame
    // and the RS-485 frame are disabled and carry their reason.
    f.cbSoftVer.setListIndex(f.cbSoftVer.find(QStringLiteral("1.10")));
    f.opNodoEth.setValue(true);
    EXPECT_EQ(widget("fr485")->toolTip(), QStringLiteral("Sólo en nodos 232 <> 485"));
    EXPECT_EQ(widget("frMail")->toolTip(), QStringLiteral("Requiere software 1.11 a 1.20"));
    f.cbSoftVer.setListIndex(f.cbSoftVer.find(QStringLiteral("1.15")));
    EXPECT_TRUE(widget("frMail")->isEnabled());
    // Once the frame is enabled its tooltip is cleared, not left with the old reason.
    EXPECT_EQ(widget("frMail")->toolTip(), QString());
    f.opNodo232x485.setValue(true);
    // Switching to the RS-485 node moves the reason to the Ethernet frame and clears the RS-485
    // frame's.
    EXPECT_EQ(widget("frEth")->toolTip(), QStringLiteral("Sólo en nodos Ethernet ModBus"));
    EXPECT_EQ(widget("fr485")->toolTip(), QString());
}

// Several blocks selected with Shift+Down go over with Enter; a double click brings one back.
TEST_F(MainWindowKeys, BlocksMoveWithEnterDoubleClickAndSeveralAtOnce) {
    MainForm& f = app->form;
    showPage(3);
    auto* freeList = widget<QListWidget>("lstBlockFree");
    auto* used = widget<QListWidget>("lstUsed");
    ASSERT_TRUE(focus(freeList));
    const QStringList before = f.lstUsed.items();
    // Selects the first free block, so each Shift+Down extends the selection to 0, 1, 2.
    f.lstBlockFree.setListIndex(0);
    const QStringList firstThree = f.lstBlockFree.items().mid(0, 3);
    QTest::keyClick(freeList, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(freeList, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(f.lstBlockFree.selection(), (QList<int>{0, 1, 2}));
    QTest::keyClick(freeList, Qt::Key_Return);
    // Enter appends the three blocks at the end of `lstUsed`, in their order, and leaves them
    // selected there.
    EXPECT_EQ(f.lstUsed.items(), before + firstThree);
    EXPECT_EQ(used->selectedItems().size(), 3);

    // The second-to-last used block is the second of the three just moved.
    const QString second = f.lstUsed.item(f.lstUsed.count() - 2);
    QListWidgetItem* item = used->item(f.lstUsed.count() - 2);
    const QPoint at = used->visualItemRect(item).center();
    // The single click makes that item current before the double click, which sends only it back
    // to the free list.
    QTest::mouseClick(used->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(used->viewport(), Qt::LeftButton, {}, at);
    EXPECT_FALSE(f.lstUsed.items().contains(second));
    EXPECT_NE(f.lstBlockFree.find(second), -1);
}

}  // namespace
