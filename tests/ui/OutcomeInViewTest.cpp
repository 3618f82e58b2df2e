// The outcome of programming, verification and read-back in view without scrolling on the
// smallest screens a technician brings: the window as large as the screen's free area, the
// "Programa" page scrolled to its top.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>

#include "QtPrinters.h"
#include "WindowFixture.h"

namespace {

std::string text(const QRect& r) {
    return QStringLiteral("%1x%2+%3+%4")
        .arg(r.width())
        .arg(r.height())
        .arg(r.x())
        .arg(r.y())
        .toStdString();
}

struct ScreenCase {
    const char* name;
    QSize screen;  // device pixels
    double scale;
};

class OutcomeInView : public WindowFixture, public ::testing::WithParamInterface<ScreenCase> {
  protected:
    // The window's size on that screen, in the window's own pixels: the screen less a panel
    // (32 pixels) and the window's frame and title bar.
    QSize windowSize(const ScreenCase& c) const {
        const QSize logical = (QSizeF(c.screen - QSize(0, 32)) / c.scale).toSize();
        return logical - QSize(16, window.style()->pixelMetric(QStyle::PM_TitleBarHeight) + 16);
    }
    // Whether all of `w` lies within what its page's scroll area shows.
    static bool inView(QWidget* w, QScrollArea* area) {
        const QRect shown = area->viewport()->rect();
        const QRect where(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
        return w->isVisible() && shown.contains(where);
    }
};

TEST_P(OutcomeInView, ProgressAndResultNeedNoScrolling) {
    const ScreenCase& c = GetParam();
    brisa::form::MainForm& f = app->form;
    // The longest result the label shows: a verification with more differences than it lists.
    f.lbProgramado.setCaption(
        QStringLiteral("No verificado: 9 bytes difieren\n1: esperado 00, "
                       "leído 01\n2: esperado 00, leído 01\n3: esperado "
                       "00, leído 01\n4: esperado 00, leído 01\n5: "
                       "esperado 00, leído 01\n6: esperado 00, leído "
                       "01\n(y 3 más)"));
    f.cmdProgramar.setVisible(true);
    f.cmdVerificar.setVisible(true);
    for (int b = 0; b < 40; ++b)
        f.lstCompilado.addItem(QStringLiteral("%1").arg(b, 3, 10, QLatin1Char('0')));
    window.resize(windowSize(c));
    showPage(3);
    QApplication::processEvents();
    ASSERT_EQ(window.size(), windowSize(c))
        << "the window refuses the screen's size: " << text(window.geometry());

    auto* tab1 = widget<QTabWidget>("Tab1");
    auto* area = qobject_cast<QScrollArea*>(tab1->currentWidget());
    ASSERT_NE(area, nullptr);
    for (const char* name :
         {"PgBar1", "lbProgramado", "cmdProgramar", "cmdVerificar", "cmdCompilar"}) {
        QWidget* w = widget(name);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_TRUE(inView(w, area))
            << name << " at " << text(QRect(w->mapTo(area->viewport(), QPoint(0, 0)), w->size()))
            << " outside " << text(area->viewport()->rect());
    }
    // The whole of the result's text, not only its first line.
    auto* result = widget<QLabel>("lbProgramado");
    EXPECT_GE(result->height(), result->heightForWidth(result->width()));
}

// The read-back window scrolls nothing: as large as the screen lets it be, its progress, its
// state and its buttons lie within it.
TEST_P(OutcomeInView, TheReadBackWindowFitsWithItsProgressAndState) {
    const ScreenCase& c = GetParam();
    app->dwPrg.lbEstado.setCaption(QStringLiteral("Lectura completa"));
    app->dwPrg.window.setVisible(true);
    QWidget& dw = window.dwPrgWindow();
    ASSERT_TRUE(dw.isVisible());
    dw.resize(windowSize(c));
    QApplication::processEvents();
    ASSERT_LE(dw.width(), windowSize(c).width()) << text(dw.geometry());
    ASSERT_LE(dw.height(), windowSize(c).height()) << text(dw.geometry());
    for (const char* name : {"Pg1", "lbEstado", "cmdDescompilar", "cmdSave"}) {
        QWidget* w = dw.findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(w, nullptr) << name;
        const QRect where(w->mapTo(&dw, QPoint(0, 0)), w->size());
        EXPECT_TRUE(w->isVisible() && dw.rect().contains(where))
            << name << " at " << text(where) << " outside " << text(dw.rect());
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, OutcomeInView,
                         ::testing::Values(ScreenCase{"Screen1280x900Scale150", {1280, 900}, 1.5},
                                           ScreenCase{"Screen1366x768Scale100", {1366, 768}, 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
