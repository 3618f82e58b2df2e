#pragma once

#include <QString>
#include <optional>

#include "App.h"
#include "MessagePresenter.h"

namespace brisacli {

// A failure that ends the command: the exit status and the Spanish message for stderr.
struct Failure {
    int exitCode = 1;
    QString message;
};

// Messages of the configurator's core, printed on stderr: nobody is there to answer a box.
class StderrPresenter : public brisa::MessagePresenter {
  public:
    void information(const QString& title, const QString& text) override;
    void warning(const QString& title, const QString& text) override;
};

// Text to standard output, flushed at once (a script reads it line by line).
void print(const QString& text);
void printError(const QString& text);
// A command line that cannot be run: the reason on one line, then where the usage is; returns
// the exit status 2.
int usageError(const QString& why);

// The choices a user makes on the node-type page before compiling.
struct NodeChoices {
    std::optional<bool> ethernet;  // none: the node the file names (RS-232/485 when it names none)
    std::optional<QString> softVer;  // "1.50"; none: what loading the file selected
    bool highMemory = false;
    std::optional<int> tcpPort;
};

// The configurator's core started as every host starts it (App::startUp), headless: the
// defaults a new settings file gives the window, without reading or writing any settings file.
// The application folder is the executable's.
void startHeadless(brisa::App& app);

// What a command does with a file that loaded without some of its values.
enum class Skipped {
    Report,  // the core has said which on stderr; go on (compile)
    Refuse,  // nobody sees the window: never send or print an image the file did not say
};

// Loads a program file the way "Cargar" does. Refuses a file that cannot be read (the core
// would take a missing file as the defaults), and with Skipped::Refuse one that loaded with
// skipped values, naming every skipped key. `nodeChosen`: the command line names the node, so
// a file that names none needs no word about the node it keeps.
std::optional<Failure> loadProgram(brisa::App& app, const QString& path,
                                   Skipped skipped = Skipped::Report, bool nodeChosen = false);

// Node type, software version, high memory and TCP port, chosen as the user would.
std::optional<Failure> applyNodeChoices(brisa::App& app, const NodeChoices& c);

// "Compilar": fills lstCompilado and lbCompilado; a failure when the node cannot take the
// scan list.
std::optional<Failure> compile(brisa::App& app);

// The check "Programar" makes before the first frame (exchange::programFaults), for a command
// that prints or sends the image.
std::optional<Failure> checkBeforeSending(brisa::App& app);

// Loads a program file for sending, as `program` and `image` do: the file whole, the node
// choices made, compiled and checked as before the first frame. Sets the core up first.
std::optional<Failure> readyToSend(brisa::App& app, const QString& path, const NodeChoices& c);

}  // namespace brisacli
