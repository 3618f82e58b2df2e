#pragma once

#include <QString>

// Text that came from a file (a plan's names and paths, a program file's contents, what a
// child read from them) on its way to a terminal or a spreadsheet. A terminal takes escape
// sequences as orders (move the cursor, retitle the window, rewrite the lines above), and a
// spreadsheet takes a cell that starts with "=" as a formula to run.
namespace brisacli {

// Without control characters (C0, DEL, C1) and the marks that reorder text on screen; line
// breaks and tabs stay.
QString printable(const QString& text);
// The same on one line: line breaks and tabs become spaces.
QString oneLine(const QString& text);
// A CSV cell: printable, a leading "=", "+", "-" or "@" guarded with "'", quoted where it holds
// a separator, a quote or a line break (or was guarded).
QString csvCell(const QString& text);

}  // namespace brisacli
