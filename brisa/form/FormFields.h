#pragma once

#include "ConfigFields.h"
#include "MainForm.h"
#include "Session.h"

namespace brisa::form {

// The main window's control that shows a field of the record (ConfigField::control): an entry
// field, or a list; nullptr when no control of that kind shows it.
TextBox* entryOf(MainForm& form, const ConfigField& field);
const TextBox* entryOf(const MainForm& form, const ConfigField& field);
ListControl* listOf(MainForm& form, const ConfigField& field);
const ListControl* listOf(const MainForm& form, const ConfigField& field);

// Fills the window from the record (`session.config`), choosing lists and options so that their
// handlers run as if the user had chosen; `before` is the record before the load, `keep` the keys
// whose fields stay as they are, `nodeTypeFromFile` whether the node type is the file's. A value
// the window cannot show is skipped: its key is returned, and the record takes back what the
// window shows.
QStringList fillForm(MainForm& f, Session& session, const NodeConfig& before,
                     const QStringList& keep, bool nodeTypeFromFile);
// Copies the window into the record (everything but Baudios).
void collectForm(const MainForm& f, NodeConfig& c);

}  // namespace brisa::form
