#pragma once

#include <QCommandLineParser>
#include <QEventLoop>
#include <functional>
#include <optional>

#include "CommandCore.h"
#include "PortOption.h"
#include "Trace.h"

// The link session of a command that talks to a node: the link options of its command line,
// the port and its trace, one exchange run to its end, and what a link failure means.
namespace brisacli {

// What the command line chose for the link with the node.
struct LinkChoices {
    PortChoice port;
    std::optional<int> baud;
    ztklink::ModeloPuertoPLC plcPort = ztklink::B;
    QString trace;              // the file that gets the frame monitor's lines, or none
    bool traceSecrets = false;  // the password bytes in it as they went
};

// The link options of the command line, checked before the core starts or a port opens.
std::optional<Failure> readLinkChoices(const QCommandLineParser& p, LinkChoices& c);

// The PC link as the options chose it, on the device they named, traced when asked.
std::optional<Failure> applyLink(brisa::App& app, const LinkChoices& link);

// The trace of the command's link, while the command runs; none when it is not traced.
TraceFile* activeTrace();

// After a subcommand has run, with its exit status: puts its trace (--trace) in place. A trace
// that could not be written fails the command, whatever the node did.
int endCommand(int status);

// What a link failure means, from the window's status line: while an exchange runs, every
// failure names the block just sent and what went wrong with it ("Error BL 007: ..."). An
// inspected node answers nothing but the mode switch: it stays silent or puts the bus's blocks
// on the line, which arrive as a partial reply or one with a bad checksum. Each of these also
// suggests inspection mode, unless the switch itself went unanswered.
Failure linkFailure(brisa::App& app, const PortChoice& port, bool switchingMode);

// Runs one exchange that `start` begins until it ends, the way the window lives through it: a
// failure (a partial reply, a bad checksum) is shown and the exchange still waits for a reply
// or its watchdog. Nothing when `sender` raised `done`; otherwise what failed. Every request
// has its watchdog, so the end always comes.
template <typename Sender, typename Signal>
std::optional<Failure> runExchange(brisa::App& app, const PortChoice& port, Sender* sender,
                                   Signal done, const std::function<void()>& start,
                                   bool switchingMode = false) {
    bool succeeded = false;
    bool began = false;  // also by an exchange that a port failure ended at once
    QEventLoop loop;
    const auto finished = QObject::connect(sender, done, &loop, [&] {
        succeeded = true;
        loop.quit();
    });
    const auto ended = QObject::connect(&app.exchange, &brisa::exchange::Exchange::runningChanged,
                                        &loop, [&](bool running) {
                                            began = began || running;
                                            if (!running) loop.quit();
                                        });
    if (stopRequested()) return Failure{1, stoppedText()};
    start();
    began = began || succeeded || app.exchange.running();
    if (!succeeded && app.exchange.running()) loop.exec();
    QObject::disconnect(finished);
    QObject::disconnect(ended);
    if (succeeded) return std::nullopt;
    if (stopRequested()) return Failure{1, stoppedText()};
    if (!began) return Failure{1, QStringLiteral("No se pudo iniciar el intercambio con el nodo.")};
    return linkFailure(app, port, switchingMode);
}

// A configurator without windows on the node's link that the command line names.
struct LinkedApp {
    StderrPresenter messages;
    brisa::App app{messages};
    LinkChoices link;
};

// Reads the link options, starts the core and opens the link on it.
std::optional<Failure> connectLink(const QCommandLineParser& p, LinkedApp& linked);

}  // namespace brisacli
