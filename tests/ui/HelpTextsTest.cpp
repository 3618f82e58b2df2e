// The longer help each field has: in the status line on hover and on focus, under Shift+F1,
// and for the address rows in reach of the pointer although the octets cover the row.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>

#include "QtPrinters.h"
#include "WindowFixture.h"

namespace {

const QString IpHelp = QStringLiteral("Dirección única en la red");
const QString MskHelp = QStringLiteral("Corresponde a la red donde funcionará");
const QString GwHelp = QStringLiteral(
    "IP Puerta de acceso o router para acceder a otras redes (necesario para enviar y recibir "
    "e-mail).");
const QString ToHelp = QStringLiteral("Dejar vacío para no enviar (deshabilitado)");

struct FieldHelp {
    const char* widget;
    QString help;
};

const FieldHelp Fields[] = {
    {"cbSoftVer", QStringLiteral("Elija una versión para el tipo selecto para activar las "
                                 "características correspondientes")},
    {"opPortPLC(0)", QStringLiteral("Puerto del PLC (canal A o B)")},
    {"opPortPLC(1)", QStringLiteral("Puerto del PLC (canal A o B)")},
    {"txtIP(0)", IpHelp},
    {"txtIP(3)", IpHelp},
    {"txtMsk(1)", MskHelp},
    {"txtGW(0)", GwHelp},
    {"txtGW(3)", GwHelp},
    {"txtPort", QStringLiteral("Puerto de enlace (502 para ModBus esclavo)")},
    {"txtDestinatario(0)", ToHelp},
    {"txtDestinatario(4)", ToHelp},
    {"opMailRta(0)", QStringLiteral("Depende el comando que se envíe en el asunto del e-mail")},
    {"opMailRta(4)", QStringLiteral("Depende el comando que se envíe en el asunto del e-mail")},
    {"txtNodoPASS", QStringLiteral("Contraseña identificadora para reconocer e-mails recibidos. "
                                   "Debe tener exactamente 4 caracteres.")},
    {"cbPSerie", QStringLiteral("Puerto serie de la PC para programar el nodo")},
};

class HelpTexts : public WindowFixture {
  protected:
    HelpTexts() {
        app->form.opNodoEth.setValue(true);  // the network fields enabled
    }
    QString statusLine() { return window.statusBar()->currentMessage(); }
    QLabel* captionOf(QWidget* field) {
        for (QLabel* l : window.findChildren<QLabel*>())
            if (l->buddy() == field) return l;
        return nullptr;
    }
};

TEST_F(HelpTexts, EachFieldsHelpIsItsStatusTipAndWhatsThis) {
    for (const FieldHelp& f : Fields) {
        SCOPED_TRACE(f.widget);
        QWidget* w = widget(f.widget);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->statusTip(), f.help);
        EXPECT_EQ(w->whatsThis(), f.help);
    }
}

// The octets' own tooltips cover their row: each octet's tooltip says the row's help under its
// own name and limit, and the row's caption says it too.
TEST_F(HelpTexts, AnAddressRowsHelpIsInEachOctetsTooltipAndOnItsCaption) {
    const struct {
        const char* prefix;
        QString own, help, caption;
    } rows[] = {
        {"txtIP", QStringLiteral("Dirección IP"), IpHelp, QStringLiteral("Dirección IP")},
        {"txtMsk", QStringLiteral("Máscara de red"), MskHelp, QStringLiteral("Máscara de red")},
        {"txtGW", QStringLiteral("Dirección IP"), GwHelp, QStringLiteral("Puerta de acceso")},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.prefix);
        for (int i = 0; i < 4; ++i) {
            QWidget* octet = widget(QStringLiteral("%1(%2)").arg(QLatin1String(r.prefix)).arg(i));
            ASSERT_NE(octet, nullptr);
            EXPECT_EQ(octet->toolTip(), r.own + QStringLiteral(" (Valor entre 0 y 255)\n") + r.help)
                << i;
        }
        QLabel* caption = captionOf(widget(QStringLiteral("%1(0)").arg(QLatin1String(r.prefix))));
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), r.caption);
        EXPECT_EQ(caption->toolTip(), r.help);
    }
}

// On focus the help shows in the status line, as a temporary message: a field without help
// clears it, and a new exchange status is not hidden behind it.
TEST_F(HelpTexts, TheFocusedFieldsHelpShowsInTheStatusLineUntilAStatusComes) {
    showPage(2, 0);
    ASSERT_TRUE(focus(widget("txtGW(1)")));
    EXPECT_EQ(statusLine(), GwHelp);
    auto* status = widget<QLabel>("lbStatus");
    EXPECT_FALSE(status->isVisible());  // under the help while it shows

    app->form.lbStatus.setCaption(QStringLiteral("Error BL 105: sin respuesta del nodo"));
    EXPECT_EQ(statusLine(), QString());
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->text(), QStringLiteral("Error BL 105: sin respuesta del nodo"));

    ASSERT_TRUE(focus(widget("txtPort")));
    EXPECT_EQ(statusLine(), QStringLiteral("Puerto de enlace (502 para ModBus esclavo)"));
    showPage(3);
    ASSERT_TRUE(focus(widget("cmdCompilar")));
    EXPECT_EQ(statusLine(), QString());
    EXPECT_TRUE(status->isVisible());
}

// The pointer over a field shows its help; leaving it gives the line back to the field that
// has the focus.
TEST_F(HelpTexts, ThePointerOverAFieldShowsItsHelpAndLeavingItTheFocusedOnes) {
    showPage(2, 0);
    const QString portHelp = QStringLiteral("Puerto de enlace (502 para ModBus esclavo)");
    ASSERT_TRUE(focus(widget("txtPort")));
    ASSERT_EQ(statusLine(), portHelp);
    QTest::mouseMove(widget("txtGW(2)"));
    EXPECT_TRUE(
        testsupport::waitUntil([&] { return statusLine() == GwHelp; }, testsupport::scaledMs(2000)))
        << statusLine().toStdString();
    // Onto the page's title, which has no help of its own.
    QTest::mouseMove(widget("lbVersion"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return statusLine() == portHelp; },
                                       testsupport::scaledMs(2000)))
        << statusLine().toStdString();
}

}  // namespace
