// The progress protocol: what a command writes with --progress, the fleet reads back whole.
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "Progress.h"
#include "QtPrinters.h"

namespace {

using namespace brisacli::progress;

// The compact form has no newlines of its own, so one object fills exactly one line.
QByteArray written(const QJsonObject& line) {
    return QJsonDocument(line).toJson(QJsonDocument::Compact);
}

TEST(Progress, EveryOutcomeAndStepReadsBackAsWritten) {
    // Covers each result, a true flag, a filled list in each of the two list fields, and a message
    // whose newline, quotes and non-ASCII letters must survive escaping.
    const Outcome outcomes[] = {
        {Result::Ok, "Programación completa", 17, false, {}, {"bloque 200 (correo)"}},
        {Result::Failed, "Error BL 007: el nodo no respondió.", 6, true, {}, {}},
        {Result::Failed,
         "El nodo difiere",
         31,
         false,
         {"221: esperado 01, leído 05 (Id 232)", "222: esperado 00, leído 01 (Baudios 232)"},
         {}},
        {Result::Refused, "Falta --port: el puerto serie del nodo.", 0, false, {}, {}},
        {Result::Refused, "línea uno\nlínea \"dos\"; ñ", 0, false, {}, {}},
    };
    for (const Outcome& o : outcomes) {
        SCOPED_TRACE(o.message.toStdString());
        const QByteArray line = written(lineOf(o));
        // JSON escapes the message's newline, so the whole outcome stays on one line.
        EXPECT_FALSE(line.contains('\n'));
        const Line read = parseLine(line);
        ASSERT_TRUE(std::holds_alternative<Outcome>(read)) << line.toStdString();
        EXPECT_EQ(std::get<Outcome>(read), o) << line.toStdString();
    }
    // Includes a step at zero and one whose two numbers are equal.
    for (const Step s : {Step{0, 2}, Step{5, 17}, Step{48, 48}}) {
        const Line read = parseLine(written(lineOf(s)));
        ASSERT_TRUE(std::holds_alternative<Step>(read));
        EXPECT_EQ(std::get<Step>(read), s);
    }
}

TEST(Progress, ResultWordsAreOneEachAndAStrangeOneIsAFailure) {
    for (Result r : {Result::Ok, Result::Failed, Result::Refused})
        EXPECT_EQ(resultFrom(resultText(r)), r) << resultText(r).toStdString();
    EXPECT_EQ(resultText(Result::Ok), "ok");
    EXPECT_EQ(resultText(Result::Refused), "rechazado");
    // Result words are matched exactly: 'OK' in upper case is not 'ok'.
    EXPECT_EQ(resultFrom("OK"), std::nullopt);
    // A child that says something else has not succeeded; nor is a stray line an outcome.
    const Line odd = parseLine(R"({"resultado":"bien","mensaje":"x","bloques":3})");
    ASSERT_TRUE(std::holds_alternative<Outcome>(odd));
    EXPECT_EQ(std::get<Outcome>(odd).result, Result::Failed);
    EXPECT_EQ(std::get<Outcome>(odd).blocks, 3);
    // Empty text, plain text, JSON with no result key, an array and truncated JSON all read as no
    // protocol line.
    for (const char* stray : {"", "Programando", "{\"otro\": 1}", "[1,2]", "{\"resultado\""})
        EXPECT_TRUE(std::holds_alternative<std::monostate>(parseLine(stray))) << stray;
}

}  // namespace
