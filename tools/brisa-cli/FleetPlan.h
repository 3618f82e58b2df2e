#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <variant>

#include "PortOption.h"

// A plant's plan for `brisa-cli fleet`: one row per node, as a spreadsheet exports it.
namespace brisacli::fleet {

// One record of a CSV file and the line of the file it starts on (1 for the header).
struct CsvRecord {
    int line = 0;
    QStringList fields;
};

// The text of a file as a spreadsheet writes it: UTF-8 (a byte order mark dropped), or
// Windows-1252 when the bytes are no valid UTF-8.
QString decodeSpreadsheetText(const QByteArray& bytes);

// The records of CSV text: "," or ";" as separator, whichever the first line holds more of
// outside quotes; quoted fields may hold separators, doubled quotes and line breaks. Why the
// text cannot be read otherwise (an unterminated quote), naming the line.
std::variant<QList<CsvRecord>, QString> readCsv(const QString& text);

enum class Action { Program, Verify, Audit, Query };
QString actionName(Action a);  // "program", "verify", "audit", "query"

struct PlanRow {
    int line = 0;  // where the row starts in the plan file
    QString name;
    QString portText;  // as written: passed to brisa-cli unchanged
    PortChoice port;
    QString portKey;  // the device itself, whatever name the row gives it: one row at a time
    QString file;     // absolute path, empty for a query
    QString node;     // "232", "eth" or empty (the file's)
    QString sw;       // "X.XX" or empty (the file's)
    Action action = Action::Program;
};

// Whether a program file can be sent to the node a row names, as `brisa-cli program` checks it
// before the first frame; why not otherwise.
using FileCheck = std::function<std::optional<QString>(const PlanRow&)>;

struct Plan {
    QList<PlanRow> rows;
    QStringList faults;  // one line per bad row or column, "Fila 3 (bomba-2): ..."
};

// Reads and checks a plan: columns (English or Spanish names, any order), every row's values,
// its port (`settingsFile` maps COMn) and, through `checkFile`, its program file, relative to
// `planFolder`. Rows whose cells are all empty are left out, as spreadsheets export them.
Plan readPlan(const QString& text, const QString& planFolder, const QString& settingsFile,
              const FileCheck& checkFile);

}  // namespace brisacli::fleet
