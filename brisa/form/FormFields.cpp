#include "FormFields.h"

namespace brisa::form {

namespace {

// Only the kinds of field that a control of the kind shows: a list position is no entry field.
template <typename C>
C* shown(const MainForm& form, const ConfigField& field, bool wanted) {
    if (!wanted || field.control.isEmpty()) return nullptr;
    return qobject_cast<C*>(form.control(field.control));
}

bool isEntry(const ConfigField& f) {
    return f.kind == ConfigField::Kind::Entry || f.kind == ConfigField::Kind::Text;
}

}  // namespace

TextBox* entryOf(MainForm& form, const ConfigField& field) {
    return shown<TextBox>(form, field, isEntry(field));
}

const TextBox* entryOf(const MainForm& form, const ConfigField& field) {
    return shown<TextBox>(form, field, isEntry(field));
}

ListControl* listOf(MainForm& form, const ConfigField& field) {
    return shown<ListControl>(form, field, field.kind == ConfigField::Kind::Position);
}

const ListControl* listOf(const MainForm& form, const ConfigField& field) {
    return shown<ListControl>(form, field, field.kind == ConfigField::Kind::Position);
}

}  // namespace brisa::form
