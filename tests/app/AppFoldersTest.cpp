#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "AppFolders.h"
#include "Unprivileged.h"

using brisa::AppFolders;
using brisa::chooseAppFolders;

namespace {

// A prefix with the executable's folder "bin"; installed, it also holds "share/brisa" with the
// data files. The per-user configuration folder is given by XDG_CONFIG_HOME.
class AppFoldersTest : public ::testing::Test {
  protected:
    AppFoldersTest() {
        QDir(prefix.path()).mkpath(QStringLiteral("bin"));
        oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    }
    ~AppFoldersTest() override {
        QFile::setPermissions(bin(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_CONFIG_HOME", oldConfig);
    }
    void install() {
        QDir(prefix.path()).mkpath(QStringLiteral("share/brisa"));
        QFile dsc(prefix.filePath(QStringLiteral("share/brisa/Hardware.dsc")));
        EXPECT_TRUE(dsc.open(QIODevice::WriteOnly));
    }
    QString bin() const { return prefix.filePath(QStringLiteral("bin")); }
    QString installedData() const {
        return QDir::cleanPath(prefix.filePath(QStringLiteral("share/brisa"))) + u'/';
    }
    QString userFolder() const { return config.filePath(QStringLiteral("brisa")) + u'/'; }
    void writeSettingsInBin() {
        QFile ini(QDir(bin()).filePath(QStringLiteral("Brisa.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.close();
        // Everybody may reach and write the file.
        ini.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                           QFile::WriteOther);
    }
    // The prefix readable by everybody, its "bin" writable by nobody: an installed program as an
    // ordinary user meets it.
    void makeReachableByAll() {
        const auto readable =
            QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
        for (const char* folder : {"", "share", "share/brisa"})
            if (QFileInfo::exists(prefix.filePath(QLatin1String(folder))))
                QFile::setPermissions(prefix.filePath(QLatin1String(folder)),
                                      readable | QFile::WriteOwner);
        QFile::setPermissions(bin(), readable);
        QFile::setPermissions(config.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ExeOwner | QFile::ReadOther |
                                                 QFile::WriteOther | QFile::ExeOther);
    }
    QStringList binEntries() const {
        return QDir(bin()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir prefix;
    QTemporaryDir config;
    QByteArray oldConfig;
};

TEST_F(AppFoldersTest, AWritableFolderOfAProgramNotInstalledKeepsEverythingThere) {
    const AppFolders f = chooseAppFolders(bin());
    EXPECT_TRUE(f.portable);
    EXPECT_EQ(f.settings, bin() + u'/');
    EXPECT_EQ(f.data, bin() + u'/');
    EXPECT_FALSE(QDir(userFolder()).exists());
    // The write probe leaves nothing behind.
    EXPECT_TRUE(binEntries().isEmpty()) << binEntries().join(' ').toStdString();
}

// Root (or whoever owns the prefix) may write into "bin", even beside a writable "Brisa.ini"
// there: an installed program still keeps its files in the per-user folder.
TEST_F(AppFoldersTest, AnInstalledProgramUsesThePerUserFolderEvenWhereItCouldWrite) {
    install();
    for (const bool settingsInBin : {false, true}) {
        SCOPED_TRACE(settingsInBin ? "with a writable Brisa.ini in bin" : "bin writable");
        if (settingsInBin) writeSettingsInBin();
        const QStringList before = binEntries();
        const AppFolders f = chooseAppFolders(bin());
        EXPECT_FALSE(f.portable);
        EXPECT_EQ(f.settings, userFolder());
        EXPECT_EQ(f.data, installedData());
        EXPECT_TRUE(QDir(userFolder()).exists());
        EXPECT_EQ(binEntries(), before);
    }
}

TEST_F(AppFoldersTest, AnInstalledProgramRunByAnOrdinaryUserUsesThePerUserFolder) {
    install();
    makeReachableByAll();
    const QString folder = bin();
    const QString data = installedData();
    const QString user = userFolder();
    EXPECT_EQ(testsupport::asOrdinaryUser([&]() -> std::string {
                  const AppFolders f = chooseAppFolders(folder);
                  if (f.portable) return "portable";
                  if (f.settings != user) return "settings in " + f.settings.toStdString();
                  if (f.data != data) return "data from " + f.data.toStdString();
                  return {};
              }),
              "");
    EXPECT_TRUE(QDir(user).exists());
}

TEST_F(AppFoldersTest, AWritableSettingsFileInAnUnwritableFolderKeepsAnUnpackedCopyPortable) {
    writeSettingsInBin();
    makeReachableByAll();
    const QString folder = bin();
    EXPECT_EQ(testsupport::asOrdinaryUser([&]() -> std::string {
                  return chooseAppFolders(folder).portable ? ""
                                                           : "a writable Brisa.ini was not used";
              }),
              "");
    QFile::setPermissions(QDir(bin()).filePath(QStringLiteral("Brisa.ini")),
                          QFile::ReadOwner | QFile::ReadOther);
    EXPECT_EQ(testsupport::asOrdinaryUser([&]() -> std::string {
                  return chooseAppFolders(folder).portable ? "a read-only Brisa.ini was used" : "";
              }),
              "");
}

// The per-user folder holds the password of the node's e-mail account: made for it, only its
// owner may look in; one the user already has keeps its permissions.
TEST_F(AppFoldersTest, ThePerUserFolderIsMadePrivate) {
    install();
    ASSERT_FALSE(chooseAppFolders(bin()).portable);
    const auto privateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                        QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(userFolder()).permissions() & (privateFolder | others), privateFolder);

    const auto shared = privateFolder | QFile::ReadGroup | QFile::ExeGroup;
    ASSERT_TRUE(QFile::setPermissions(userFolder(), shared));
    ASSERT_FALSE(chooseAppFolders(bin()).portable);
    EXPECT_EQ(QFileInfo(userFolder()).permissions() & (privateFolder | others), shared);
}

// XDG_CONFIG_HOME may name a folder that does not exist yet: it is made on the way.
TEST_F(AppFoldersTest, AMissingConfigurationFolderIsMade) {
    install();
    const QString nested = config.filePath(QStringLiteral("a/b"));
    qputenv("XDG_CONFIG_HOME", nested.toLocal8Bit());
    const AppFolders f = chooseAppFolders(bin());
    EXPECT_EQ(f.settings, nested + QStringLiteral("/brisa/"));
    EXPECT_TRUE(QFileInfo(nested + QStringLiteral("/brisa")).isDir());
}

}  // namespace
