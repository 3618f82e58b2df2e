#pragma once

#include <QWidget>
#include <functional>

#include "PortDiagnosis.h"

class QLabel;
class QTreeWidget;

namespace brisa::ui {

// "Diagnóstico del puerto": the checks of the chosen port, each with its verdict, what was
// found and the exact fix. It only reads the system; "Comprobar de nuevo" runs them again
// after the user has fixed something. Not modal.
class DiagnosisWindow : public QWidget {
    Q_OBJECT
  public:
    // The chosen port (its device, the adapter chosen for it, whether the window's link holds
    // it), asked each run.
    using Device = std::function<diagnosis::Target()>;
    using System = std::function<diagnosis::SystemView()>;
    // The line settings a server's port is asked for ("9600,n,8,1" when not given).
    using Settings = std::function<QString()>;
    DiagnosisWindow(Device device, QWidget* owner, System system = {}, Settings settings = {});

    void runChecks();
    QTreeWidget& results() { return *results_; }
    QString heading() const;

  private:
    void showFindings(const QString& shown, const QList<diagnosis::Finding>& findings);

    Device device_;
    System system_;
    Settings settings_;
    int run_ = 0;  // the run whose answer is shown
    QLabel* heading_;
    QTreeWidget* results_;
};

}  // namespace brisa::ui
