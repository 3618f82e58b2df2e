#pragma once

#include <QMainWindow>
#include <QPointer>

#include "App.h"
#include "DiagnosisWindow.h"
#include "DwPrgWindow.h"
#include "FormBinding.h"
#include "FrameMonitorWindow.h"
#include "HelpWindow.h"
#include "WizardWindow.h"

class QDialog;
class QFormLayout;
class QGridLayout;
class QGroupBox;
class QLineEdit;

namespace brisa::ui {

class StatusLine;

// frmMain: the configurator's main window. It lays out widgets for the controls of the App's
// form and binds them; every decision is the App's. What only a window can do lives here:
// the file dialogs, help, the tool windows, and closing. Its pages are laid out in
// MainWindowPages.cpp, the status line in StatusLine, the About window in AboutDialog.
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(App& app, QWidget* parent = nullptr);

    FormBinding& binding() { return binding_; }
    // frmDwPrg, the read-back window (hidden until "Recuperar configuración desde el nodo").
    DwPrgWindow& dwPrgWindow() { return *dwPrg_; }
    // The program's About window (not modal, owned by this window).
    QDialog* showAbout();
    // Sizes the window to its content, never beyond the screen's free area (its pages scroll
    // instead), and centres it there.
    void fitToScreen();
    // "A&yuda": the manual at its contents; F1: at the section about the page shown.
    void showHelp();
    void showPageHelp();
    HelpWindow& helpWindow() { return *help_; }
    // frmWizard (" Asistente"), hidden until the wizard opens.
    WizardWindow& wizardWindow() { return *wizard_; }
    // "Monitor de tramas": opened the first time, brought to the front while it is open. It
    // is destroyed when closed, so nobody listens to the link while nobody looks.
    FrameMonitorWindow* showMonitor();
    FrameMonitorWindow* monitorWindow() const { return monitor_; }
    // "Diagnóstico del puerto" for the chosen port: opened the first time, checked again and
    // brought to the front after that.
    DiagnosisWindow* showDiagnosis(DiagnosisWindow::System system = {});
    void loadProgram();
    void saveProgram();

  protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    template <typename W, typename C>
    W* make(C& control);
    // An entry field `columns` characters wide (0: as wide as its row); without `columns`, as
    // wide as the length its field of the record takes, when that is short.
    QLineEdit* field(form::TextBox& t, int columns);
    QLineEdit* field(form::TextBox& t);
    ClickableLabel* link(form::Label& l);
    // An address row of four octets, with its caption, added to `form`.
    void ipRow(QFormLayout* form, std::array<form::TextBox, 4>& octets, const QString& name);
    QWidget* triggerRow(int n);
    QWidget* pageTipoNodo();
    QWidget* pagePuertos();
    QWidget* pageEthernet();
    QWidget* pageMailAccount(int n);
    QWidget* pageMailConfig();
    QWidget* pageMailCorreo();
    QWidget* pagePrograma();
    QWidget* pageInterrogar();
    QWidget* pageSeteos();
    void buildMenus();
    QString filesFolder() const;

    App& app_;
    form::MainForm& f_;
    // Before any member that makes a child: each child added reaches event(), which asks it.
    StatusLine* statusLine_ = nullptr;
    FormBinding binding_;
    DwPrgWindow* dwPrg_ = nullptr;
    WizardWindow* wizard_ = nullptr;
    HelpWindow* help_ = nullptr;
    QPointer<FrameMonitorWindow> monitor_;
    QPointer<DiagnosisWindow> diagnosis_;
};

// A widget of kind W for `control`, under its name, bound to it.
template <typename W, typename C>
W* MainWindow::make(C& control) {
    auto* w = new W(this);
    w->setObjectName(control.objectName());
    binding_.bind(control, w);
    return w;
}

}  // namespace brisa::ui
