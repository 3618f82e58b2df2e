#pragma once

#include <QCommandLineParser>

namespace brisacli {

// brisa-cli compile: the scan list and the compiler's report of a program file.
int runCompile(const QCommandLineParser& p);
// brisa-cli image: the configuration image the node would get, block by block.
int runImage(const QCommandLineParser& p);

}  // namespace brisacli
