#include "StatusLine.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QStatusTipEvent>

namespace brisa::ui {

using namespace form;

StatusLine::StatusLine(QMainWindow& window, MainForm& f, FormBinding& binding)
    : QObject(&window), window_(window) {
    // The driver's own words for the last link failure ("permiso denegado", "no existe"),
    // where "Error" alone would not tell the technician what to fix.
    auto* status = new QLabel(&window);
    status->setObjectName(f.lbStatus.objectName());
    binding.bind(f.lbStatus, status);
    status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    window.statusBar()->addWidget(status, 1);
    // A keystroke an entry field refused: its limit, for a moment.
    connect(&f, &MainForm::entryRefused, this,
            [this](const QString& why) { window_.statusBar()->showMessage(why, 4000); });
    // A field's longer help shows in the status line while the field has the focus, as Qt
    // shows it while the pointer is over it. It is a temporary message: the exchange status
    // beneath comes back when it goes, and a new exchange status sends it away.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now || now->window() != &window_) return;
        if (now->statusTip().isEmpty())
            window_.statusBar()->clearMessage();
        else
            window_.statusBar()->showMessage(now->statusTip());
    });
    connect(&f.lbStatus, &Control::changed, this,
            [this, &f, last = f.lbStatus.caption()]() mutable {
                if (f.lbStatus.caption() == last) return;
                last = f.lbStatus.caption();
                window_.statusBar()->clearMessage();
            });
}

bool StatusLine::pointerLeft(QEvent* e) {
    if (e->type() == QEvent::StatusTip && static_cast<QStatusTipEvent*>(e)->tip().isEmpty())
        if (QWidget* f = window_.focusWidget(); f && !f->statusTip().isEmpty()) {
            window_.statusBar()->showMessage(f->statusTip());
            return true;
        }
    return false;
}

}  // namespace brisa::ui
