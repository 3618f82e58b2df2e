#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

// --progress: what a command prints on stdout for a program that runs it (fleet), one JSON
// line per block the node acknowledged and, last, one with the outcome. Written by the command
// and read by the fleet with the same keys and the same results.
namespace brisacli::progress {

// How a command ended: a refusal is final, a failure may go better on another try when the
// link failed (Outcome::linkFailed).
enum class Result { Ok, Failed, Refused };

// "ok", "fallo", "rechazado": the words of the outcome line, of the fleet's display and report.
QString resultText(Result r);
std::optional<Result> resultFrom(const QString& text);

// {"hechos": n, "total": t}
struct Step {
    int done = 0;
    int total = 0;
    bool operator==(const Step&) const = default;
};

// {"resultado", "mensaje", "bloques", "enlace": whether the link failed, "diferencias" (when
// not ok), "sinComparar"}
struct Outcome {
    Result result = Result::Failed;
    QString message;
    int blocks = 0;
    bool linkFailed = false;
    QStringList differences;  // one line per differing byte
    QStringList notCompared;  // what the node's memory cannot show
    bool operator==(const Outcome&) const = default;
};

QJsonObject lineOf(const Step& s);
QJsonObject lineOf(const Outcome& o);

// One line as the command printed it (without its newline). An outcome whose result is none of
// the three is a failure; a line that is neither step nor outcome, nothing.
using Line = std::variant<std::monostate, Step, Outcome>;
Line parseLine(const QByteArray& line);

// The message of a command that the user (or the fleet, for him) stopped.
QString stoppedText();

}  // namespace brisacli::progress
