#include "MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "AboutDialog.h"
#include "AboutWindow.h"
#include "Manual.h"
#include "StatusLine.h"
#include "WidgetKit.h"

namespace brisa::ui {

using namespace form;
using namespace kit;

namespace {

// The first field of `page` that Tab would reach (the bars of inner tabs are passed over).
QWidget* firstTabStop(QWidget* page) {
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain())
        if (page->isAncestorOf(w) && w->isVisibleTo(page) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) && !qobject_cast<QTabBar*>(w) &&
            !qobject_cast<QTabWidget*>(w))
            return w;
    return nullptr;
}

// Shows the next (step 1) or previous (-1) page and puts the focus in its first field.
void turnPage(QTabWidget* tabs, int step) {
    const int n = tabs->count();
    tabs->setCurrentIndex((tabs->currentIndex() + step + n) % n);
    if (QWidget* first = firstTabStop(tabs->currentWidget())) first->setFocus(Qt::TabFocusReason);
}

// The innermost tabs around the focus, or `outer`.
QTabWidget* tabsAroundFocus(QTabWidget* outer) {
    for (QWidget* w = QApplication::focusWidget(); w && w != outer; w = w->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) return tabs;
    return outer;
}

const QString ProgramFilter = QStringLiteral("Programa conf. nodo (*.nod)");

}  // namespace

ClickableLabel* MainWindow::link(Label& l) {
    auto* w = make<ClickableLabel>(l);
    w->setCursor(Qt::PointingHandCursor);
    w->setStyleSheet(LinkStyle);
    return w;
}

MainWindow::MainWindow(App& app, QWidget* parent)
    : QMainWindow(parent), app_(app), f_(app.form), binding_(this) {
    setWindowTitle(QStringLiteral("Programador de nodos TALVO"));
    setObjectName(QStringLiteral("frmMain"));
    dwPrg_ = new DwPrgWindow(app, this);

    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);

    auto* title = link(f_.lbVersion);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    title->setFont(big);
    title->setStyleSheet(
        QStringLiteral("QLabel { border: 1px solid transparent; }"
                       "QLabel:focus { border: 1px dotted palette(text); }"));
    title->setToolTip(QStringLiteral("Visitar el sitio del fabricante"));
    auto* picture = new ztklink::CommZTK90Picture(central);
    picture->setObjectName(QStringLiteral("ZTK90"));
    picture->setToolTip(QStringLiteral("Controlador de enlace ZTK90"));
    auto* top = new QHBoxLayout;
    top->addWidget(title, 1);
    top->addWidget(picture);
    v->addLayout(top);

    auto* tab1 = new QTabWidget(central);
    tab1->setObjectName(f_.Tab1.objectName());
    for (QWidget* p : {pageTipoNodo(), pagePuertos(), pageEthernet(), pagePrograma(),
                       pageInterrogar(), pageSeteos()})
        tab1->addTab(scrolling(p), QString());
    binding_.bind(f_.Tab1, tab1);  // once its pages exist: their captions
    v->addWidget(tab1, 1);
    // Ctrl+Tab turns the main pages from anywhere in the window, Ctrl+PgDn/PgUp the pages of
    // the tabs the focus is in (the e-mail accounts); the focus goes to the new page's first
    // field.
    const std::pair<QKeySequence, std::function<void()>> keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), [tab1] { turnPage(tab1, 1); }},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), [tab1] { turnPage(tab1, -1); }},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), [tab1] { turnPage(tab1, -1); }},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), [tab1] { turnPage(tabsAroundFocus(tab1), 1); }},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), [tab1] { turnPage(tabsAroundFocus(tab1), -1); }},
    };
    for (const auto& [sequence, action] : keys)
        connect(new QShortcut(sequence, this), &QShortcut::activated, this, action);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(link(f_.lbComNodo));
    bottom->addWidget(link(f_.lbPortPC));
    bottom->addWidget(link(f_.lbTipoND));
    bottom->addWidget(link(f_.lbVerTipo));
    bottom->addStretch(1);
    bottom->addWidget(make<QPushButton>(f_.cmdLoadPrg));
    bottom->addWidget(make<QPushButton>(f_.cmdSavePrg));
    bottom->addWidget(make<QPushButton>(f_.cmdEnd));
    v->addLayout(bottom);
    setCentralWidget(central);

    statusLine_ = new StatusLine(*this, f_, binding_);

    buildMenus();
    binding_.bind(f_.pointer);
    binding_.followFocus(f_);

    connect(&f_.cmdLoadPrg, &Label::click, this, &MainWindow::loadProgram);
    connect(&f_.mnCargarArchivo, &MenuItem::click, this, &MainWindow::loadProgram);
    connect(&f_.cmdSavePrg, &Label::click, this, &MainWindow::saveProgram);
    connect(&f_.mnAcercaDe, &MenuItem::click, this, [this] { showAbout(); });
    connect(&f_.mnAyuda, &MenuItem::click, this, &MainWindow::showHelp);

    // The wizard and the manual: F1 opens the manual at the page the window shows, also
    // while the wizard (which turns the pages) has the keyboard.
    wizard_ = new WizardWindow(app, this);
    help_ = new HelpWindow(this);
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(wizard_)}) {
        auto* f1 = new QShortcut(QKeySequence::HelpContents, w);
        connect(f1, &QShortcut::activated, this, &MainWindow::showPageHelp);
    }

    // The core only asks for the maker's site: a browser is the desktop's business.
    connect(&app_.windowHandlers, &WindowHandlers::webSiteRequested, this, &openWebAddress);
    connect(&app_, &App::quitRequested, this, [] {
        QApplication::closeAllWindows();
        QApplication::quit();
    });
}

