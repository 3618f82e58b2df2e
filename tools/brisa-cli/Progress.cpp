/*
 * Turns a command's progress into JSON objects and turns printed lines back into values, using one
 * set of keys for both directions. `lineOf` builds a step object (done and total) or an outcome
 * object, and the caller prints it as one line. `parseLine` reads that line back as a `Step`, an
 * `Outcome` or nothing. `resultText` and `resultFrom` map the three results to their words and
 * back.
 */
#include "Progress.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace brisacli::progress {

namespace {

// The keys, written and read only here.
const QString Done = QStringLiteral("hechos");
const QString Total = QStringLiteral("total");
const QString ResultKey = QStringLiteral("resultado");
const QString Message = QStringLiteral("mensaje");
const QString Blocks = QStringLiteral("bloques");
const QString Link = QStringLiteral("enlace");
const QString Differences = QStringLiteral("diferencias");
const QString NotCompared = QStringLiteral("sinComparar");

// A value that is not an array gives an empty list, and an element that is not a string becomes an
// empty string.
QStringList strings(const QJsonValue& v) {
    QStringList list;
    for (const QJsonValue& e : v.toArray()) list << e.toString();
    return list;
}

}  // namespace

QString resultText(Result r) {
    switch (r) {
        case Result::Ok:
            return QStringLiteral("ok");
        case Result::Failed:
            return QStringLiteral("fallo");
        case Result::Refused:
            return QStringLiteral("rechazado");
    }
    // Reached only for a value outside the three enumerators, which is reported as a failure.
    return QStringLiteral("fallo");
}

std::optional<Result> resultFrom(const QString& text) {
    // Each result's word is produced and compared in turn, so the two directions cannot drift
    // apart. Any other text, including empty text, gives nullopt.
    for (Result r : {Result::Ok, Result::Failed, Result::Refused})
        if (text == resultText(r)) return r;
    return std::nullopt;
}

QJsonObject lineOf(const Step& s) { return {{Done, s.done}, {Total, s.total}}; }

QJsonObject lineOf(const Outcome& o) {
    QJsonObject line{{ResultKey, resultText(o.result)},
                     {Message, o.message},
                     {Blocks, o.blocks},
                     {Link, o.linkFailed},
                     {NotCompared, QJsonArray::fromStringList(o.notCompared)}};
    // An ok outcome carries no differences key; `parseLine` then reads an empty list.
    if (o.result != Result::Ok) line.insert(Differences, QJsonArray::fromStringList(o.differences));
    return line;
}

Line parseLine(const QByteArray& text) {
    // Invalid JSON, or JSON that is not an object, gives an empty object, and that falls through
    // to monostate.
    const QJsonObject o = QJsonDocument::fromJson(text).object();
    // The outcome keys are checked before the step keys, so a line holding both keys is read as an
    // outcome.
    if (o.contains(ResultKey)) {
        return Outcome{resultFrom(o.value(ResultKey).toString()).value_or(Result::Failed),
                       o.value(Message).toString(),
                       o.value(Blocks).toInt(),
                       o.value(Link).toBool(),
                       strings(o.value(Differences)),
                       strings(o.value(NotCompared))};
    }
    if (o.contains(Done)) return Step{o.value(Done).toInt(), o.value(Total).toInt()};
    return std::monostate{};
}

QString stoppedText() { return QStringLiteral("Detenido por el usuario"); }

}  // namespace brisacli::progress
