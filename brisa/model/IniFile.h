#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace brisa {

namespace files {
struct Error;
}

// A configuration file in the Windows private-profile format that the configurator's users
// already have: "[Section]" lines and "Key=value" lines, text in Windows-1252.
//
// - Section and key names are compared without regard to letter case; the first occurrence
//   counts.
// - A value is the raw text after the first "=" up to the end of the line: nothing is quoted,
//   escaped or trimmed, so "000,001," reads and writes back as exactly that.
// - Lines ending in CR LF, LF or a lone CR are read; lines are written with CR LF.
// - Bytes that are no Windows-1252 character read as U+FFFD; characters that the code page
//   cannot hold are written as "?".
// - A file that a UTF-8 editor wrote is read as UTF-8: one that starts with the UTF-8 mark, or
//   whose bytes above 127 all form UTF-8 sequences, at least one of them (text in Windows-1252
//   practically never does: "é" followed by two bytes of 0x80..0xBF). It is written back in
//   Windows-1252, as every file of the program, without the mark.
// - Lines the program does not change (unknown sections and keys, comments, blank lines) are
//   written back byte for byte (in a UTF-8 file, those holding only ASCII).
class IniFile {
  public:
    // An empty file.
    IniFile() = default;
    static IniFile fromBytes(const QByteArray& bytes);

    // The largest file `load` takes. The files the program writes hold a few kilobytes; a
    // bigger one is no configuration file, and a change (setValue) searches it line by line.
    static constexpr qint64 MaxFileSize = 1024 * 1024;

    // Reads `path`. A missing file gives an empty one; a file that exists but cannot be read,
    // or is larger than MaxFileSize, gives nullopt, and `error` (when given) the reason.
    static std::optional<IniFile> load(const QString& path, QString* error = nullptr);

    std::optional<QString> value(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& fallback) const;
    // The sections in file order, each once (as first spelled), and the keys that `value`
    // finds in one, in file order, each once.
    QStringList sections() const;
    QStringList keys(const QString& section) const;
    // Changes the key in place, or adds it at the end of its section, adding the section at
    // the end of the file when missing. A section, key or value holding CR or LF would break
    // the lines of the file: it is refused (false), the file is left as it was, and `save`
    // fails naming the key until the file is loaded again.
    bool setValue(const QString& section, const QString& key, const QString& value);

    // Why the text cannot be a configuration file: a NUL byte, or the first line that is
    // neither a section, a key, a comment (";") nor blank. nullopt for a well-formed file.
    std::optional<QString> damage() const;

    enum class Encoding { Windows1252, Utf8 };
    // How the file's bytes were read.
    Encoding encoding() const { return encoding_; }
    // The last line, when the bytes end inside it (no line end after it) and it is not blank:
    // the program ends every line it writes, so such a line may have been cut short.
    std::optional<QString> unendedLastLine() const;
    // The file without that line.
    IniFile withoutUnendedLastLine() const;
    // Whether every character of `text` has a byte in the code page the files are written in.
    static bool codePageHolds(QStringView text);
    // Whether setValue changed what the file holds since it was read (or was refused a
    // change, which save() then names).
    bool modified() const { return modified_; }

    QByteArray toBytes() const;
    // Writes the whole file at once through files::writeFile, as a file that may hold a
    // password: the old file stays intact unless the new one reached the disk whole. `error`
    // gets why not in Spanish, `failure` the cause.
    bool save(const QString& path, QString* error = nullptr, files::Error* failure = nullptr) const;

    // Windows-1252 conversions used for these files.
    static QString decode(const QByteArray& bytes);
    static QByteArray encode(const QString& text);

  private:
    // A line knows what it is from the start: a file is looked up hundreds of times, key by
    // key, when it is loaded.
    struct Line {
        Line(QByteArray raw, QString text);
        QByteArray raw;  // as read, without its line end; empty for a changed or new line
        QString text;
        enum class Kind { Section, Key, Other } kind;
        QString name;  // a section's or a key's, trimmed
    };
    int findSection(const QString& section) const;  // line of "[section]", or -1
    // Line of the key inside the section starting at `sectionLine` (-1: before any section).
    int findKey(int sectionLine, const QString& key) const;
    int sectionEnd(int sectionLine) const;  // first line after the section
    static std::optional<QString> sectionName(const QString& line);
    static std::optional<QString> keyName(const QString& line);

    QVector<Line> lines_;
    Encoding encoding_ = Encoding::Windows1252;
    bool lastLineEnded_ = true;
    QString refusedKey_;  // the first key whose value setValue refused
    bool modified_ = false;
    // A name that equals and hashes without regard to letter case, without a folded copy.
    struct Caseless {
        QString name;
        bool operator==(const Caseless& o) const {
            return name.compare(o.name, Qt::CaseInsensitive) == 0;
        }
        // Surrogates stay out: the comparison folds the whole character they make.
        friend size_t qHash(const Caseless& k, size_t seed = 0) noexcept {
            for (const QChar c : k.name)
                if (!c.isSurrogate()) seed = qHashMulti(seed, c.toCaseFolded().unicode());
            return seed;
        }
    };
    // For `value`: the line of every key of every section's first occurrence, by their names;
    // built at the first look-up after a change.
    void buildIndex() const;
    mutable QHash<Caseless, QHash<Caseless, int>> index_;
    mutable bool indexed_ = false;
};

}  // namespace brisa
