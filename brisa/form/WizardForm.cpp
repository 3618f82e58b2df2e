/*
 * Sets up the wizard window's content: each control gets its window name, the window starts
 * hidden, and the four buttons get their captions and the tip button a tooltip.
 */
#include "WizardForm.h"

namespace brisa::wizard {

WizardForm::WizardForm(QObject* parent) : QObject(parent) {
    for (auto [c, n] :
         std::initializer_list<std::pair<QObject*, const char*>>{{&window, "frmWizard"},
                                                                 {&lbW, "lbW"},
                                                                 {&cmdAnterior, "cmdAnterior"},
                                                                 {&cmdSiguiente, "cmdSiguiente"},
                                                                 {&cmdCancel, "cmdCancel"},
                                                                 {&cmdTip, "cmdTip"}})
        c->setObjectName(QLatin1String(n));
    // Hidden at construction; the window is open only while `window` is visible.
    window.setVisible(false);
    // The '&' in a caption marks the letter used as the keyboard shortcut.
    cmdAnterior.setCaption(QStringLiteral("&Anterior "));
    cmdSiguiente.setCaption(QStringLiteral("&Siguiente"));
    cmdCancel.setCaption(QStringLiteral("&Cerrar"));
    cmdTip.setCaption(QStringLiteral("S&ugerencia"));
    cmdTip.setToolTip(QStringLiteral("Cómo obtener ayuda de cada elemento de la pantalla"));
}

}  // namespace brisa::wizard
