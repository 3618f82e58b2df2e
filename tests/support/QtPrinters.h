#pragma once

// Readable failure messages for Qt strings (gtest would print them as arrays of code units).
// Every test translation unit gets this header first (see CMakeLists.txt), so it names the Qt
// types without including their headers, which would clash with C libraries' own (glib's
// "signals").

#include <QtCore/qcontainerfwd.h>
#include <gtest/gtest.h>

class QByteArray;
class QString;

namespace testing::internal {
template <>
class UniversalPrinter<QString> {
  public:
    static void Print(const QString& s, std::ostream* os);
};
template <>
class UniversalPrinter<QStringList> {
  public:
    static void Print(const QStringList& l, std::ostream* os);
};
template <>
class UniversalPrinter<QByteArray> {
  public:
    static void Print(const QByteArray& b, std::ostream* os);
};
}  // namespace testing::internal
