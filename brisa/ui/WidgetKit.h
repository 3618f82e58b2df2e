#pragma once

#include <QString>
#include <initializer_list>

class QHBoxLayout;
class QLabel;
class QLayout;
class QScrollArea;
class QWidget;

namespace brisa::ui::kit {

// Small pieces the main window's frame, its pages and its dialogs are laid out with.

// In the system's browser; the outcome is not reported.
void openWebAddress(const QString& url);
// A text that wraps.
QLabel* text(const QString& t, QWidget* parent = nullptr);
// Widgets side by side, pushed to the left unless `stretch` is false.
QHBoxLayout* row(std::initializer_list<QWidget*> widgets, bool stretch = true);
QWidget* page(QLayout* layout);
// A caption beside a field: its buddy, which a screen reader speaks as the field's name.
QLabel* caption(const QString& t, QWidget* buddy);
// A page of the main tab: it scrolls when the window is smaller than the page, instead of
// squeezing or cutting its fields.
QScrollArea* scrolling(QWidget* content);
// A label that reads as a link, with a frame when it has the focus.
extern const QString LinkStyle;

}  // namespace brisa::ui::kit
