// The libFuzzer dictionary of the file targets (tests/fuzz/files.dict) is the field table's
// sections and keys and the texts the files are made of. When the table changes, this test
// fails and prints the dictionary to commit.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include "ConfigFields.h"

namespace {

QByteArray quoted(const QByteArray& text) {
    QByteArray q = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            q += '\\' + QByteArray(1, c);
        else if (quint8(c) < 0x20 || quint8(c) >= 0x7f)
            q += "\\x" + QByteArray::number(quint8(c), 16).rightJustified(2, '0');
        else
            q += c;
    }
    return q + "\"\n";
}

QByteArray dictionary() {
    QByteArray d =
        "# libFuzzer dictionary of the program and settings files (ini_file, program_file):\n"
        "# every section and key of the field table (brisa/model/ConfigFields.cpp), flags,\n"
        "# list separators and line ends. Written by FuzzDictionaryTest: do not edit.\n";
    QStringList sections, keys;
    for (const brisa::ConfigField& f : brisa::configFields()) {
        if (!sections.contains(f.section)) sections << f.section;
        if (!keys.contains(f.key)) keys << f.key;
    }
    for (const QString& s : sections) d += quoted('[' + s.toLatin1() + ']');
    for (const QString& k : keys) d += quoted(k.toLatin1() + '=');
    for (const char* t : {"True", "False", "1.50", ",", "000,", "=", ";", "\r\n", "\n", "\r"})
        d += quoted(t);
    return d;
}

TEST(FuzzDictionary, HoldsEverySectionAndKeyOfTheFieldTable) {
    QFile f(QStringLiteral(FUZZ_DIR "/files.dict"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << FUZZ_DIR "/files.dict";
    const QByteArray expected = dictionary();
    EXPECT_EQ(f.readAll(), expected) << "write this into tests/fuzz/files.dict:\n"
                                     << expected.toStdString();
}

}  // namespace
