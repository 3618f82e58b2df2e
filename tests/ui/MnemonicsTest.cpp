// Every button and menu item of every window the program opens has an Alt letter, and no two
// that can be on screen together share one.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QKeySequence>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

#include "AboutWindow.h"
#include "TipWindow.h"
#include "WindowFixture.h"

namespace {

// Which page of each tab widget `w` sits on. Widgets on different pages of one tab widget are
// never shown together, so their letters may repeat.
QMap<QTabWidget*, int> pagesOf(QWidget* w) {
    QMap<QTabWidget*, int> pages;
    for (QWidget* p = w; p; p = p->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget());
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (tabs) pages.insert(tabs, tabs->indexOf(p));
    }
    return pages;
}

bool shownTogether(const QMap<QTabWidget*, int>& a, const QMap<QTabWidget*, int>& b) {
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        if (b.contains(it.key()) && b.value(it.key()) != it.value()) return false;
    return true;
}

struct Pressable {
    QString caption;
    QMap<QTabWidget*, int> pages;
};

// Qt's own pieces (tab scroll arrows, a table's corner, the menu bar's overflow) are not the
// program's buttons.
bool isQtsOwn(const QAbstractButton* b) {
    return b->objectName().startsWith(u"qt_") || qobject_cast<QTabBar*>(b->parentWidget()) ||
           qobject_cast<QAbstractItemView*>(b->parentWidget()) ||
           qobject_cast<QMenuBar*>(b->parentWidget());
}

// The faults of one group of things pressed by letter: a caption without a letter, and each
// letter two captions share while they can be shown together.
QStringList faults(const QList<Pressable>& items) {
    QStringList found;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QKeySequence key = QKeySequence::mnemonic(items[i].caption);
        if (key.isEmpty()) {
            found << QStringLiteral("sin letra: \"%1\"").arg(items[i].caption);
            continue;
        }
        for (qsizetype j = i + 1; j < items.size(); ++j)
            if (QKeySequence::mnemonic(items[j].caption) == key &&
                shownTogether(items[i].pages, items[j].pages))
                found << QStringLiteral("%1 repetida: \"%2\" y \"%3\"")
                             .arg(key.toString(), items[i].caption, items[j].caption);
    }
    return found;
}

// Everything wrong with the letters of `window`: its buttons with its menu bar's titles, and
// the items of each of its menus. The windows it owns are walked on their own.
QStringList mnemonicFaults(QWidget* window) {
    const auto inThisWindow = [window](QWidget* w) { return w->window() == window; };
    QList<Pressable> inWindow;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (inThisWindow(b) && !isQtsOwn(b)) inWindow << Pressable{b->text(), pagesOf(b)};
    QStringList found;
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
        if (inThisWindow(bar))
            for (QAction* a : bar->actions()) inWindow << Pressable{a->text(), {}};
    found << faults(inWindow);
    for (QMenu* menu : window->findChildren<QMenu*>()) {
        if (!menu->parentWidget() || !inThisWindow(menu->parentWidget())) continue;
        QList<Pressable> items;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) items << Pressable{a->text(), {}};
        for (const QString& f : faults(items))
            found << QStringLiteral("menú \"%1\": %2").arg(menu->title(), f);
    }
    return found;
}

class Mnemonics : public WindowFixture {};

TEST_F(Mnemonics, EveryWindowsButtonsAndMenuItemsHaveTheirOwnLetter) {
    // Closed at the end of the test, with the window that owns them or by themselves.
    QPointer<QWidget> driverAbout = ztklink::AboutWindow::showForThisThread();
    const std::pair<const char*, QWidget*> windows[] = {
        {"principal", &window},
        {"Programa recuperado", &window.dwPrgWindow()},
        {"asistente", &window.wizardWindow()},
        {"sugerencia", &window.wizardWindow().tipWindow()},
        {"ayuda", &window.helpWindow()},
        {"monitor de tramas", window.showMonitor()},
        {"Acerca de", window.showAbout()},
        {"Acerca de... (driver)", driverAbout},
    };
    for (auto [name, w] : windows) {
        ASSERT_NE(w, nullptr) << name;
        // A window without buttons would pass for the wrong reason.
        const auto buttons = w->findChildren<QAbstractButton*>();
        EXPECT_TRUE(std::any_of(buttons.cbegin(), buttons.cend(), [win = w](QAbstractButton* b) {
            return b->window() == win;
        })) << name;
        const QStringList found = mnemonicFaults(w);
        EXPECT_TRUE(found.isEmpty())
            << name << ":\n  " << found.join(QStringLiteral("\n  ")).toStdString();
    }
    delete driverAbout.data();
}

// The walk itself catches what it is for: a missing letter, and one repeated on one page but
// not across pages of the same tabs.
TEST(MnemonicsWalk, FindsMissingAndRepeatedLettersOnlyWhereShownTogether) {
    QWidget window;
    auto* tabs = new QTabWidget(&window);
    auto* first = new QWidget;
    auto* second = new QWidget;
    tabs->addTab(first, QStringLiteral("uno"));
    tabs->addTab(second, QStringLiteral("dos"));
    new QPushButton(QStringLiteral("&Guardar"), first);
    new QPushButton(QStringLiteral("&Guardar otra"), second);  // another page: allowed
    EXPECT_EQ(mnemonicFaults(&window), QStringList());

    new QPushButton(QStringLiteral("&Grabar"), first);
    new QPushButton(QStringLiteral("Sin letra"), &window);
    auto* menu = new QMenu(QStringLiteral("Menú"), &window);
    menu->addAction(QStringLiteral("&Abrir"));
    menu->addAction(QStringLiteral("&Agregar"));
    const QStringList found = mnemonicFaults(&window);
    EXPECT_EQ(found.size(), 3) << found.join(u'\n').toStdString();
    EXPECT_TRUE(found.contains(QStringLiteral("sin letra: \"Sin letra\"")))
        << found.join(u'\n').toStdString();
    EXPECT_TRUE(found.filter(QStringLiteral("\"&Guardar\" y \"&Grabar\"")).size() == 1 ||
                found.filter(QStringLiteral("\"&Grabar\" y \"&Guardar\"")).size() == 1)
        << found.join(u'\n').toStdString();
    EXPECT_EQ(found.filter(QStringLiteral("menú \"Menú\"")).size(), 1)
        << found.join(u'\n').toStdString();
}

}  // namespace
