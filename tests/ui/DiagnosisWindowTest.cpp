#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QTreeWidget>

#include "ClosedPort.h"
#include "FakeSystemRoot.h"
#include "QtPrinters.h"
#include "TestTime.h"
#include "Wait.h"
#include "WindowFixture.h"

using brisa::ui::DiagnosisWindow;

namespace {

// "Herramientas → Diagnóstico del puerto" checks the chosen port's device (from the port map)
// on the system it is given, says each verdict with the fix, and checks again on request.
class DiagnosisWindowTest : public WindowFixture {
  protected:
    brisa::diagnosis::SystemView system() const {
        brisa::diagnosis::Identity id;
        id.uid = 4242;
        id.user = QStringLiteral("tecnico");
        return brisa::diagnosis::SystemView(root.path(), id, 1);
    }
    QStringList rows(DiagnosisWindow& w) const {
        QStringList out;
        for (int i = 0; i < w.results().topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = w.results().topLevelItem(i);
            out << item->text(0) + QStringLiteral(" | ") + item->text(2);
        }
        return out;
    }
    testsupport::FakeSystemRoot root;
};

TEST_F(DiagnosisWindowTest, ChecksTheChosenPortAndAgainOnRequest) {
    auto* item = window.findChild<QAction*>(QStringLiteral("mnDiagnostico"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("&Diagnóstico del puerto"));

    // COM1: is /dev/ttyS0 by default; it is not there yet.
    DiagnosisWindow* w = window.showDiagnosis([this] { return system(); });
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Diagnóstico del puerto"));
    ASSERT_GE(w->results().topLevelItemCount(), 1);
    EXPECT_EQ(w->results().topLevelItem(0)->text(0), QStringLiteral("Falla"));
    EXPECT_TRUE(w->results().topLevelItem(0)->text(1).contains(QStringLiteral("/dev/ttyS0")));
    EXPECT_TRUE(w->heading().contains(QStringLiteral("una comprobación pide atención")));

    // Plugged in, readable by this user's group, with an FTDI timer of 16 ms.
    root.plug(testsupport::FakeSystemRoot::ftdi(QStringLiteral("ttyS0")));
    root.write(QStringLiteral("/etc/group"), "tecnico:x:4242:\n");
    w->findChild<QPushButton*>(QStringLiteral("cmdComprobar"))->click();
    const QStringList shown = rows(*w);
    EXPECT_TRUE(shown.contains(QStringLiteral("Bien | "))) << shown.join('\n').toStdString();
    EXPECT_TRUE(std::any_of(shown.cbegin(), shown.cend(), [](const QString& r) {
        return r.startsWith(QStringLiteral("Aviso | Ejecute: echo 1 | sudo tee "));
    })) << shown.join('\n').toStdString();

    // Chosen again: the same window, checked again.
    EXPECT_EQ(window.showDiagnosis(), w);
}

// A server's address is checked over the network: the window says it is checking, and shows
// the answer of the last run only (checked again before the first answer came).
TEST_F(DiagnosisWindowTest, ChecksAServerPortWithoutHoldingTheWindow) {
    const quint16 closed = testsupport::closedLocalPort();
    ASSERT_NE(closed, 0);
    const QString address = QStringLiteral("tcp://127.0.0.1:%1").arg(closed);
    DiagnosisWindow w([address] { return address; }, nullptr, [this] { return system(); });
    EXPECT_TRUE(w.heading().contains(QStringLiteral("comprobando"))) << w.heading().toStdString();
    EXPECT_EQ(w.results().topLevelItemCount(), 0);
    w.findChild<QPushButton*>(QStringLiteral("cmdComprobar"))->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return w.results().topLevelItemCount() > 0; },
                                       testsupport::scaledMs(5000)));
    EXPECT_EQ(rows(w).join(u'\n').count(QStringLiteral("Falla")), 1)
        << rows(w).join(u'\n').toStdString();
    EXPECT_EQ(w.results().topLevelItemCount(), 3);  // address, name, server
    EXPECT_TRUE(
        w.results().topLevelItem(2)->text(1).contains(QStringLiteral("rechazó la conexión")));
    EXPECT_TRUE(w.heading().contains(QStringLiteral("una comprobación pide atención")))
        << w.heading().toStdString();
}

}  // namespace
