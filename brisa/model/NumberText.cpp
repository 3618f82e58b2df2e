/*
 * Parses whole numbers and decimals from text, ignoring surrounding spaces. parseInteger takes an
 * optional sign and digits only, with nothing else allowed and no overflow past qint64.
 * leadingNumber keeps the digits at the head of a text and lets parseInteger read them.
 * parseDecimal reads with the C locale, so "." is the decimal point whatever the system's
 * language.
 */
#include "NumberText.h"

#include <QLocale>
#include <limits>

namespace brisa {

std::optional<qint64> parseInteger(QStringView text) {
    const QStringView t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    qsizetype i = (t[0] == u'-' || t[0] == u'+') ? 1 : 0;
    if (i == t.size()) return std::nullopt;
    // Summed on the negative side, which holds the one value more; beyond it, no number.
    qint64 v = 0;
    for (qsizetype k = i; k < t.size(); ++k) {
        if (t[k] < u'0' || t[k] > u'9') return std::nullopt;
        if (__builtin_mul_overflow(v, 10, &v) ||
            __builtin_sub_overflow(v, t[k].unicode() - u'0', &v))
            return std::nullopt;
    }
    // v already carries the minus: "-12" sums to -12, while "12" or "+12" is negated below, and a
    // positive text of 9223372036854775808 has no qint64.
    if (t[0] == u'-') return v;
    if (v == std::numeric_limits<qint64>::min()) return std::nullopt;
    return -v;
}

qint64 leadingNumber(QStringView text) {
    const QStringView t = text.trimmed();
    qsizetype end = (!t.isEmpty() && (t[0] == u'-' || t[0] == u'+')) ? 1 : 0;
    const qsizetype digitsFrom = end;
    while (end < t.size() && t[end] >= u'0' && t[end] <= u'9' && end - digitsFrom < 18) ++end;
    if (end == digitsFrom) return 0;
    return parseInteger(t.left(end)).value_or(0);
}

std::optional<double> parseDecimal(QStringView text) {
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok) return std::nullopt;
    return v;
}

}  // namespace brisa
