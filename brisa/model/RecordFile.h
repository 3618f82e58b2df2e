#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "ConfigFields.h"
#include "IniFile.h"
#include "NodeConfig.h"

namespace brisa {

// Reading the configuration record from its files, apart from any window: what makes a file
// one that loads, and each field's value as the file holds it.

enum class ConfigFileKind { Settings, Program };

// A block list as the files hold it: every entry followed by ",".
QString joinList(const QStringList& items);
// The entries of a block list: the pieces between commas. The files end every entry with a
// comma; an entry that lacks its comma is still an entry (never dropped without a word).
QStringList splitList(const QString& list);

// The position in the software version list of a version's text ("1.50": 50); none for a
// text that names no version. A program file's "VerNodo", when it names one, decides the
// version, and its "SoftVer" is then not read.
std::optional<qint16> versionPosition(const QString& text);

// Reads fields of the table from a file into a record; stops at the first value that is not
// valid.
class RecordReader {
  public:
    // What the window shows in the control of a field, which the record takes for a value the
    // file holds and the field cannot (nothing: no control shows the field).
    using Shown = std::function<std::optional<QString>(const ConfigField&)>;
    RecordReader(const IniFile& file, ConfigFileKind kind, Shown shown);

    QString badKey;
    bool failed() const { return !badKey.isEmpty(); }
    // Keys of entry fields whose number is outside the field's range, or whose text has
    // characters the field refuses.
    QStringList skipped;

    void read(const ConfigField& field, NodeConfig& c);

  private:
    const IniFile& file_;
    ConfigFileKind kind_;
    Shown shown_;
};

// What a file lacks of the keys `wanted` picks, in the order "Salvar" writes them; a section
// it lacks altogether is named once ("[Net]").
QStringList missingKeys(const IniFile& file, const std::function<bool(const ConfigField&)>& wanted);

// Why the file cannot be one of `kind` whatever its values; `file` is `read` without a last
// line that lacks its end.
std::optional<QString> structuralDamage(const IniFile& read, const IniFile& file,
                                        ConfigFileKind kind);

}  // namespace brisa
