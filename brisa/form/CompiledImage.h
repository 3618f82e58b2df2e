#pragma once

#include <QList>
#include <QObject>

namespace brisa::form {

class ListControl;
class MainForm;
class OptionButton;
class TextBox;

// Whether the compiled scan list still stands for what the window shows, and so whether
// "Programar" (cmdProgramar) is offered: the one place that decides it. Compiling offers it;
// the user's choices in `invalidators()` withdraw it once the main window's handlers watch
// them (watchChoices), and so do the handlers whose change depends on what they find (a block
// moved, the node adapted to, a program refused), through `invalidate()`. The image's other
// fields are read from the window block by block while the node is programmed: editing them
// leaves the compiled list as it was.
class CompiledImage : public QObject {
    Q_OBJECT
  public:
    // Hides "Programar" until the first compile.
    explicit CompiledImage(MainForm& form);
    // From now on each of the user's choices in `invalidators()` withdraws "Programar".
    void watchChoices();

    // A compile made a new list: "Programar" is offered when the node can take the list.
    void compiled(bool programmable);
    // The compiled list no longer stands for the window: "Programar" waits for a compile.
    void invalidate();
    bool current() const;

    // What withdraws "Programar" when the user changes it: the ports' speeds and ids and the
    // PLC port (chosen), and the network fields (confirmed with Enter).
    struct Invalidators {
        QList<ListControl*> lists;
        QList<OptionButton*> options;
        QList<TextBox*> confirmedFields;
    };
    static Invalidators invalidators(MainForm& form);

  private:
    MainForm& form_;
};

}  // namespace brisa::form
