#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace brisacli {

// What a subcommand accepts besides its file: an option belongs to one or more groups, a
// subcommand takes the options of its groups.
enum OptionGroup {
    NodeOptions = 1,       // --node, --sw, --memh, --tcp-port
    LinkOptions = 2,       // --port, --baud, --plc-port, --trace, --trace-secrets
    JsonOption = 4,        // --json
    SaveOption = 8,        // --save
    VerifyOption = 16,     // --verify
    NodOption = 32,        // --nod
    SecondsOption = 64,    // --seconds
    PortOnlyOption = 128,  // --port alone
    ProgressOption = 256,  // --progress
    FleetOptions = 512,    // --jobs, --retries, --report, --check
};

// Every option of brisa-cli, in the order the help lists them.
enum class Option {
    Port,
    Baud,
    PlcPort,
    Trace,
    TraceSecrets,
    Node,
    Sw,
    Memh,
    TcpPort,
    Json,
    Verify,
    Save,
    Nod,
    Seconds,
    Progress,
    Jobs,
    Retries,
    Report,
    Check,
};

// One row of the option table: what the parser takes and what the help says of it.
struct OptionRow {
    Option option;
    const char* name;       // without the dashes
    const char* valueName;  // as the help shows the value; none: a switch
    int groups;             // OptionGroup flags
    // The help lines after the option and its value; lines after the first are indented to
    // the same column.
    const char* help;
    // The help lists the option with this subcommand's description rather than among the
    // options every subcommand shares; none: among those.
    const char* listedWith = nullptr;
};

const QList<OptionRow>& optionTable();
const OptionRow& optionRow(Option o);

// "--port": the option as a command line names it.
QString flag(Option o);

// The options the parser takes for a subcommand of these groups.
QList<QCommandLineOption> parserOptions(int groups);

// Whether the command line gave the option; false for one its subcommand does not take.
bool isSet(const QCommandLineParser& p, Option o);
// The option's value as given (empty when it was not).
QString value(const QCommandLineParser& p, Option o);

// The help lines of the options of these groups that are listed `with` a subcommand (none: the
// shared options), each "  --port P       text".
QString optionHelp(int groups, const char* with = nullptr);

// A brisa-cli command line for a program to run: the subcommand, its file (if any), then each
// option with its value (a switch: none), named from the option table.
QStringList commandLine(const QString& subcommand, const QString& file,
                        const QList<std::pair<Option, QString>>& options);

}  // namespace brisacli
