#pragma once

#include <QByteArray>

namespace testsupport {

// A program file made of `body` and every key that "Salvar" writes and `body` lacks, with its
// default value (all blocks free, none used, the RS-232/485 node with software 1.50): a file
// the loader takes as whole. Without `laterKeys`, the keys the program before this one did not
// write (the node, the TCP port) are left out too, unless `body` has them: a file of that
// program.
QByteArray wholeProgramFile(const QByteArray& body, bool laterKeys = true);

}  // namespace testsupport
