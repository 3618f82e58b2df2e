#include "IniFile.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <algorithm>
#include <array>

#include "FileErrors.h"
#include "files/SafeFile.h"

namespace brisa {

namespace {

constexpr char Codec[] = "windows-1252";

// The code page leaves these bytes undefined; the converter passes them on as C1 controls,
// which would hide damage in a file.
bool undefinedInCodePage(char16_t c) {
    return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

// Windows-1252 holds one character in one byte. Qt's converter is asked once for the character
// of every byte, and the files go through that table: opening a converter looks its code page
// up by name, which costs far more than converting a line, and every line goes through here.
struct CodePage {
    std::array<QChar, 256> toChar;  // the undefined bytes read as U+FFFD
    QHash<char16_t, char> toByte;   // the characters above ASCII that have a byte
};

const CodePage& codePage() {
    static const CodePage page = [] {
        CodePage p;
        QByteArray bytes(256, Qt::Uninitialized);
        for (int b = 0; b < 256; ++b) bytes[b] = char(b);
        QStringDecoder decoder(Codec);
        const QString chars = decoder(bytes);
        Q_ASSERT(chars.size() == 256);
        for (int b = 0; b < 256; ++b) {
            const QChar c = b < chars.size() ? chars[b] : QChar(QChar::ReplacementCharacter);
            const bool undefined = undefinedInCodePage(c.unicode()) || c.isSurrogate();
            p.toChar[std::size_t(b)] = undefined ? QChar(QChar::ReplacementCharacter) : c;
            if (!undefined && b >= 0x80) p.toByte.insert(c.unicode(), char(b));
        }
        return p;
    }();
    return page;
}

}  // namespace

QString IniFile::decode(const QByteArray& bytes) {
    const CodePage& page = codePage();
    QString text(bytes.size(), Qt::Uninitialized);
    // Written through one pointer: indexing a QString checks for sharing at every character.
    QChar* out = text.data();
    for (const char b : bytes) *out++ = page.toChar[quint8(b)];
    return text;
}

QByteArray IniFile::encode(const QString& text) {
    const CodePage& page = codePage();
    QByteArray bytes;
    bytes.reserve(text.size());
    // A character without a byte becomes "?", a surrogate pair one "?".
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        if (c.unicode() < 0x80)
            bytes += char(c.unicode());
        else
            bytes += c.isSurrogate() ? '?' : page.toByte.value(c.unicode(), '?');
    }
    return bytes;
}

IniFile::Line::Line(QByteArray raw_, QString text_)
    : raw(std::move(raw_)), text(std::move(text_)), kind(Kind::Other) {
    if (auto section = sectionName(text)) {
        kind = Kind::Section;
        name = std::move(*section);
    } else if (auto key = keyName(text)) {
        kind = Kind::Key;
        name = std::move(*key);
    }
}

namespace {

constexpr char Utf8Mark[] = "\xEF\xBB\xBF";

// Whether every byte above 127 belongs to a well-formed UTF-8 sequence (no overlong forms, no
// surrogates, nothing above U+10FFFF), and there is at least one such sequence.
bool utf8Text(const QByteArray& bytes) {
    bool multiByte = false;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int follow = 0;
        unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            follow = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            follow = 2;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            follow = 3;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (i + follow >= n) return false;
        if (b[i + 1] < low || b[i + 1] > high) return false;
        for (int k = 2; k <= follow; ++k)
            if (b[i + k] < 0x80 || b[i + k] > 0xBF) return false;
        multiByte = true;
        i += follow + 1;
    }
    return multiByte;
}

bool ascii(const QByteArray& bytes) {
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return quint8(c) < 0x80; });
}

}  // namespace

