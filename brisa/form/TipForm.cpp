/*
 * Sets up the tips window's content: every control gets its window name, the window starts hidden,
 * and the captions show a sample parameter, tooltip and value, plus the help text.
 */
#include "TipForm.h"

namespace brisa::wizard {

TipForm::TipForm(QObject* parent) : QObject(parent) {
    // The object names let the widget binding find each control.
    for (auto [c, n] :
         std::initializer_list<std::pair<QObject*, const char*>>{{&window, "frmTip"},
                                                                 {&lbParametro, "lbParametro"},
                                                                 {&lbTooltip, "lbTooltip"},
                                                                 {&lbValor, "lbValor"},
                                                                 {&lbTip, "lbTip"},
                                                                 {&cmdOK, "cmdOK"}})
        c->setObjectName(QLatin1String(n));
    window.setVisible(false);
    lbParametro.setCaption(QStringLiteral("Parámetro"));
    lbTooltip.setCaption(QStringLiteral("Tooltip"));
    // A sample value drawn beside the sample parameter, not a setting.
    lbValor.setCaption(QStringLiteral("1234"));
    lbTip.setCaption(
        QStringLiteral(" Obtenga ayuda desde los elementos de la pantalla dejando "
                       "inmóvil el puntero del mouse sobre alguno de ellos."));
    cmdOK.setCaption(QStringLiteral("&Aceptar"));
    // Clicking `cmdOK` runs `close`, which only hides `window`.
    connect(&cmdOK, &form::Label::click, this, &TipForm::close);
}

}  // namespace brisa::wizard
