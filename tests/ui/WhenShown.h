#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

// Runs `act` on the modal dialog of type W from inside the dialog's own event loop, as soon as
// it is shown.
template <typename W>
void whenShown(std::function<void(W*)> act, int tries = 100) {
    QTimer::singleShot(0, [act, tries] {
        if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget()))
            act(w);
        else if (tries > 0)
            whenShown<W>(act, tries - 1);
        else
            ADD_FAILURE() << "no dialog was shown";
    });
}

// Answers the next save dialog as a user who types `name` without its suffix and presses
// "Guardar", then answers the question about replacing the file (Yes when `replace`); a "No"
// cancels the dialog. `question` gets the question's text, empty when none was asked.
inline void saveAsTyped(const QString& name, bool replace, QString& question) {
    whenShown<QFileDialog>([name, replace, &question](QFileDialog* dialog) {
        whenShown<QMessageBox>([replace, &question](QMessageBox* box) {
            question = box->text();
            box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        dialog->selectFile(name);
        static_cast<QDialog*>(dialog)->accept();
        if (dialog->isVisible()) dialog->reject();
    });
}
