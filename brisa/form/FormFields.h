#pragma once

#include "ConfigFields.h"
#include "MainForm.h"

namespace brisa::form {

// The main window's control that shows a field of the record (ConfigField::control): an entry
// field, or a list; nullptr when no control of that kind shows it.
TextBox* entryOf(MainForm& form, const ConfigField& field);
const TextBox* entryOf(const MainForm& form, const ConfigField& field);
ListControl* listOf(MainForm& form, const ConfigField& field);
const ListControl* listOf(const MainForm& form, const ConfigField& field);

}  // namespace brisa::form
