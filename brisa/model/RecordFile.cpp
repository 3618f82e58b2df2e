#include "RecordFile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "NumberText.h"

namespace brisa {

namespace {

const QString Sets = QStringLiteral("Sets");
const QString Net = QStringLiteral("Net");
const QString Prog = QStringLiteral("Prog");

// A whole number with too many digits for any field ("99999999999999999999").
bool hugeNumber(const QString& text) {
    const QString t = text.trimmed();
    const qsizetype from = t.startsWith(u'-') || t.startsWith(u'+') ? 1 : 0;
    if (t.size() == from) return false;
    for (qsizetype i = from; i < t.size(); ++i)
        if (t[i] < u'0' || t[i] > u'9') return false;
    return true;
}

// The keys a whole program file holds and `file` lacks: every key the program before this one
// wrote, and, in a file that has any of the keys this one added, all of those too.
QStringList missingProgramKeys(const IniFile& file) {
    bool later = false;
    for (const ConfigField& field : configFields())
        if (field.laterKey && file.value(field.section, field.key)) later = true;
    return missingKeys(file,
                       [later](const ConfigField& f) { return f.saved && (later || !f.laterKey); });
}

// "a, b, c, …": the first few names, then an ellipsis for the rest.
QString someOf(const QStringList& names, int shown) {
    QString text = names.mid(0, shown).join(QStringLiteral(", "));
    if (names.size() > shown) text += QStringLiteral(", …");
    return text;
}

// A line of the file as a message quotes it: short, whole or with an ellipsis.
QString quotedLine(const QString& line) {
    constexpr int Shown = 40;
    const QString t = line.trimmed();
    return u'"' + (t.size() > Shown ? t.left(Shown) + QStringLiteral("…") : t) + u'"';
}

}  // namespace

QString joinList(const QStringList& items) {
    QString s;
    for (const QString& item : items) s += item + u',';
    return s;
}

QStringList splitList(const QString& list) {
    QStringList pieces = list.split(u',');
    if (pieces.last().isEmpty()) pieces.removeLast();
    return pieces;
}

QStringList missingKeys(const IniFile& file,
                        const std::function<bool(const ConfigField&)>& wanted) {
    QStringList missing, sections;
    for (const ConfigField& field : configFields()) {
        if (!wanted(field) || file.value(field.section, field.key)) continue;
        if (sections.isEmpty()) sections = file.sections() << QString();  // looked at once
        const QString name = sections.contains(field.section, Qt::CaseInsensitive)
                                 ? field.key
                                 : u'[' + field.section + u']';
        if (!missing.contains(name)) missing << name;
    }
    return missing;
}

// Why the file cannot be one of `kind` whatever its values; `file` is `read` without a last line
// that lacks its end. Random bytes, an empty or a text file would load as an empty program, and
// programming it would wipe the node's scan list. Every line the program writes ends with a
// line end: a program file whose last line does not may have been cut short anywhere, its value
// too ("BlockUsed=000,001,002,00"); one cut where a line ends lacks the keys after the cut.
// Either is refused: the rest of the file is part of the truth.
std::optional<QString> structuralDamage(const IniFile& read, const IniFile& file,
                                        ConfigFileKind kind) {
    std::optional<QString> damage = file.damage();
    if (damage || kind != ConfigFileKind::Program) return damage;
    const QStringList sections = file.sections();
    const QString all[] = {Sets, Net, Prog};
    if (std::none_of(std::begin(all), std::end(all),
                     [&](const QString& s) { return sections.contains(s, Qt::CaseInsensitive); }))
        return QStringLiteral("le faltan las secciones [Sets], [Net] y [Prog]");
    if (const auto unended = read.unendedLastLine())
        return QStringLiteral("la última línea, %1, está incompleta: ¿el archivo está cortado?")
            .arg(quotedLine(*unended));
    if (const QStringList missing = missingProgramKeys(file); !missing.isEmpty())
        return QStringLiteral("falta %1: ¿el archivo está cortado?").arg(someOf(missing, 3));
    return std::nullopt;
}

std::optional<qint16> versionPosition(const QString& text) {
    const auto v = parseDecimal(text.trimmed());
    if (!v) return std::nullopt;
    const long hundredths = std::lround(*v * 100);
    if (std::abs(*v * 100 - double(hundredths)) > 1e-6) return std::nullopt;
    const long position = hundredths - 100;
    if (position < 0 || position >= limits::SoftVersions) return std::nullopt;
    return qint16(position);
}

RecordReader::RecordReader(const IniFile& file, ConfigFileKind kind, Shown shown)
    : file_(file), kind_(kind), shown_(std::move(shown)) {}

void RecordReader::read(const ConfigField& field, NodeConfig& c) {
    if (failed() || field.readApart) return;
    // A program file names its version in VerNodo; SoftVer belongs to the settings file,
    // whose version list writes it.
    if (!field.saved && kind_ == ConfigFileKind::Program) return;
    const auto text = file_.value(field.section, field.key);
    if (!text) return;  // keeps the default already in the record
    switch (field.kind) {
        case ConfigField::Kind::Number:
        case ConfigField::Kind::Position: {
            // A position outside its list is the fill's to skip: the list knows its size.
            const auto n = parseInteger(*text);
            if (!n || *n < std::numeric_limits<qint16>::min() ||
                *n > std::numeric_limits<qint16>::max()) {
                badKey = field.key;
                return;
            }
            field.setNumber(c, *n);
            return;
        }
        case ConfigField::Kind::Entry: {
            // The node is programmed from the entry field, so its number takes the field's
            // range. A number outside it is skipped and the record takes what the field
            // shows; text that is no number refuses the file.
            const auto n = parseInteger(*text);
            if (!n && !hugeNumber(*text)) {
                badKey = field.key;
                return;
            }
            if (!n || *n < field.min || *n > field.max) {
                skipped << field.key;
                field.setNumber(c, leadingNumber(shown_(field).value_or(QString())));
                return;
            }
            field.setNumber(c, *n);
            return;
        }
        case ConfigField::Kind::Flag: {
            // "True" or "False" in any letter case, or a number (0 is false).
            const QString t = text->trimmed();
            if (t.compare(u"true", Qt::CaseInsensitive) == 0) {
                field.setNumber(c, 1);
            } else if (t.compare(u"false", Qt::CaseInsensitive) == 0) {
                field.setNumber(c, 0);
            } else if (const auto n = parseInteger(t)) {
                field.setNumber(c, *n != 0);
            } else {
                badKey = field.key;
            }
            return;
        }
        case ConfigField::Kind::Text:
            // A text its field cannot hold whole is skipped as a number outside its range
            // is, never cut: longer than the field takes, with characters the field
            // refuses (the node's password travels in a mail subject: letters and digits
            // only), or, from a UTF-8 file, with characters the node's code page lacks.
            if (shown_(field) &&
                (!withinLimits(*text, field.maxLength, field.alphanumeric, std::nullopt) ||
                 (file_.encoding() == IniFile::Encoding::Utf8 && !IniFile::codePageHolds(*text)))) {
                skipped << field.key;
                field.setText(c, shown_(field).value_or(QString()));
                return;
            }
            field.setText(c, *text);
            return;
        case ConfigField::Kind::Blocks:
            field.setText(c, *text);
            return;
    }
}

}  // namespace brisa
