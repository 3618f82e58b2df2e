/*
 * Turns the argument list into Options, or into a help text or usage error for the caller to
 * print. The texts are Spanish, and a SpanishCommandLine object lives for the whole parse so that
 * Qt's own messages also come out in Spanish. Each option is checked for form and range as it is
 * read. The first bad option ends parsing with a UsageError that names it, and options not given
 * keep the defaults from Options. The result is a ParsedOptions holding whichever of Options,
 * HelpRequested or UsageError applies.
 */
#include "Options.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <optional>

#include "SpanishCommandLine.h"

namespace nodesim {

namespace {

// Accepts only an integer within lo..hi inclusive: intIn("300", 0, 255) and intIn("abc", 0, 255)
// both give nullopt.
std::optional<int> intIn(const QString& text, int lo, int hi) {
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < lo || v > hi) return std::nullopt;
    return v;
}

}  // namespace

ParsedOptions parseOptions(const QStringList& arguments) {
    // Stays in scope until the function returns, which covers parse, refusalText and helpText.
    const toolcli::SpanishCommandLine spanish;  // Qt's own texts: refusals, "Uso:", "Opciones:"
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Un nodo pasarela TALVO simulado en un pseudoterminal."));
    // Both -h and --help set this option; it is defined here with a Spanish description.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Muestra esta ayuda."));
    const QCommandLineOption link(
        QStringLiteral("link"),
        QStringLiteral("Enlace simbólico que se crea hacia el dispositivo "
                       "del nodo."),
        QStringLiteral("RUTA"));
    const QCommandLineOption model(
        QStringLiteral("model"),
        QStringLiteral("Código de modelo que informa el nodo (4 si no se "
                       "indica)."),
        QStringLiteral("CÓDIGO"));
    const QCommandLineOption sw(
        QStringLiteral("sw"),
        QStringLiteral("Versión de software que informa el nodo (1.15 si no "
                       "se indica)."),
        QStringLiteral("X.YY"));
    const QCommandLineOption framing(
        QStringLiteral("framing"),
        QStringLiteral("Entramado de los caracteres, 8E2 u 8N1 (8N1 si no "
                       "se indica)."),
        QStringLiteral("8E2|8N1"));
    const QCommandLineOption baud(QStringLiteral("baud"),
                                  QStringLiteral("Velocidad de la línea para --pace (4800 si no se "
                                                 "indica)."),
                                  QStringLiteral("N"));
    const QCommandLineOption pace(
        QStringLiteral("pace"),
        QStringLiteral("Recibir y enviar en el tiempo que la línea tarda."));
    const QCommandLineOption log(QStringLiteral("log"),
                                 QStringLiteral("Escribir cada trama en ARCHIVO."),
                                 QStringLiteral("ARCHIVO"));
    const QCommandLineOption drop(QStringLiteral("drop"),
                                  QStringLiteral("Dejar sin respuesta una de cada N peticiones."),
                                  QStringLiteral("N"));
    const QCommandLineOption dropOnce(
        QStringLiteral("drop-once"),
        QStringLiteral("Dejar sin respuesta solo la petición N de toda la "
                       "ejecución."),
        QStringLiteral("N"));
    const QCommandLineOption corrupt(
        QStringLiteral("corrupt"),
        QStringLiteral("Responder una de cada N peticiones con un checksum "
                       "erróneo."),
        QStringLiteral("N"));
    const QCommandLineOption partial(
        QStringLiteral("partial"),
        QStringLiteral("Enviar solo 12 bytes de una de cada N respuestas."), QStringLiteral("N"));
    const QCommandLineOption garbageBefore(
        QStringLiteral("garbage-before"),
        QStringLiteral("Poner de 1 a 19 bytes de basura en la línea antes de una de cada N "
                       "respuestas y callar luego 200 ms (cuatro veces la pausa de recepción del "
                       "PC)."),
        QStringLiteral("N"));
    const QCommandLineOption garbageAfter(
        QStringLiteral("garbage-after"),
        QStringLiteral("Poner de 1 a 19 bytes de basura en la línea justo detrás de una de cada N "
                       "respuestas."),
        QStringLiteral("N"));
    const QCommandLineOption twice(
        QStringLiteral("twice"),
        QStringLiteral("Enviar dos veces seguidas una de cada N respuestas."), QStringLiteral("N"));
    const QCommandLineOption late(
        QStringLiteral("late"),
        QStringLiteral(
            "Retener una de cada N respuestas --late-ms milisegundos, más allá del perro "
            "guardián del PC."),
        QStringLiteral("N"));
    const QCommandLineOption lateMs(
        QStringLiteral("late-ms"),
        QStringLiteral("Cuánto retiene --late una respuesta (2500 si no se indica, más que los 2 s "
                       "del perro guardián del configurador)."),
        QStringLiteral("MS"));
    const QCommandLineOption stallOnce(
        QStringLiteral("stall-once"),
        QStringLiteral("Detenerse en la petición N de toda la ejecución: su respuesta sale recién "
                       "cuando llega la petición siguiente, justo antes de la respuesta a esta, "
                       "como un nodo detenido y reanudado."),
        QStringLiteral("N"));
    const QCommandLineOption delay(
        QStringLiteral("delay"), QStringLiteral("Esperar MS milisegundos antes de cada respuesta."),
        QStringLiteral("MS"));
    const QCommandLineOption flip(
        QStringLiteral("flip"),
        QStringLiteral(
            "Invertir los bits del byte POSICIÓN (0-255) de la memoria del nodo tras cada "
            "escritura que lo cubra, como haría una celda defectuosa; puede darse más de "
            "una vez."),
        QStringLiteral("POSICIÓN"));
    // Options are registered in this order, which is the order the help text lists them.
    parser.addOptions({help,  link, model,    sw,        framing, baud,          pace,
                       log,   drop, dropOnce, corrupt,   partial, garbageBefore, garbageAfter,
                       twice, late, lateMs,   stallOnce, delay,   flip});

    // Unknown options and options missing their value stop parsing here.
    if (!parser.parse(arguments)) return UsageError{toolcli::refusalText(parser)};
    // Help takes priority over every check below, including the missing --link check.
    if (parser.isSet(help)) return HelpRequested{parser.helpText()};
    // No positional argument is accepted, and only the first extra one is named in the error.
    if (!parser.positionalArguments().isEmpty())
        return UsageError{
            QStringLiteral("Sobra el argumento \"%1\".").arg(parser.positionalArguments().first())};

    Options o;
    o.link = parser.value(link);
    // --link is the only required option.
    if (o.link.isEmpty())
        return UsageError{
            QStringLiteral("Falta --link RUTA: el enlace hacia el dispositivo del nodo.")};

    if (parser.isSet(model)) {
        // The model is a 16-bit field, so values above 65535 are refused instead of being
        // truncated.
        const auto v = intIn(parser.value(model), 0, 65535);
        if (!v) return UsageError{QStringLiteral("--model toma un código de 0 a 65535.")};
        o.identity.model = static_cast<std::uint16_t>(*v);
    }
    if (parser.isSet(sw)) {
        // Needs one to three digits, a dot, and exactly two digits: "1.15" gives 1 and 15, while
        // "1.5" is refused, and so is "300.00" because its major exceeds 255.
        static const QRegularExpression form(QStringLiteral("^(\\d{1,3})\\.(\\d\\d)$"));
        const auto m = form.match(parser.value(sw));
        const auto major = m.hasMatch() ? intIn(m.captured(1), 0, 255) : std::nullopt;
        if (!major) return UsageError{QStringLiteral("--sw toma una versión como 1.15.")};
        o.identity.swMajor = static_cast<std::uint8_t>(*major);
        // The minor part always has exactly two digits, so it is 0..99 and fits a byte.
        o.identity.swMinor = static_cast<std::uint8_t>(m.captured(2).toInt());
    }
    if (parser.isSet(framing)) {
        // Case is ignored, so "8e2" is accepted.
        const QString f = parser.value(framing).toUpper();
        if (f == QLatin1String("8E2"))
            o.framing = Framing::E2;
        else if (f == QLatin1String("8N1"))
            o.framing = Framing::N1;
        else
            return UsageError{QStringLiteral("--framing es 8E2 u 8N1.")};
    }
    if (parser.isSet(baud)) {
        // The speed is only range-checked; it is not matched against a list of standard speeds.
        const auto v = intIn(parser.value(baud), 50, 4'000'000);
        if (!v) return UsageError{QStringLiteral("--baud toma una velocidad de 50 a 4000000.")};
        o.baud = *v;
    }
    o.pace = parser.isSet(pace);
    // Stays empty when --log is not given.
    o.logFile = parser.value(log);

    // Binds each every-Nth option to its Options field by reference, so one loop below parses and
    // stores them all.
    const struct {
        const QCommandLineOption& option;
        int& value;
    } everyNth[] = {{drop, o.faults.drop},
                    {dropOnce, o.faults.dropOnce},
                    {corrupt, o.faults.corrupt},
                    {partial, o.faults.partial},
                    {garbageBefore, o.faults.garbageBefore},
                    {garbageAfter, o.faults.garbageAfter},
                    {twice, o.faults.twice},
                    {late, o.faults.late},
                    {stallOnce, o.faults.stallOnce}};
    for (const auto& e : everyNth) {
        if (!parser.isSet(e.option)) continue;
        // Zero is refused: every count starts at 1 and is capped at one million.
        const auto v = intIn(parser.value(e.option), 1, 1'000'000);
        if (!v)
            return UsageError{
                // names().first() is the option's long name, so the message reads, for example,
                // "--drop-once toma un número desde 1.".
                QStringLiteral("--%1 toma un número desde 1.").arg(e.option.names().first())};
        e.value = *v;
    }
    if (parser.isSet(delay)) {
        // The delay is capped at 600000 ms, which is ten minutes.
        const auto v = intIn(parser.value(delay), 0, 600'000);
        if (!v) return UsageError{QStringLiteral("--delay toma milisegundos de 0 a 600000.")};
        o.delayMs = *v;
    }
    if (parser.isSet(lateMs)) {
        const auto v = intIn(parser.value(lateMs), 0, 600'000);
        if (!v) return UsageError{QStringLiteral("--late-ms toma milisegundos de 0 a 600000.")};
        o.faults.lateMs = *v;
    }
    // --flip may be given more than once; each offset is range-checked and appended in order, and
    // duplicates are kept.
    for (const QString& offset : parser.values(flip)) {
        const auto v = intIn(offset, 0, Memory::Size - 1);
        if (!v)
            return UsageError{
                QStringLiteral("--flip toma una posición de la memoria del nodo de 0 a 255.")};
        o.flips.push_back(*v);
    }
    // The plain Options value converts into ParsedOptions on return.
    return o;
}

}  // namespace nodesim
