/*
 * Implements the compile and image subcommands, each on a core `brisa::App` whose messages go to
 * stderr. compile loads the program file, compiles it and prints the compiler's scan list and
 * report, as text or JSON. image also takes the node choices from the command line, stops at the
 * first failure of loading, compiling or the pre-send check, and prints the configuration image
 * built from the session's hardware and software versions and a snapshot of the form.
 */
#include "CompileCommands.h"

#include <QJsonArray>

#include "CommandCore.h"
#include "FormSnapshot.h"
#include "compiler/Image.h"

namespace brisacli {

int runCompile(const QCommandLineParser& p) {
    StderrPresenter messages;
    brisa::App app(messages);
    if (auto f = prepare(app, fileArgument(p), nullptr, Skipped::Report)) return fail(*f);
    // The refusal is kept instead of returned, so the scan list and the report that explains it
    // are still printed.
    const std::optional<Failure> refused = compile(app);
    const QStringList scan = app.form.lstCompilado.items();
    const QString report = app.form.lbCompilado.caption();
    if (isSet(p, Option::Json)) {
        printJson({{QStringLiteral("scan"), QJsonArray::fromStringList(scan)},
                   {QStringLiteral("report"), report}});
    } else {
        QString text = scan.join(QLatin1Char(' ')) + QLatin1Char('\n');
        QString lines = report;
        // The report caption uses CRLF line breaks, and they are turned into plain newlines for
        // the terminal.
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        print(text + lines);
    }
    // The report says why; stderr and the exit status say that the node cannot take the list.
    if (refused) printError(QStringLiteral("El nodo no puede recibir esta lista de bloques."));
    // Exit status 1 only when the node cannot take the block list; any earlier failure has already
    // returned through fail().
    return refused ? 1 : 0;
}

int runImage(const QCommandLineParser& p) {
    NodeChoices choices;
    if (auto f = readNodeChoices(p, choices)) return fail(*f);
    StderrPresenter messages;
    brisa::App app(messages);
    if (auto f = prepare(app, fileArgument(p), &choices, Skipped::Refuse)) return fail(*f);
    if (auto f = compile(app)) return fail(*f);
    if (auto f = checkBeforeSending(app)) return fail(*f);
    const auto image = brisa::compiler::buildImage(app.session.hardVer, app.session.softVer,
                                                   brisa::exchange::imageSnapshot(app.form));
    QString out;
    for (const brisa::compiler::ImageBlock& b : image) {
        // Each line is the block number in three decimal digits, then its bytes in two-digit
        // uppercase hex; block 7 with bytes 10 and 255 prints as "007: 0A FF".
        out += QStringLiteral("%1:").arg(b.block, 3, 10, QLatin1Char('0'));
        for (std::uint8_t byte : b.bytes)
            out += QStringLiteral(" %1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
        out += QLatin1Char('\n');
    }
    print(out);
    return 0;
}

}  // namespace brisacli
