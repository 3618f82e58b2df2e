#pragma once

#include <QCommandLineParser>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "Headless.h"
#include "Options.h"
#include "Progress.h"
#include "SignalPipe.h"

// What every subcommand shares: its failures, its output (for a person, or the progress lines
// for a program that runs it), a stop asked for by a signal, the node choices of its command
// line.
namespace brisacli {

// One JSON object on one line of stdout; the window's CR LF line breaks become "\n".
void printJson(const QJsonObject& o);

// Prints the failure (a usage error as such) and returns its exit status.
int fail(const Failure& f);
// A command line that cannot be run: exit status 2.
Failure usage(const QString& why);

// The command's one argument (its file, the mode), or none.
QString fileArgument(const QCommandLineParser& p);

// A program that runs this command (fleet, with --progress) stops it with SIGTERM: the command
// ends at a frame boundary, once the node has answered the request on the line, so that no
// reply is left for the port's next user, and nothing is sent after it. True once asked.
bool stopRequested();

using progress::stoppedText;

// How a command ended, for a program that runs it (fleet): a refusal is final, a link failure
// may go better on another try, a node that differs from its file is a failure of its own.
enum class Ending { Refused, LinkFailure, Failed };

// --progress: stdout carries the progress protocol's lines (Progress.h); the texts for a
// person go to stderr as without it, and stdout carries nothing else.
//
// A traced command (--trace) stops the same way on SIGINT or SIGTERM, so that its trace of
// what went before is kept; a second signal ends it at once, the trace file as it was.
class MachineOutput {
  public:
    explicit MachineOutput(const QCommandLineParser& p);
    bool on() const { return on_; }
    // Called at a stop, for a command that waits on something else than an exchange.
    void onStop(const std::function<void()>& f) { stopped_ = f; }
    // The core whose exchanges a stop ends.
    void watch(brisa::App& app);
    void setTotal(int total) { total_ = total; }
    void acknowledged() {
        ++done_;
        if (on_) printJson(progress::lineOf(progress::Step{done_, total_}));
    }
    // Prints `text` for a person, or the outcome line for a program; exit status 0.
    int succeed(const QString& text, const QStringList& notCompared = {}) {
        if (!on_) {
            if (!text.isEmpty()) print(text + QLatin1Char('\n'));
            return 0;
        }
        printJson(progress::lineOf(
            progress::Outcome{progress::Result::Ok, text, done_, false, {}, notCompared}));
        return 0;
    }
    int failWith(const Failure& f, Ending kind, const QStringList& differences = {},
                 const QStringList& notCompared = {}) {
        if (on_)
            printJson(progress::lineOf(progress::Outcome{
                kind == Ending::Refused ? progress::Result::Refused : progress::Result::Failed,
                f.message, done_, kind == Ending::LinkFailure, differences, notCompared}));
        return fail(f);
    }

  private:
    bool on_;
    int total_ = 0;
    int done_ = 0;
    std::unique_ptr<SignalPipe> signals_;
    brisa::App* app_ = nullptr;
    std::function<void()> stopped_;
};

// The node-type options of the command line, checked before anything is loaded.
std::optional<Failure> readNodeChoices(const QCommandLineParser& p, NodeChoices& c);

// Loads the file into a headless configurator and makes the user's choices on it (none: the
// file's).
std::optional<Failure> prepare(brisa::App& app, const QString& file, const NodeChoices* choices,
                               Skipped skipped);

}  // namespace brisacli
