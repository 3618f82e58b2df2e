#pragma once

#include <QCommandLineParser>

namespace brisacli {

// brisa-cli readback: the node's memory as "Programa recuperado" shows it; saved when asked.
int runReadBack(const QCommandLineParser& p);
// brisa-cli query: the node's identity, as "Consultar" shows it.
int runQuery(const QCommandLineParser& p);
// brisa-cli mode inspect|normal: switches the node's inspection mode.
int runMode(const QCommandLineParser& p);
// brisa-cli inspect: listens to the bus through an inspected node for some seconds.
int runInspect(const QCommandLineParser& p);

}  // namespace brisacli
