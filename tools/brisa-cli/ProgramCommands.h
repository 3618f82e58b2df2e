#pragma once

#include <QCommandLineParser>

namespace brisacli {

// brisa-cli program: sends a program file to the node, and with --verify reads it back to compare.
int runProgram(const QCommandLineParser& p);
// brisa-cli audit: reads the node's memory and compares it with what the file would program.
int runAudit(const QCommandLineParser& p);

}  // namespace brisacli