IniFile IniFile::fromBytes(const QByteArray& input) {
    IniFile file;
    const bool marked = input.startsWith(Utf8Mark);
    const QByteArray bytes = marked ? input.mid(3) : input;
    if (marked || utf8Text(bytes)) file.encoding_ = Encoding::Utf8;
    const bool utf8 = file.encoding_ == Encoding::Utf8;
    file.lastLineEnded_ = bytes.isEmpty() || bytes.endsWith('\r') || bytes.endsWith('\n');
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
        const QByteArray raw = bytes.mid(start, end - start);
        if (!utf8)
            file.lines_.append(Line{raw, decode(raw)});
        else if (ascii(raw))
            file.lines_.append(Line{raw, QString::fromLatin1(raw)});
        else  // written again in the code page: a line of the file is never half one, half other
            file.lines_.append(Line{QByteArray(), QString::fromUtf8(raw)});
        if (end < bytes.size() && bytes[end] == '\r') {
            ++end;
            if (end < bytes.size() && bytes[end] == '\n') ++end;
        } else if (end < bytes.size()) {
            ++end;
        }
        start = end;
    }
    return file;
}

std::optional<IniFile> IniFile::load(const QString& path, QString* error) {
    QFile f(path);
    if (!f.exists()) return IniFile();
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = fileErrorText(f.error());
        return std::nullopt;
    }
    // At most one byte more than the limit is read, whatever the file says its size is.
    const QByteArray bytes = f.read(MaxFileSize + 1);
    if (f.error() != QFileDevice::NoError) {
        if (error) *error = fileErrorText(f.error());
        return std::nullopt;
    }
    if (bytes.size() > MaxFileSize) {
        if (error)
            *error = QStringLiteral(
                         "es demasiado grande para ser un archivo de configuración "
                         "(más de %1 KB)")
                         .arg(MaxFileSize / 1024);
        return std::nullopt;
    }
    return fromBytes(bytes);
}

std::optional<QString> IniFile::sectionName(const QString& line) {
    const QString t = line.trimmed();
    if (!t.startsWith(u'[')) return std::nullopt;
    const qsizetype close = t.indexOf(u']');
    if (close < 0) return std::nullopt;
    return t.mid(1, close - 1).trimmed();
}

std::optional<QString> IniFile::keyName(const QString& line) {
    const QString t = line.trimmed();
    if (t.startsWith(u';') || t.startsWith(u'[')) return std::nullopt;
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) return std::nullopt;
    return line.left(eq).trimmed();
}

