#pragma once

#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <functional>

#include "Options.h"

namespace brisacli {

struct Subcommand {
    QString name;
    QString synopsis;  // the usage line after "brisa-cli "
    int options;       // OptionGroup flags
    // Runs with the parsed command line (its file given, when it takes one); returns the exit
    // status.
    std::function<int(const QCommandLineParser&)> run;
    bool takesFile = true;  // one argument (a program file, unless it says otherwise); or none
    QString missingArgument = QStringLiteral("Falta el archivo de programa (.nod).");
    // What it does, for the help, when the usage line does not say enough; its own options
    // (OptionRow::listedWith) follow it, then `notes`.
    QString about = {};
    QString notes = {};
};

// Every subcommand, in the order the usage text lists them. New ones are added here.
const QList<Subcommand>& subcommands();

// The whole usage, for "brisa-cli --help".
QString usageText();
// One subcommand's usage, its options and what it does, for "brisa-cli VERB --help".
QString usageText(const Subcommand& c);

}  // namespace brisacli
