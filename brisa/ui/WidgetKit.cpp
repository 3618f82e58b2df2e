/*
 * Small builders for the window's layouts: a wrapping label, a row of widgets, a page widget
 * around a layout, a caption with its buddy, and a frameless scroll area, plus a link-like label
 * style and a call opening an address. Widgets come without a parent (text takes one if given); a
 * layout or page reparents them.
 */
#include "WidgetKit.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QUrl>
#include <QWidget>

namespace brisa::ui::kit {

// QUrl::fromUserInput also accepts an address typed without its scheme.
void openWebAddress(const QString& url) { QDesktopServices::openUrl(QUrl::fromUserInput(url)); }

QLabel* text(const QString& t, QWidget* parent) {
    auto* l = new QLabel(t, parent);
    l->setWordWrap(true);
    return l;
}

QHBoxLayout* row(std::initializer_list<QWidget*> widgets, bool stretch) {
    auto* h = new QHBoxLayout;
    for (QWidget* w : widgets) h->addWidget(w);
    if (stretch) h->addStretch(1);
    return h;
}

QWidget* page(QLayout* layout) {
    auto* w = new QWidget;
    w->setLayout(layout);
    return w;
}

QLabel* caption(const QString& t, QWidget* buddy) {
    auto* l = new QLabel(t);
    l->setBuddy(buddy);
    return l;
}

QScrollArea* scrolling(QWidget* content) {
    auto* area = new QScrollArea;
    area->setWidget(content);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // NoFocus keeps the area itself out of the Tab order, so focus moves straight between the
    // page's fields.
    area->setFocusPolicy(Qt::NoFocus);
    return area;
}

const QString LinkStyle = QStringLiteral(
    "QLabel { color: palette(link); text-decoration: underline; border: 1px solid transparent; }"
    "QLabel:focus { border: 1px dotted palette(text); }");

}  // namespace brisa::ui::kit
