/*
 * Builds the About window as a free-standing dialog and shows it. The dialog has the program icon
 * and the maker's link, the program's description and version, the settings folder and an Aceptar
 * button. The caller gets the dialog back but does not own it: Qt deletes it when it closes.
 */
#include "AboutDialog.h"

#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "App.h"
#include "FormBinding.h"
#include "WidgetKit.h"

namespace brisa::ui {

using namespace kit;

QDialog* openAboutDialog(QWidget* parent, const QString& settingsFolder) {
    auto* about = new QDialog(parent);
    about->setObjectName(QStringLiteral("frmAbout"));
    // With this attribute set, the returned pointer dangles once the user closes the window, so a
    // caller must not keep it past that.
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->setWindowTitle(QStringLiteral("Acerca de"));
    auto* v = new QVBoxLayout(about);
    auto* picture = new ClickableLabel(about);
    picture->setPixmap(about->style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    picture->setCursor(Qt::PointingHandCursor);
    auto* web = new ClickableLabel(QString::fromLatin1(WindowHandlers::MakerUrl), about);
    web->setCursor(Qt::PointingHandCursor);
    web->setStyleSheet(LinkStyle);
    picture->setAccessibleName(QStringLiteral("Sitio del fabricante"));
    // The icon and the address both open the same maker site, so either one works as the link.
    for (ClickableLabel* l : {picture, web})
        QObject::connect(l, &ClickableLabel::clicked, about,
                         [] { openWebAddress(QString::fromLatin1(WindowHandlers::MakerUrl)); });
    auto* h = new QHBoxLayout;
    h->addWidget(picture);
    auto* texts = new QVBoxLayout;
    texts->addWidget(
        new QLabel(QStringLiteral("Configurador/Programador de nodos de comunicación")));
    texts->addWidget(new QLabel(QStringLiteral("Versión  ") + App::versionText()));
    texts->addWidget(web);
    // Which settings the program uses: its own folder's, or the user's (installed program).
    auto* folder =
        new QLabel(QStringLiteral("Configuración en: ") + QDir::toNativeSeparators(settingsFolder));
    folder->setObjectName(QStringLiteral("lblCarpeta"));
    // Selectable so a technician can copy the folder path out of the window.
    folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(folder);
    h->addLayout(texts);
    v->addLayout(h);
    auto* ok = new QPushButton(QStringLiteral("&Aceptar"), about);
    QObject::connect(ok, &QPushButton::clicked, about, &QDialog::close);
    v->addLayout(row({ok}, false));
    // Default button, so Enter closes the dialog as the Aceptar button does.
    ok->setDefault(true);
    about->show();
    return about;
}

}  // namespace brisa::ui
