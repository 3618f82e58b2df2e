#pragma once

#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <memory>

#include "App.h"
#include "IniFile.h"
#include "ManualClock.h"

namespace fuzz {

// What a window shows, control by control (windowState below).
using WindowState = QVariantList;

// Messages are recorded: nobody answers them.
class RecordingPresenter : public brisa::MessagePresenter {
  public:
    void information(const QString& title, const QString& text) override {
        shown << title + QStringLiteral(": ") + text;
    }
    void warning(const QString& title, const QString& text) override {
        shown << title + QStringLiteral(": ") + text;
    }
    QStringList shown;
};

// The configurator's core on a scripted port and a manual clock, started as the window
// starts (App::startUp) in an application folder of its own, where the settings file is
// missing: the defaults, node type "232 <> 485", software version 1.50, COM1:.
//
// Building and starting the core costs a hundred times what one input does, so a target
// builds it once and resets it after each input: the program file that "Salvar" writes
// right after start-up is loaded again ("Cargar"). That file names every value of the record,
// the node and the block program, so whatever an input loaded or took back from a node
// goes; `reset` checks that the record is then exactly as it was, and every 16th time the
// window too (a control it left behind stays so until the next look).
struct FuzzApp {
    FuzzApp();
    void reset(const char* target);
    QTemporaryDir folder;
    RecordingPresenter messages;
    testsupport::ManualClock clock;
    std::unique_ptr<brisa::App> app;

  private:
    brisa::IniFile start_;
    WindowState startWindow_;
    brisa::NodeConfig startRecord_;
    unsigned resets_ = 0;
};

// What the main window shows that a load, "Descompilar" or the block selection can change,
// control by control in a fixed order. With `numbers`, a numeric field gives its value ("000"
// and "0" are the same address part).
WindowState windowState(const brisa::form::MainForm& form, bool numbers = false);
// The controls whose state differs between two window states of `form`, "name: before ->
// after", for a message.
QString windowDiff(const brisa::form::MainForm& form, const WindowState& before,
                   const WindowState& after);

// Every entry field with a range shows a number inside it (or nothing), and every list
// selection is inside its list. Empty when it holds; otherwise the control's name.
QString windowOutOfRange(const brisa::form::MainForm& form);

[[noreturn]] void broken(const char* target, const QString& what);

}  // namespace fuzz
