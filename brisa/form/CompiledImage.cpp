/*
 * Uses the visibility of the "Programar" button as its only state for whether the compiled image
 * still matches the window: hidden at construction and by invalidate, shown by compiled when the
 * result can be programmed, read back by current. watchChoices connects each control named by
 * invalidators to invalidate, so any such change hides the button until the next compile.
 */
#include "CompiledImage.h"

#include "MainForm.h"

namespace brisa::form {

CompiledImage::CompiledImage(MainForm& form) : form_(form) { form_.cmdProgramar.setVisible(false); }

void CompiledImage::watchChoices() {
    const Invalidators what = invalidators(form_);
    for (ListControl* list : what.lists)
        connect(list, &ListControl::click, this, &CompiledImage::invalidate, Qt::UniqueConnection);
    for (OptionButton* option : what.options)
        connect(option, &OptionButton::click, this, &CompiledImage::invalidate,
                Qt::UniqueConnection);
    for (TextBox* field : what.confirmedFields)
        connect(field, &TextBox::confirmed, this, &CompiledImage::invalidate, Qt::UniqueConnection);
}

CompiledImage::Invalidators CompiledImage::invalidators(MainForm& f) {
    Invalidators what;
    what.lists = {&f.cbBaudios232, &f.cbBaudios485, &f.cbId232, &f.cbId485};
    for (OptionButton& option : f.opPortPLC) what.options << &option;
    for (auto* address : {&f.txtIP, &f.txtMsk, &f.txtGW})
        for (TextBox& octet : *address) what.confirmedFields << &octet;
    what.confirmedFields << &f.txtPort;
    return what;
}

void CompiledImage::compiled(bool programmable) { form_.cmdProgramar.setVisible(programmable); }

void CompiledImage::invalidate() { form_.cmdProgramar.setVisible(false); }

bool CompiledImage::current() const { return form_.cmdProgramar.visible(); }

}  // namespace brisa::form
