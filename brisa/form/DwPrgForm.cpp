/*
 * Builds the headless model of the recovered-program window. The constructor names each control
 * after its window counterpart, captions the buttons and sets the starting state. decodedFields
 * pairs each decoded label with the caption shown beside it, in display order.
 */
#include "DwPrgForm.h"

namespace brisa::readback {

DwPrgForm::DwPrgForm(QObject* parent) : QObject(parent) {
    // The two-element label arrays take the names "lbPri(0)" and "lbPri(1)", and likewise for
    // lbIpMsk. This is the same "base(i)" form that MainForm gives its arrays.
    for (int i = 0; i < 2; ++i) {
        lbPri[i].setObjectName(QStringLiteral("lbPri(%1)").arg(i));
        lbIpMsk[i].setObjectName(QStringLiteral("lbIpMsk(%1)").arg(i));
    }
    for (auto [c, n] : std::initializer_list<std::pair<QObject*, const char*>>{
             {&window, "frmDwPrg"},
             {&lstPrg, "lstPrg"},
             {&lstBloques, "lstBloques"},
             {&lbBlUsed, "lbBlUsed"},
             {&lbId485, "lbId485"},
             {&lbBaud485, "lbBaud485"},
             {&lbId232, "lbId232"},
             {&lbBaud232, "lbBaud232"},
             {&lbPort232, "lbPort232"},
             {&lbTcpPort, "lbTcpPort"},
             {&lbIndex, "lbIndex"},
             {&lbEstado, "lbEstado"},
             {&Pg1, "Pg1"},
             {&cmdSave, "cmdSave"},
             {&cmdExit, "cmdExit"},
             {&cmdDescompilar, "cmdDescompilar"}})
        c->setObjectName(QLatin1String(n));
    // The window starts closed, and setting this visible is what opens it.
    window.setVisible(false);
    cmdSave.setCaption(QStringLiteral("&Salvar"));
    cmdSave.setToolTip(QStringLiteral("Guarda en formato binario"));
    cmdExit.setCaption(QStringLiteral("&Cerrar"));
    cmdDescompilar.setCaption(QStringLiteral("&Descompilar"));
    cmdDescompilar.setToolTip(
        QStringLiteral("Lleva el programa recuperado a la ventana principal"));
    // Nothing to save or take back before a whole image has come.
    cmdSave.setEnabled(false);
    cmdDescompilar.setEnabled(false);
    // Progress is measured against 16 here, not the bar's default of 100.
    Pg1.setMax(16);
}

// The pointers point into this form, so the array is valid only while it lives. lbPri and lbIpMsk
// are split into their elements, which gives 11 entries from 9 label members.
std::array<DwPrgForm::Field, 11> DwPrgForm::decodedFields() {
    return {{{&lbBlUsed, QStringLiteral("Bloques usados")},
             {&lbPri[0], QStringLiteral("Prioridad 1")},
             {&lbPri[1], QStringLiteral("Prioridad 2")},
             {&lbId485, QStringLiteral("Id 485")},
             {&lbBaud485, QStringLiteral("Baudios 485")},
             {&lbId232, QStringLiteral("Id 232")},
             {&lbBaud232, QStringLiteral("Baudios 232")},
             {&lbPort232, QStringLiteral("Puerto PLC")},
             {&lbIpMsk[0], QStringLiteral("Dirección IP")},
             {&lbIpMsk[1], QStringLiteral("Máscara de red")},
             {&lbTcpPort, QStringLiteral("Puerto Tcp/Ip")}}};
}

}  // namespace brisa::readback