void MainWindow::buildMenus() {
    QMenu* archivo = menuBar()->addMenu(QStringLiteral("&Archivo"));
    QAction* cargar = archivo->addAction(QString());
    binding_.bind(f_.mnCargarArchivo, cargar);
    archivo->addSeparator();
    QAction* about = archivo->addAction(QString());
    binding_.bind(f_.mnAcercaDe, about);
    QAction* help = archivo->addAction(QString());
    binding_.bind(f_.mnAyuda, help);

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Herramientas"));
    QAction* memH = tools->addAction(QString());
    memH->setCheckable(true);
    binding_.bind(f_.mnMemH, memH);
    QAction* recup = tools->addAction(QString());
    binding_.bind(f_.nmRecupProg, recup);
    tools->addSeparator();
    QAction* monitor = tools->addAction(QStringLiteral("&Monitor de tramas"));
    monitor->setObjectName(QStringLiteral("mnMonitor"));
    monitor->setToolTip(QStringLiteral("Ver cada trama enviada al nodo y recibida de él"));
    connect(monitor, &QAction::triggered, this, [this] { showMonitor(); });
    QAction* diagnosis = tools->addAction(QStringLiteral("&Diagnóstico del puerto"));
    diagnosis->setObjectName(QStringLiteral("mnDiagnostico"));
    diagnosis->setToolTip(
        QStringLiteral("Comprobar qué impide usar el puerto serie elegido y cómo arreglarlo"));
    connect(diagnosis, &QAction::triggered, this, [this] { showDiagnosis(); });
}

QString MainWindow::filesFolder() const { return app_.session.appFolder + QStringLiteral("Files"); }

void MainWindow::loadProgram() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Cargar programa"),
                                                      filesFolder(), ProgramFilter);
    if (!path.isEmpty()) app_.files.loadProgramFile(path);
}

void MainWindow::saveProgram() {
    QFileDialog dialog(this, QStringLiteral("Salvar programa"), filesFolder(), ProgramFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog adds ".nod" to a name typed without it before it asks whether to replace an
    // existing file, so the question is about the file that will be written. A native dialog
    // would ask about the name as typed and get the suffix only afterwards.
    dialog.setDefaultSuffix(QStringLiteral("nod"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    app_.files.saveProgramFile(dialog.selectedFiles().first());
}

void MainWindow::fitToScreen() {
    const QRect free = screen()->availableGeometry();
    // Before the window is first shown its frame is not known: room for a title bar.
    QSize frame = frameGeometry().size() - geometry().size();
    if (frame.isEmpty()) frame = QSize(16, style()->pixelMetric(QStyle::PM_TitleBarHeight) + 16);
    const QSize room = (free.size() - frame).expandedTo(minimumSizeHint());
    resize(sizeHint().expandedTo(QSize(860, 620)).boundedTo(room));
    const QSize outer = size() + frame;
    move(free.x() + qMax(0, (free.width() - outer.width()) / 2),
         free.y() + qMax(0, (free.height() - outer.height()) / 2));
}

QDialog* MainWindow::showAbout() { return openAboutDialog(this, app_.session.appFolder); }

FrameMonitorWindow* MainWindow::showMonitor() {
    if (!monitor_) {
        monitor_ = new FrameMonitorWindow(*app_.ZTK90, app_.messages, this);
        monitor_->setAttribute(Qt::WA_DeleteOnClose);
    }
    monitor_->show();
    monitor_->raise();
    monitor_->activateWindow();
    return monitor_;
}

DiagnosisWindow* MainWindow::showDiagnosis(DiagnosisWindow::System system) {
    if (!diagnosis_) {
        const auto device = [this]() -> diagnosis::Target {
            const int port = app_.session.config.port;
            if (port < 1 || port > limits::PcPorts) return {};
            diagnosis::Target target(app_.portDevices.map().device(port));
            target.adapter = app_.portDevices.map().adapter(port);
            target.heldHere = app_.portDevices.linkHolds(target.device);
            return target;
        };
        // What the link would ask of a server's port.
        const auto settings = [this] { return app_.ZTK90->settingsText(); };
        diagnosis_ = new DiagnosisWindow(device, this, std::move(system), settings);
        diagnosis_->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        diagnosis_->runChecks();
    }
    diagnosis_->show();
    diagnosis_->raise();
    diagnosis_->activateWindow();
    return diagnosis_;
}

void MainWindow::showHelp() {
    help_->showAt(manual::url(app_.session.dataFolderPath(), QLatin1String(manual::Contents)));
}

void MainWindow::showPageHelp() {
    help_->showAt(manual::url(app_.session.dataFolderPath(), manual::pageAnchor(f_)));
}

bool MainWindow::event(QEvent* e) {
    // Children made while the window is being built send their events before the status line
    // exists.
    return (statusLine_ && statusLine_->pointerLeft(e)) || QMainWindow::event(e);
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // A node left half-programmed is worse than a question.
    if (!app_.mayEnd()) {
        e->ignore();
        return;
    }
    app_.shutDown();
    e->accept();
}

}  // namespace brisa::ui