int IniFile::findSection(const QString& section) const {
    for (int i = 0; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        if (l.kind == Line::Kind::Section && l.name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int IniFile::sectionEnd(int sectionLine) const {
    int i = sectionLine + 1;
    while (i < lines_.size() && lines_[i].kind != Line::Kind::Section) ++i;
    return i;
}

int IniFile::findKey(int sectionLine, const QString& key) const {
    for (int i = sectionLine + 1; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        if (l.kind == Line::Kind::Section) break;
        if (l.kind == Line::Kind::Key && l.name.compare(key, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

void IniFile::buildIndex() const {
    index_.clear();
    QHash<Caseless, int>* keys = nullptr;  // of the section being read, when its first occurrence
    for (int i = 0; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        if (l.kind == Line::Kind::Section) {
            const Caseless name{l.name};
            keys = index_.contains(name) ? nullptr : &index_[name];
        } else if (l.kind == Line::Kind::Key && keys) {
            const Caseless name{l.name};
            if (!keys->contains(name)) keys->insert(name, i);  // the first occurrence counts
        }
    }
    indexed_ = true;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const {
    if (!indexed_) buildIndex();
    const auto s = index_.constFind(Caseless{section});
    if (s == index_.cend()) return std::nullopt;
    const auto k = s->constFind(Caseless{key});
    if (k == s->cend()) return std::nullopt;
    const QString& line = lines_[*k].text;
    return line.mid(line.indexOf(u'=') + 1);
}

QString IniFile::value(const QString& section, const QString& key, const QString& fallback) const {
    return value(section, key).value_or(fallback);
}

QStringList IniFile::sections() const {
    QStringList names;
    for (const Line& l : lines_)
        if (l.kind == Line::Kind::Section && !names.contains(l.name, Qt::CaseInsensitive))
            names << l.name;
    return names;
}

QStringList IniFile::keys(const QString& section) const {
    const int s = findSection(section);
    if (s < 0) return {};
    QStringList names;
    const int end = sectionEnd(s);
    for (int i = s + 1; i < end; ++i) {
        const Line& l = lines_[i];
        if (l.kind == Line::Kind::Key && !names.contains(l.name, Qt::CaseInsensitive))
            names << l.name;
    }
    return names;
}

bool IniFile::setValue(const QString& section, const QString& key, const QString& value) {
    for (const QString* text : {&section, &key, &value}) {
        if (text->contains(u'\r') || text->contains(u'\n')) {
            if (refusedKey_.isEmpty()) refusedKey_ = key;
            modified_ = true;  // a change that cannot be saved: save() must run to say so
            return false;
        }
    }
    indexed_ = false;
    const Line line{QByteArray(), key + u'=' + value};
    int s = findSection(section);
    if (s < 0) {
        lines_.append(Line{QByteArray(), u'[' + section + u']'});
        lines_.append(line);
        modified_ = true;
        return true;
    }
    const int k = findKey(s, key);
    if (k >= 0) {
        // Keep the key's spelling from the file; only the value changes.
        const QString& old = lines_[k].text;
        const QString updated = old.left(old.indexOf(u'=') + 1) + value;
        if (updated != old) {
            lines_[k] = Line{QByteArray(), updated};
            modified_ = true;
        }
        return true;
    }
    // After the section's last non-blank line, so that blank lines stay between sections.
    int at = sectionEnd(s);
    while (at > s + 1 && lines_[at - 1].text.trimmed().isEmpty()) --at;
    lines_.insert(at, line);
    modified_ = true;
    return true;
}

std::optional<QString> IniFile::damage() const {
    for (int i = 0; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        if (l.text.contains(QChar(0)))
            return QStringLiteral("la línea %1 contiene bytes nulos").arg(i + 1);
        if (l.kind == Line::Kind::Section || (l.kind == Line::Kind::Key && !l.name.isEmpty()))
            continue;
        const QString t = l.text.trimmed();
        if (!t.isEmpty() && !t.startsWith(u';'))
            return QStringLiteral("la línea %1 no es una sección, una clave ni un comentario")
                .arg(i + 1);
    }
    return std::nullopt;
}

std::optional<QString> IniFile::unendedLastLine() const {
    if (lastLineEnded_ || lines_.isEmpty() || lines_.last().text.trimmed().isEmpty())
        return std::nullopt;
    return lines_.last().text;
}

IniFile IniFile::withoutUnendedLastLine() const {
    IniFile file = *this;
    if (unendedLastLine()) {
        file.lines_.removeLast();
        file.indexed_ = false;
    }
    file.lastLineEnded_ = true;
    return file;
}

bool IniFile::codePageHolds(QStringView text) {
    const CodePage& page = codePage();
    return std::all_of(text.begin(), text.end(), [&page](QChar c) {
        return c.unicode() < 0x80 || page.toByte.contains(c.unicode());
    });
}

QByteArray IniFile::toBytes() const {
    QByteArray out;
    for (const Line& l : lines_) {
        out += l.raw.isEmpty() ? encode(l.text) : l.raw;
        out += "\r\n";
    }
    return out;
}

bool IniFile::save(const QString& path, QString* error, files::Error* failure) const {
    if (!refusedKey_.isEmpty()) {
        if (error)
            *error = QStringLiteral("el valor de la clave %1 contiene un salto de línea")
                         .arg(refusedKey_);
        return false;
    }
    // Settings and program files hold the e-mail account's password.
    const files::Error e = files::writeFile(path, toBytes(), files::Kind{true, {}});
    if (!e.failed()) return true;
    if (error) *error = e.reason();
    if (failure) *failure = e;
    return false;
}

}  // namespace brisa
