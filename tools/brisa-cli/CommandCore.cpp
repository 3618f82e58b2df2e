/*
 * Shared helpers for the subcommands: printing JSON with normalised line breaks, turning failures
 * into exit statuses, reading the node options, loading a file, and handling a stop that a signal
 * asks for. MachineOutput creates its SignalPipe only for --progress or --trace. The first signal
 * sets the file-wide flag, cuts the watched core's replies off from `dispatch` so no next request
 * is sent, and calls the onStop callback. The connection made in `watch` then ends a running
 * exchange when the next reply arrives. `watch` must therefore be called before the exchange
 * starts.
 */
#include "CommandCore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <csignal>

#include "NumberText.h"

namespace brisacli {

namespace {

// The window's texts break lines with CR LF; a script reading JSON gets "\n" only.
QJsonValue withNewlines(const QJsonValue& v) {
    if (v.isString()) {
        // CR LF is replaced before a lone CR: "a\r\nb\rc" becomes "a\nb\nc", whereas doing CR
        // first would turn CR LF into two newlines.
        QString text = v.toString();
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(QLatin1Char('\r'), QLatin1Char('\n'));
        return text;
    }
    // Arrays and objects are rebuilt recursively; numbers, booleans and null are returned
    // unchanged.
    if (v.isArray()) {
        QJsonArray a;
        for (const QJsonValue& e : v.toArray()) a.append(withNewlines(e));
        return a;
    }
    if (v.isObject()) {
        QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) *it = withNewlines(*it);
        return o;
    }
    return v;
}

// Set once per process by the first handled signal and never reset.
bool stopAsked = false;

}  // namespace

void printJson(const QJsonObject& o) {
    print(QString::fromUtf8(
              QJsonDocument(withNewlines(o).toObject()).toJson(QJsonDocument::Compact)) +
          QLatin1Char('\n'));
}

int fail(const Failure& f) {
    // Exit status 2 goes through usageError, and its return value is used.
    if (f.exitCode == 2) return usageError(f.message);
    printError(f.message);
    return f.exitCode;
}

Failure usage(const QString& why) { return Failure{2, why}; }

QString fileArgument(const QCommandLineParser& p) { return p.positionalArguments().value(0); }

bool stopRequested() { return stopAsked; }

MachineOutput::MachineOutput(const QCommandLineParser& p) : on_(isSet(p, Option::Progress)) {
    // Without a pipe, the flag never gets set and `watch` does nothing.
    if (!on_ && !isSet(p, Option::Trace)) return;
    signals_ = std::make_unique<SignalPipe>();
    signals_->onSignal([this](int signal) {
        // A second signal without --progress restores the default handler and re-raises, which
        // ends the command at once; with --progress it is ignored.
        if (stopAsked) {
            if (!on_) {
                std::signal(signal, SIG_DFL);
                std::raise(signal);
            }
            return;
        }
        stopAsked = true;
        // The reply on its way ends the exchange instead of sending the next request.
        if (app_)
            QObject::disconnect(app_->ZTK90.get(), &ztklink::CommZTK90::RespuestaPLC,
                                &app_->dispatch, nullptr);
        if (stopped_) stopped_();
    });
}

void MachineOutput::watch(brisa::App& app) {
    if (!signals_) return;
    app_ = &app;
    // The connection lasts as long as `app.exchange` does, and the lambda uses `app` by reference.
    QObject::connect(app.ZTK90.get(), &ztklink::CommZTK90::RespuestaPLC, &app.exchange, [&app] {
        if (stopAsked && app.exchange.running()) app.exchange.end();
    });
}

std::optional<Failure> readNodeChoices(const QCommandLineParser& p, NodeChoices& c) {
    if (isSet(p, Option::Node)) {
        // Matching is case-insensitive ("ETH" passes), but the error shows the value as typed.
        const QString node = value(p, Option::Node).toLower();
        if (node != QLatin1String("232") && node != QLatin1String("eth"))
            return usage(QStringLiteral("Tipo de nodo no válido: \"%1\" (232 o eth).")
                             .arg(value(p, Option::Node)));
        c.ethernet = node == QLatin1String("eth");
    }
    if (isSet(p, Option::Sw)) c.softVer = value(p, Option::Sw);
    // Always overwritten: false unless --memh is given.
    c.highMemory = isSet(p, Option::Memh);
    if (isSet(p, Option::TcpPort)) {
        // The limits of the window's entry field, as for the value in a file.
        const auto port = brisa::parseInteger(value(p, Option::TcpPort));
        // Text that does not parse, or a value such as -1, is refused with exit status 2.
        if (!port || *port < 0 || *port > brisa::limits::TcpPort)
            return usage(QStringLiteral("Puerto TCP no válido: \"%1\" (de 0 a %2).")
                             .arg(value(p, Option::TcpPort))
                             .arg(brisa::limits::TcpPort));
        c.tcpPort = int(*port);
    }
    return std::nullopt;
}

std::optional<Failure> prepare(brisa::App& app, const QString& file, const NodeChoices* choices,
                               Skipped skipped) {
    startHeadless(app);
    // A file that names no node is worth a word only when the command line does not name one.
    const bool nodeChosen = choices && (choices->ethernet || choices->softVer);
    if (auto f = loadProgram(app, file, skipped, nodeChosen)) return f;
    // Applied after loading, so the command line overrides the file's values; with null choices
    // the file's values remain.
    if (choices)
        if (auto f = applyNodeChoices(app, *choices)) return f;
    return std::nullopt;
}

}  // namespace brisacli
