#include "ShownText.h"

namespace brisacli {

namespace {

// Marks that change the order in which a terminal or an editor shows the characters around
// them, so that what is shown is not what is there.
bool reorders(char16_t c) {
    return c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

QString printable(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool control = u < 0x20 || (u >= 0x7F && u <= 0x9F);
        if ((control && u != u'\n' && u != u'\t') || reorders(u)) continue;
        out += c;
    }
    return out;
}

QString oneLine(const QString& text) {
    QString out = printable(text);
    out.replace(u'\n', u' ').replace(u'\t', u' ');
    return out;
}

QString csvCell(const QString& text) {
    QString cell = printable(text);
    const bool formula = !cell.isEmpty() &&
                         (cell[0] == u'=' || cell[0] == u'+' || cell[0] == u'-' || cell[0] == u'@');
    if (formula) cell.prepend(u'\'');
    if (!formula && !cell.contains(u',') && !cell.contains(u'"') && !cell.contains(u'\n'))
        return cell;
    cell.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + cell + u'"';
}

}  // namespace brisacli
