#pragma once

#include <QCommandLineParser>

namespace brisacli::fleet {

// `brisa-cli fleet PLAN`: checks every row of the plan, then runs each as its own brisa-cli
// process, several at once but never two on one port, and reports every node's outcome.
int runFleet(const QCommandLineParser& p);

}  // namespace brisacli::fleet
