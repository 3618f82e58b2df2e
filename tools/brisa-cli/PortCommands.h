#pragma once

#include <QCommandLineParser>

namespace brisacli {

// brisa-cli ports: the serial devices of this machine and which COMn of Brisa.ini is each.
int runPorts(const QCommandLineParser& p);
// brisa-cli diagnostico: what stops the port from working, and the fix.
int runDiagnosis(const QCommandLineParser& p);

}  // namespace brisacli
