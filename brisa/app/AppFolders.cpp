#include "AppFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace brisa {

namespace {

QString withSeparator(const QString& folder) {
    const QString native = QDir::toNativeSeparators(folder);
    return native.endsWith(QDir::separator()) ? native : native + QDir::separator();
}

// Tried for real: permission bits say nothing for root or on a read-only file system.
bool canWriteIn(const QString& folder) {
    QFile settings(QDir(folder).filePath(QStringLiteral("Brisa.ini")));
    if (settings.exists() && settings.open(QIODevice::ReadWrite | QIODevice::Append)) return true;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".brisa-XXXXXX")));
    return probe.open();
}

// The installed data: beside the executable's prefix first (an install moved elsewhere),
// then the system's data folders.
QString installedData(const QString& exeFolder) {
    QStringList candidates{QDir(exeFolder).filePath(QStringLiteral("../share/brisa"))};
    const QString located =
        QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("brisa"),
                               QStandardPaths::LocateDirectory);
    if (!located.isEmpty()) candidates << located;
    for (const QString& c : std::as_const(candidates))
        if (QFileInfo::exists(QDir(c).filePath(QStringLiteral("Hardware.dsc"))))
            return QDir::cleanPath(c);
    return exeFolder;
}

bool isInstalled(const QString& exeFolder) {
    return QFileInfo(QDir(exeFolder).filePath(QStringLiteral("../share/brisa"))).isDir();
}

// The settings and program files hold the e-mail password: the folder made for them is
// private. A folder that already exists keeps what its owner gave it.
QString perUserFolder() {
    const QDir config(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    const QString user = config.filePath(QStringLiteral("brisa"));
    if (!QFileInfo::exists(user)) {
        QDir().mkpath(config.path());
        config.mkdir(QStringLiteral("brisa"),
                     QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return user;
}

}  // namespace

std::optional<AppFolders> separateSettings(const QString& exeFolder,
                                           const QString& settingsFolder) {
    const QString folder = QDir(settingsFolder).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(QFileInfo(folder).path())) return std::nullopt;
        if (!QDir(QFileInfo(folder).path())
                 .mkdir(QFileInfo(folder).fileName(),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return std::nullopt;
    }
    const AppFolders usual = chooseAppFolders(exeFolder);
    return AppFolders{withSeparator(folder), usual.data, false};
}

AppFolders chooseAppFolders(const QString& exeFolder) {
    if (!isInstalled(exeFolder) && canWriteIn(exeFolder))
        return {withSeparator(exeFolder), withSeparator(exeFolder), true};
    return {withSeparator(perUserFolder()), withSeparator(installedData(exeFolder)), false};
}

}  // namespace brisa
