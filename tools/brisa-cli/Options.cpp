/*
 * One table of every option drives parsing, help and command lines built for other runs.
 * parserOptions turns the rows of a subcommand's groups into parser options and optionHelp lays
 * out their texts; isSet and value then read a parsed line by Option rather than by name, through
 * optionRow, and commandLine builds an argument list back from Options. The table is built once,
 * on the first call, and every function reads that one list.
 */
#include "Options.h"

#include <QtGlobal>
#include <cstring>

namespace brisacli {

// Rows follow the enum's order, which is the help's order. groups is a bit set: --port is in
// LinkOptions and in PortOnlyOption, so a subcommand that takes PortOnlyOption alone gets --port
// without --baud or --trace.
const QList<OptionRow>& optionTable() {
    using O = Option;
    static const QList<OptionRow> table{
        {O::Port, "port", "P", LinkOptions | PortOnlyOption,
         "puerto serie: un dispositivo (/dev/ttyUSB0), la dirección de un\n"
         "servidor de puertos (tcp://SERVIDOR:PUERTO, rfc2217://SERVIDOR:PUERTO,\n"
         "o tcp+tls:// / rfc2217+tls:// con ?ca=ARCHIVO o ?pin=ARCHIVO y\n"
         "&cert=ARCHIVO&key=ARCHIVO), o COMn / n (de 1 a 8) según la sección\n"
         "Puertos de Brisa.ini (junto al programa, o en ~/.config/brisa/ si el\n"
         "programa está instalado)"},
        {O::Baud, "baud", "N", LinkOptions, "velocidad del enlace con el nodo (1200 a 19200)"},
        {O::PlcPort, "plc-port", "A|B", LinkOptions,
         "entramado del enlace: A = 8E2, B = 8N1 (B si no se indica)"},
        {O::Trace, "trace", "F", LinkOptions,
         "escribir en F cada trama enviada y recibida, como el monitor de tramas;\n"
         "F se reemplaza entero al terminar (legible solo por su dueño) y las\n"
         "contraseñas del nodo aparecen como **"},
        {O::TraceSecrets, "trace-secrets", nullptr, LinkOptions,
         "con --trace: las contraseñas tal como se enviaron"},
        {O::Node, "node", "232|eth", NodeOptions,
         "tipo de nodo (el del archivo si no se indica; 232 si el\n"
         "archivo no lo dice)"},
        {O::Sw, "sw", "X.XX", NodeOptions,
         "versión de software del nodo (la del archivo si no se indica)"},
        {O::Memh, "memh", nullptr, NodeOptions, "activar memoria alta"},
        {O::TcpPort, "tcp-port", "N", NodeOptions, "puerto TCP del nodo Ethernet"},
        {O::Json, "json", nullptr, JsonOption, "salida en JSON"},
        {O::Verify, "verify", nullptr, VerifyOption,
         "tras programar, leer la memoria del nodo y compararla con la imagen\n"
         "de la configuración cargada y con lo enviado (lo que no queda en\n"
         "esa memoria, como el correo del nodo Ethernet, se nombra sin comparar)"},
        {O::Save, "save", "F.nd", SaveOption, "guardar la memoria leída del nodo (301 bytes)"},
        {O::Nod, "nod", "F.nod", NodOption,
         "readback: descompilar lo leído y guardarlo como archivo de programa;\n"
         "inspect: la lista capturada pasada a programa, guardada así"},
        {O::Seconds, "seconds", "N", SecondsOption,
         "inspect: cuántos segundos escuchar (1 a 3600)"},
        {O::Progress, "progress", nullptr, ProgressOption,
         "program, audit, query: en la salida, una línea JSON por bloque\n"
         "confirmado por el nodo y una última con el resultado"},
        {O::Jobs, "jobs", "N", FleetOptions,
         "cuántos nodos a la vez (uno por puerto distinto si no se indica);\n"
         "nunca dos a la vez en un mismo puerto",
         "fleet"},
        {O::Retries, "retries", "K", FleetOptions,
         "repetir hasta K veces un nodo cuyo enlace falló (no un rechazo)", "fleet"},
        {O::Report, "report", "F", FleetOptions,
         "escribir el resultado de cada nodo en F (.json o .csv)", "fleet"},
        {O::Check, "check", nullptr, FleetOptions,
         "solo revisar el plan (y que cada dispositivo local exista)", "fleet"},
    };
    return table;
}

const OptionRow& optionRow(Option o) {
    // A linear search; each of the 19 Option values has a row, so for them the loop returns before
    // Q_UNREACHABLE.
    for (const OptionRow& s : optionTable())
        if (s.option == o) return s;
    Q_UNREACHABLE();
}

QString flag(Option o) { return QStringLiteral("--") + QLatin1String(optionRow(o).name); }

bool isSet(const QCommandLineParser& p, Option o) {
    const QString name = QLatin1String(optionRow(o).name);
    // optionNames lists only the recognized options found on the line, so isSet is asked only
    // about a name the parser knows, and an option this subcommand does not take reads false.
    return p.optionNames().contains(name) && p.isSet(name);
}

QString value(const QCommandLineParser& p, Option o) {
    return isSet(p, o) ? p.value(QLatin1String(optionRow(o).name)) : QString();
}

// A row is taken when any of its groups is in `groups`, a bitwise OR of OptionGroup flags; a row
// with a valueName takes a value, one without is a switch. No description is set: the help comes
// from optionHelp.
QList<QCommandLineOption> parserOptions(int groups) {
    QList<QCommandLineOption> options;
    for (const OptionRow& s : optionTable()) {
        if (!(s.groups & groups)) continue;
        if (s.valueName)
            options << QCommandLineOption(QLatin1String(s.name), QString(),
                                          QString::fromUtf8(s.valueName));
        else
            options << QCommandLineOption(QLatin1String(s.name));
    }
    return options;
}

QString optionHelp(int groups, const char* with) {
    // The texts start in one column; a label too long for it is set apart by two spaces.
    constexpr qsizetype Column = 15;
    const QString indent(2 + Column, QLatin1Char(' '));
    QString text;
    for (const OptionRow& s : optionTable()) {
        if (!(s.groups & groups)) continue;
        // With no `with`, only rows without listedWith are listed; with one, only rows whose
        // listedWith equals it, so the fleet options appear only in the help asked for "fleet".
        if ((s.listedWith == nullptr) != (with == nullptr)) continue;
        if (with && std::strcmp(s.listedWith, with) != 0) continue;
        QString label = QStringLiteral("--") + QLatin1String(s.name);
        if (s.valueName) label += QLatin1Char(' ') + QString::fromUtf8(s.valueName);
        // Worked: "--port P" has 8 characters and is padded to 15, so its text starts at column
        // 17, after the two-space margin; "--trace-secrets" has exactly 15, not fewer, so it gets
        // two spaces instead and its text starts at column 19.
        label = label.size() < Column ? label.leftJustified(Column) : label + QStringLiteral("  ");
        QString help = QString::fromUtf8(s.help);
        help.replace(QLatin1Char('\n'), QLatin1Char('\n') + indent);
        text += QStringLiteral("  ") + label + help + QLatin1Char('\n');
    }
    return text;
}

// Example: ("program", "a.nod", {{Port, "COM2"}, {Memh, ""}}) gives program a.nod --port COM2
// --memh; a switch's value is dropped and an empty file adds nothing.
QStringList commandLine(const QString& subcommand, const QString& file,
                        const QList<std::pair<Option, QString>>& options) {
    QStringList args{subcommand};
    if (!file.isEmpty()) args << file;
    for (const auto& [option, value] : options) {
        args << flag(option);
        if (optionRow(option).valueName) args << value;
    }
    return args;
}

}  // namespace brisacli
