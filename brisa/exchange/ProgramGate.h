#pragma once

#include <QString>
#include <QStringList>

#include "Session.h"
#include "compiler/ScanList.h"
#include "form/MainForm.h"

namespace brisa::exchange {

// What "Compilar" takes from the window: the used list, the priority fields, and what the
// chosen node needs that the window may lack.
compiler::ScanInput scanInput(const form::MainForm& form, const Session& session,
                              const QString& decimalSeparator);

// The one check before anything is sent to the node, whatever filled the window (a file,
// "Descompilar", "A programa", the menus, brisa-cli): every field that the image for the
// chosen node carries against the record's description (ConfigFields), the block program's
// invariant, the compiled scan list, and what the node can take. One line per fault, in the
// compile report's style, naming the field; empty when the image may go out.
QStringList programFaults(form::MainForm& form, const Session& session);

}  // namespace brisa::exchange
