#pragma once

#include <QString>

class QDialog;
class QWidget;

namespace brisa::ui {

// The program's About window over `parent`, not modal, deleted when closed: what the program
// is, its version, the maker's site and the folder its settings are in (`settingsFolder`).
QDialog* openAboutDialog(QWidget* parent, const QString& settingsFolder);

}  // namespace brisa::ui
