#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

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
