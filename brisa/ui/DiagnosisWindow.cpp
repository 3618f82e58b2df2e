/*
 * Runs the port checks for the chosen serial device and lists each finding with its verdict, what
 * was found and how to fix it. The caller supplies callbacks for the target and, optionally, the
 * system view and line settings. runChecks calls them again each time, so a second run sees the
 * user's changes. Results arrive through a callback from diagnoseAny. Each run gets a number, and
 * an answer whose number is no longer the latest is dropped, so a slow earlier run cannot
 * overwrite a newer one.
 */
#include "DiagnosisWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "NetSerialPort.h"
#include "RemoteDiagnosis.h"

namespace brisa::ui {

namespace {

QString verdictText(diagnosis::Verdict v) {
    switch (v) {
        case diagnosis::Verdict::Ok:
            return QStringLiteral("Bien");
        case diagnosis::Verdict::Warning:
            return QStringLiteral("Aviso");
        case diagnosis::Verdict::Failure:
            return QStringLiteral("Falla");
    }
    return {};
}

}  // namespace

// The checks run once as soon as the window is built, so it opens already filled or checking.
DiagnosisWindow::DiagnosisWindow(Device device, QWidget* owner, System system, Settings settings)
    : QWidget(owner, Qt::Window),
      device_(std::move(device)),
      system_(std::move(system)),
      settings_(std::move(settings)) {
    setObjectName(QStringLiteral("DiagnosisWindow"));
    setWindowTitle(QStringLiteral("Diagnóstico del puerto"));
    // Without an injected view, the checks read the real system of this machine.
    if (!system_) system_ = [] { return diagnosis::SystemView::thisMachine(); };
    auto* v = new QVBoxLayout(this);
    heading_ = new QLabel;
    heading_->setWordWrap(true);
    v->addWidget(heading_);
    results_ = new QTreeWidget;
    results_->setObjectName(QStringLiteral("lstDiagnostico"));
    results_->setAccessibleName(QStringLiteral("Resultado de las comprobaciones"));
    results_->setColumnCount(3);
    results_->setHeaderLabels({QStringLiteral("Resultado"), QStringLiteral("Qué se encontró"),
                               QStringLiteral("Cómo arreglarlo")});
    results_->setRootIsDecorated(false);
    results_->setWordWrap(true);
    results_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    results_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    results_->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    v->addWidget(results_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* again = new QPushButton(QStringLiteral("&Comprobar de nuevo"));
    again->setObjectName(QStringLiteral("cmdComprobar"));
    connect(again, &QPushButton::clicked, this, &DiagnosisWindow::runChecks);
    auto* close = new QPushButton(QStringLiteral("C&errar"));
    close->setObjectName(QStringLiteral("cmdCerrar"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(again);
    buttons->addWidget(close);
    v->addLayout(buttons);
    resize(860, 420);
    runChecks();
}

QString DiagnosisWindow::heading() const { return heading_->text(); }

void DiagnosisWindow::runChecks() {
    // Without a device callback the target is empty, which takes the branch asking the user to
    // choose a port.
    const diagnosis::Target target = device_ ? device_() : diagnosis::Target();
    const QString& device = target.device;
    results_->clear();
    // The counter advances even when no port is chosen, so an answer still pending from an earlier
    // run is dropped.
    const int run = ++run_;
    if (device.isEmpty()) {
        heading_->setText(QStringLiteral("Elija primero un puerto serie en la página Seteos."));
        return;
    }
    const QString shown = ztklink::shownDevice(device);
    heading_->setText(
        QStringLiteral("Puerto %1: comprobando el servidor de puertos...").arg(shown));
    diagnosis::diagnoseAny(target, system_(),
                           settings_ ? settings_() : QStringLiteral("9600,n,8,1"), this,
                           [this, run, shown](const QList<diagnosis::Finding>& findings) {
                               // A later run's answer is the one that counts.
                               if (run == run_) showFindings(shown, findings);
                           });
}

void DiagnosisWindow::showFindings(const QString& shown,
                                   const QList<diagnosis::Finding>& findings) {
    // Warnings and failures both count as needing attention; only Ok does not.
    int wrong = 0;
    for (const diagnosis::Finding& f : findings) {
        auto* item = new QTreeWidgetItem(results_, {verdictText(f.verdict), f.message, f.fix});
        // The verdict's name is stored under UserRole, so the row's verdict can be read back
        // without parsing the shown Spanish text.
        item->setData(0, Qt::UserRole, diagnosis::verdictName(f.verdict));
        item->setToolTip(1, f.message);
        item->setToolTip(2, f.fix);
        if (f.verdict != diagnosis::Verdict::Ok) ++wrong;
    }
    // The heading changes with the count: 0 says all checks passed, 1 uses the singular wording,
    // and 2 or more puts the number into the plural wording.
    heading_->setText(
        wrong == 0   ? QStringLiteral("Puerto %1: todas las comprobaciones están bien.").arg(shown)
        : wrong == 1 ? QStringLiteral("Puerto %1: una comprobación pide atención (nada se "
                                      "cambia sin que usted lo haga).")
                           .arg(shown)
                     : QStringLiteral("Puerto %1: %2 comprobaciones piden atención (nada se "
                                      "cambia sin que usted lo haga).")
                           .arg(shown)
                           .arg(wrong));
}

}  // namespace brisa::ui
