// brisa-cli: the configurator's core from the command line, for scripts and tests.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>

#include "Commands.h"
#include "Headless.h"
#include "LinkSession.h"
#include "SpanishCommandLine.h"

namespace {

// Only these exact spellings count, so a value such as "--help=x" is not a request for help.
bool asksForHelp(const QString& argument) {
    return argument == QLatin1String("--help") || argument == QLatin1String("-h");
}

// An option that some other subcommand takes is named as such: the user mixed up two commands.
QString refusal(const QCommandLineParser& parser, const brisacli::Subcommand& command) {
    // The parser lists unknown options without their dashes.
    const QStringList unknown = parser.unknownOptionNames();
    if (unknown.size() == 1) {
        int allGroups = 0;
        // `options` is a bit set of option groups. OR-ing every command's groups together gives
        // every option that any command accepts.
        for (const brisacli::Subcommand& c : brisacli::subcommands()) allGroups |= c.options;
        for (const QCommandLineOption& o : brisacli::parserOptions(allGroups))
            if (o.names().contains(unknown.first()))
                return QStringLiteral("La orden %1 no admite --%2.")
                    .arg(command.name, unknown.first());
    }
    // The option belongs to no command, there are several unknown options, or the refusal has
    // another cause.
    return toolcli::refusalText(parser);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    // `args[0]` is the program, so with fewer than two arguments no command was named.
    if (args.size() < 2) {
        QStringList names;
        for (const brisacli::Subcommand& c : brisacli::subcommands()) names << c.name;
        return brisacli::usageError(
            QStringLiteral("Falta la orden: %1.").arg(names.join(QStringLiteral(", "))));
    }
    const QString name = args.at(1);
    if (asksForHelp(name)) {
        std::fputs(brisacli::usageText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    for (const brisacli::Subcommand& c : brisacli::subcommands()) {
        if (c.name != name) continue;
        // Removing the command's name leaves the program followed by its options, which is the
        // form the parser expects.
        args.removeAt(1);
        // "brisa-cli program --help" is a person looking for that command's options, not a
        // mistake.
        const qsizetype end = args.indexOf(QStringLiteral("--"));
        // The search skips the program name and stops at "--". For example, in "brisa-cli program
        // -- --help", "--help" is the file name, not a request for help.
        if (std::any_of(args.begin() + 1, end < 0 ? args.end() : args.begin() + end, asksForHelp)) {
            std::fputs(brisacli::usageText(c).toLocal8Bit().constData(), stdout);
            return 0;
        }
        QCommandLineParser parser;
        parser.addOptions(brisacli::parserOptions(c.options));
        // Must stay alive through `parse` and `refusal`, so that the parser's messages come out in
        // Spanish.
        const toolcli::SpanishCommandLine spanish;
        if (!parser.parse(args)) return brisacli::usageError(refusal(parser, c));
        const QStringList files = parser.positionalArguments();
        if (!c.takesFile && !files.isEmpty())
            return brisacli::usageError(
                QStringLiteral("Sobran argumentos: %1").arg(files.join(QLatin1Char(' '))));
        if (c.takesFile && files.size() != 1)
            return brisacli::usageError(files.isEmpty()
                                            ? c.missingArgument
                                            : QStringLiteral("Sobran argumentos: %1")
                                                  .arg(files.mid(1).join(QLatin1Char(' '))));
        // `endCommand` turns the command's return value into the process exit code.
        return brisacli::endCommand(c.run(parser));
    }
    // No command's name matched the argument.
    return brisacli::usageError(QStringLiteral("Orden desconocida: \"%1\".").arg(name));
}
