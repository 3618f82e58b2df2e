#include <gtest/gtest.h>

#include "NumberText.h"

namespace {

using brisa::leadingNumber;
using brisa::parseInteger;

struct IntegerCase {
    const char16_t* text;
    std::optional<qint64> value;
};

// The texts a file or an entry field brings: signs, spaces, leading zeros, and the limits of
// the 64-bit range, one past them being no number at all (never a wrapped one).
TEST(NumberTextTest, ParseIntegerTakesWholeSignedNumbersOnly) {
    const IntegerCase cases[] = {
        {u"0", 0},
        {u"007", 7},
        {u"  42\t", 42},
        {u"+7", 7},
        {u"-0", 0},
        {u"-255", -255},
        {u"9223372036854775807", std::numeric_limits<qint64>::max()},
        {u"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {u"9223372036854775808", std::nullopt},
        {u"-9223372036854775809", std::nullopt},
        {u"99999999999999999999999", std::nullopt},
        {u"", std::nullopt},
        {u"   ", std::nullopt},
        {u"+", std::nullopt},
        {u"-", std::nullopt},
        {u"+-1", std::nullopt},
        {u"1 2", std::nullopt},
        {u"12a", std::nullopt},
        {u"1.0", std::nullopt},
        {u"1e3", std::nullopt},
        {u"\uFF11\uFF12", std::nullopt},  // full-width digits
        {u"\u0661", std::nullopt},        // an Arabic-Indic digit
    };
    for (const IntegerCase& c : cases)
        EXPECT_EQ(parseInteger(QStringView(c.text)), c.value)
            << QString::fromUtf16(c.text).toStdString();
}

TEST(NumberTextTest, LeadingNumberReadsTheDigitsBeforeAnythingElse) {
    const std::pair<const char16_t*, qint64> cases[] = {
        {u"12a", 12}, {u"", 0}, {u" -3x", -3}, {u"abc", 0}, {u"007", 7}, {u"+", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(leadingNumber(QStringView(text)), value)
            << QString::fromUtf16(text).toStdString();
}

}  // namespace
