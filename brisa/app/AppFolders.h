#pragma once

#include <QString>
#include <optional>

namespace brisa {

// Where the program keeps its settings and files, and where it reads its data files.
struct AppFolders {
    // "Brisa.ini" and "Files"; ends in the platform's separator.
    QString settings;
    // "Hardware.dsc" and the manual; ends in the platform's separator.
    QString data;
    // True when both are the executable's folder (run from a build or an unpacked folder).
    bool portable = true;
};

// An installed program (its prefix's "share/brisa" beside the executable's folder) keeps its
// settings in the per-user folder ($XDG_CONFIG_HOME/brisa/, created readable by its owner
// only) and reads its data from the installed data folder, whoever runs it: root may write
// into the prefix's "bin", but that is no place for anybody's settings. A program that is not
// installed (a build, an unpacked copy) keeps everything in the executable's folder when that
// holds a writable "Brisa.ini" or is itself writable, and falls back to the per-user folder
// otherwise.
AppFolders chooseAppFolders(const QString& exeFolder);

// The folders of a session whose settings live in `settingsFolder` (created, readable by its
// owner only, when missing), the data where chooseAppFolders finds it: `./run.sh`'s simulated
// session, which never touches the settings of the user's own sessions. Empty when the folder
// cannot be made.
std::optional<AppFolders> separateSettings(const QString& exeFolder, const QString& settingsFolder);

}  // namespace brisa
