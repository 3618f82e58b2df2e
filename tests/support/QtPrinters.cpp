/*
 * Gives gtest readable printers for Qt types: a QString as quoted UTF-8 text, a QStringList in
 * brackets with items split by bars, and a QByteArray as spaced hex.
 */
#include "QtPrinters.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testing::internal {

void UniversalPrinter<QString>::Print(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

void UniversalPrinter<QStringList>::Print(const QStringList& l, std::ostream* os) {
    *os << "[";
    // The separator goes before every item except the first.
    for (qsizetype i = 0; i < l.size(); ++i) *os << (i ? " | " : "") << l[i].toStdString();
    *os << "]";
}

void UniversalPrinter<QByteArray>::Print(const QByteArray& b, std::ostream* os) {
    *os << "hex " << b.toHex(' ').toStdString();
}

}  // namespace testing::internal
