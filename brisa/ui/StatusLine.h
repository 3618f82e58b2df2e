#pragma once

#include <QObject>

#include "FormBinding.h"
#include "form/MainForm.h"

class QEvent;
class QMainWindow;

namespace brisa::ui {

// The main window's status line: the driver's last link failure (lbStatus) beneath, and over
// it for a moment what an entry field refused, or the longer help of the field with the focus.
class StatusLine : public QObject {
    Q_OBJECT
  public:
    StatusLine(QMainWindow& window, form::MainForm& f, FormBinding& binding);
    // For the window's event(): the pointer leaving a field gives the status line back to the
    // field with the focus. True when it took `e`.
    bool pointerLeft(QEvent* e);

  private:
    QMainWindow& window_;
};

}  // namespace brisa::ui
