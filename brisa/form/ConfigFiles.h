#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "IniFile.h"
#include "MessagePresenter.h"
#include "RecordFile.h"
#include "Session.h"
#include "files/SafeFile.h"
#include "form/MainForm.h"

namespace brisa {

struct SaveResult {
    bool ok = true;
    QString error;                            // why it failed, in Spanish
    files::Cause cause = files::Cause::None;  // a value that cannot be saved: None
    QString path;  // the file meant, a link followed (empty when it did not get that far)
    // What the writer said.
    static SaveResult of(const files::Error& e) {
        return {!e.failed(), e.reason(), e.cause, e.path};
    }
};

struct LoadResult {
    enum class Status { Loaded, Unreadable, BadValue, NotAProgram };
    struct Warning {
        QString title, text;
    };
    Status status = Status::Loaded;
    QString key;    // BadValue: the first key whose value is not valid
    QString error;  // Unreadable, NotAProgram: why
    // Loaded: keys whose list position or option is outside its list, or whose number is
    // outside its entry field's range. Their fields keep what they showed, and so does the
    // record.
    QStringList skipped;
    // Loaded: what the handlers that the fill ran had to tell the user.
    QList<Warning> warnings;
    // Loaded settings file: the keys it lacks (a section it lacks altogether as "[Net]"), which
    // took their defaults; none for a file that holds none of the configuration (a new one).
    QStringList defaulted;
    // Loaded: the file did not say which node it is for; what the window kept, in Spanish
    // ("el tipo de nodo (Tipo 232 <> 485) y la versión 1.50"). Empty when it did.
    QString keptNode;
    bool ok() const { return status == Status::Loaded; }
};

// Moves the configuration record between the settings file or a program file and the window.
//
// A file is written whole or not at all. A file is loaded whole or not at all: a value that
// is not valid refuses the file, leaving the record and the window as they were. Filling the
// window selects lists and options, so their handlers run as if the user had chosen; the
// loading flag is held meanwhile.
class ConfigFiles {
  public:
    ConfigFiles(Session& session, form::MainForm& form, MessagePresenter& messages);

    // Writes every key of the record to `path`, keeping what else the file holds. Does not
    // read the window. A file that would hold what it holds already is not written again.
    // A program file replaces only an empty file or one that loads as a program file: the
    // lines kept are then all well-formed, and what is saved loads back as saved.
    using Kind = ConfigFileKind;
    SaveResult SaveConfig(const QString& path, Kind kind);
    SaveResult SaveConfig(const QString& path);  // the settings file's rules
    // Sets every key of the record in `file`, keeping what else it holds: what SaveConfig
    // writes.
    void writeRecord(IniFile& file) const;
    // What a file must be to be loaded. Both refuse bytes that no such file holds (NUL, a
    // line that is no section, key, comment or blank). A program file must be whole: every
    // key "Salvar" writes (those this program added only in a file that has one of them,
    // older files lack them all) and a last line that ends, so a file cut short anywhere is
    // refused. A settings file may lack anything (a new one holds only the port map) and takes
    // the defaults for it, for the value of a last line without its end too.
    // Why "Cargar" would refuse `file` as a program file (its structure or a value that is no
    // valid value); nothing when it would load it.
    std::optional<QString> programFault(const IniFile& file) const;
    // Reads `path` into the record, then fills the window. A missing file gives the defaults
    // (a settings file; a program file that is missing is refused). Shows no message: the
    // callers below do.
    LoadResult LoadConfig(const QString& path, Kind kind = Kind::Settings);
    // Copies the window into the record and saves the settings file.
    SaveResult CollectAndSaveSettings();
    // Copies the window into the record (everything but Baudios).
    void CollectSettings();

    // "Cargar": loads a program file, tells the user what could not be loaded, and selects
    // the first used block. False when the file was refused. `result`, when given, gets what
    // the load said (brisa-cli refuses to program a file that did not load whole). A file
    // that names no node keeps the one shown and says which, unless `tellKeptNode` is false
    // (brisa-cli when its command line chooses the node).
    bool loadProgramFile(const QString& path, LoadResult* result = nullptr,
                         bool tellKeptNode = true);
    // The same for a program file already read; `name` names it in the messages.
    bool loadProgram(const IniFile& file, const QString& name, LoadResult* result = nullptr,
                     bool tellKeptNode = true);
    // "Salvar": saves the settings file and then the program file; tells the user when the
    // program file could not be written.
    bool saveProgramFile(const QString& path);
    // Start-up without a settings file (a headless core): the defaults, into the record and the
    // window, as loading a new settings file gives them.
    void loadDefaults();
    // Start-up: loads the settings file. A damaged one is set aside as "Brisa.ini.bad" and the
    // program starts from the defaults; the user is told in either case.
    void loadSettingsAtStartUp();
    // Closing: saves the settings file. Never asks anything and never refuses the closing; a
    // failure is only logged.
    bool saveSettingsAtShutdown();

    static QString badCopyPath(const QString& path);

    // For a handler that the window's fill runs: the warning is kept for the load's caller to
    // show once the window is filled (in LoadResult::warnings); outside a fill it is shown now.
    void warnAfterFill(const QString& title, const QString& text);

    // How a file of `kind` is written: owner-only, and a program file only over an empty file
    // or a program file.
    files::Kind fileKind(Kind kind) const;

  private:
    // Tells the user what a "Cargar" of `path` gave; false when the file was refused.
    bool reportProgramLoad(const QString& path, const LoadResult& r, bool tellKeptNode);
    LoadResult loadFrom(const IniFile& file, Kind kind);
    void reportSkipped(const QString& title, const QString& path, const QStringList& keys);
    void reportLoaded(const QString& title, const QString& path, const LoadResult& r);

    Session& session_;
    form::MainForm& form_;
    MessagePresenter& messages_;
    bool filling_ = false;
    QList<LoadResult::Warning> afterFill_;
};

}  // namespace brisa
