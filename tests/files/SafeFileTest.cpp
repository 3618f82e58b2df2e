// The one writer: a file is replaced whole or left byte for byte, whatever the disk, the name
// or the link in the way; the cause is named; new files that may hold a password are private.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "FileTargets.h"
#include "Unprivileged.h"
#include "files/SafeFile.h"

namespace {

using brisa::files::AtomicFile;
using brisa::files::Cause;
using brisa::files::Kind;
using testsupport::FileTargets;
using testsupport::MadeTarget;
using testsupport::SmallDisk;
using testsupport::TargetKind;

const QByteArray kOwn = "contenido de un archivo de este tipo\n";
const QByteArray kNew = "lo nuevo, entero\n";

// A kind that replaces only its own files (or an empty one), as each of the product's does.
Kind ownKind(bool secret = false) {
    return Kind{secret, [](const QString& path, qint64 size) -> std::optional<QString> {
                    if (size == 0 || FileTargets::bytesOf(path).startsWith(kOwn.left(9)))
                        return std::nullopt;
                    return QStringLiteral("no es de este tipo");
                }};
}

// The names in a folder: a failed write leaves no temporary file behind.
QStringList namesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

struct TargetCase {
    TargetKind kind;
    Cause cause;      // None: written
    const char* why;  // what the reason says
};

class WriterTargets : public ::testing::TestWithParam<TargetCase> {};

// Each target is written (through a link of our own, the link staying a link) or refused
// with its cause, before anything is written and again when writing; a refused one keeps its
// bytes and no temporary file is left beside it.
TEST_P(WriterTargets, AreWrittenOrRefusedWithTheirCause) {
    const TargetCase& c = GetParam();
    FileTargets targets(kOwn);
    const MadeTarget t = targets.make(c.kind);
    if (!t.skipReason.isEmpty()) GTEST_SKIP() << t.skipReason.toStdString();
    const QString folder = QFileInfo(t.resolved).absolutePath();
    const QStringList before = namesIn(folder);

    const brisa::files::Error checked = brisa::files::check(t.path, ownKind());
    const brisa::files::Error written = brisa::files::writeFile(t.path, kNew, ownKind());
    EXPECT_EQ(checked.cause, c.cause);
    EXPECT_EQ(written.cause, c.cause);
    EXPECT_TRUE(written.reason().contains(QString::fromUtf8(c.why)))
        << written.reason().toStdString();
    if (c.cause == Cause::None) {
        EXPECT_EQ(FileTargets::bytesOf(t.resolved), kNew);
        EXPECT_EQ(QFileInfo(t.path).isSymLink(), t.path != t.resolved);
    } else {
        EXPECT_EQ(FileTargets::bytesOf(t.resolved), t.before);
        // The message names the file meant: a link of someone else's by its own name.
        EXPECT_EQ(written.path, c.kind == TargetKind::ForeignLink ? t.path : t.resolved);
    }
    EXPECT_EQ(namesIn(folder), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WriterTargets,
    ::testing::Values(
        TargetCase{TargetKind::Plan, Cause::NotOurs, "no es de este tipo: no se sobrescribe"},
        TargetCase{TargetKind::Text, Cause::NotOurs, "no se sobrescribe"},
        TargetCase{TargetKind::JunkProgram, Cause::NotOurs, "no se sobrescribe"},
        TargetCase{TargetKind::Folder, Cause::IsFolder, "es una carpeta"},
        TargetCase{TargetKind::ReadOnlyFolder, Cause::ReadOnlyFolder, "carpeta de solo lectura"},
        TargetCase{TargetKind::ForeignLink, Cause::ForeignLink, "enlace simbólico de otro usuario"},
        TargetCase{TargetKind::OwnLink, Cause::None, ""}),
    [](const auto& info) { return std::string(testsupport::targetKindName(info.param.kind)); });

// Names that are nothing the writer can replace, and a folder it may not write.
TEST(SafeFile, NamesThatCannotBeAFileAreNamed) {
    QTemporaryDir dir;
    const QString loopA = dir.filePath("a"), loopB = dir.filePath("b");
    ASSERT_EQ(::symlink("b", QFile::encodeName(loopA).constData()), 0);
    ASSERT_EQ(::symlink("a", QFile::encodeName(loopB).constData()), 0);
    const struct {
        QString path;
        Cause cause;
        const char* why;
    } cases[] = {
        {dir.filePath("no/existe/f.txt"), Cause::NoFolder, "la carpeta no existe"},
        {QStringLiteral("/dev/null"), Cause::NotRegular, "no es un archivo común"},
        {loopA, Cause::LinkLoop, "demasiados enlaces"},
    };
    for (const auto& c : cases) {
        const brisa::files::Error e = brisa::files::writeFile(c.path, kNew, Kind{});
        EXPECT_EQ(e.cause, c.cause) << c.path.toStdString();
        EXPECT_TRUE(e.reason().contains(QString::fromUtf8(c.why))) << e.reason().toStdString();
    }
    // A folder this user may not write (root may write any; the check runs as nobody then).
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadOther | QFile::ExeOther);
    const QString inFolder = dir.filePath("f.txt");
    EXPECT_EQ(testsupport::asOrdinaryUser([&]() -> std::string {
                  const brisa::files::Error e = brisa::files::writeFile(inFolder, kNew, Kind{});
                  if (e.cause != Cause::NoPermission || !e.reason().contains("sin permiso"))
                      return "got: " + e.reason().toStdString();
                  return {};
              }),
              "");
    EXPECT_FALSE(QFile::exists(inFolder));
}

// A full disk: the write of the new content fails, the old file stays byte for byte, the
// cause is "disco lleno" and nothing is left beside it. The same for a file written line by
// line (a trace): every write after the first that failed fails too.
TEST(SafeFile, AFullDiskLeavesTheOldFileByteForByte) {
    SmallDisk disk(64);
    if (!disk.mounted()) GTEST_SKIP() << disk.skipReason().toStdString();
    const QString path = disk.filePath("Brisa.ini");
    const QByteArray old = "[Net]\r\nPass=secreto\r\nSMTP=smtp.planta\r\n";
    ASSERT_TRUE(brisa::files::writeFile(path, old, Kind{true, {}}).cause == Cause::None);
    ASSERT_TRUE(disk.fill());
    const QStringList before = namesIn(disk.path());

    const brisa::files::Error whole =
        brisa::files::writeFile(path, QByteArray(8192, 'n'), Kind{true, {}});
    EXPECT_EQ(whole.cause, Cause::DiskFull);
    EXPECT_EQ(whole.reason(), QStringLiteral("disco lleno"));
    EXPECT_EQ(whole.path, path);

    AtomicFile lines(path, Kind{true, {}});
    ASSERT_TRUE(lines.open());
    int written = 0;
    while (written < 1000 && lines.write(QByteArray(100, 'l') + '\n')) ++written;
    EXPECT_LT(written, 1000);
    EXPECT_FALSE(lines.write("más\n"));
    EXPECT_FALSE(lines.commit());
    EXPECT_EQ(lines.error().cause, Cause::DiskFull);

    EXPECT_EQ(FileTargets::bytesOf(path), old);
    EXPECT_EQ(namesIn(disk.path()), before);
}

// A file that may hold a password is its owner's alone from its first byte, whatever the
// umask; another gets what the umask leaves. A file rewritten keeps its mode, and its owner
// when root rewrites somebody else's.
TEST(SafeFile, NewFilesArePrivateWhereTheyMustBeAndRewrittenOnesKeepTheirMode) {
    QTemporaryDir dir;
    const mode_t umaskBefore = ::umask(022);
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 07777;
    };
    const struct {
        const char* name;
        bool secret;
        std::optional<mode_t> existing;
        mode_t after;
    } cases[] = {
        {"nuevo-secreto", true, std::nullopt, 0600},
        {"nuevo-comun", false, std::nullopt, 0644},
        {"privado", true, 0600, 0600},
        {"compartido", true, 0640, 0640},
        {"comun", false, 0644, 0644},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QLatin1String(c.name));
        if (c.existing) {
            ASSERT_EQ(brisa::files::writeFile(path, kOwn, Kind{}).cause, Cause::None);
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), *c.existing), 0);
        }
        AtomicFile f(path, Kind{c.secret, {}});
        ASSERT_TRUE(f.open()) << c.name;
        ASSERT_TRUE(f.write(kNew));
        // Before the commit nothing of the new file is visible: the old one is still there.
        EXPECT_EQ(FileTargets::bytesOf(path), c.existing ? kOwn : QByteArray()) << c.name;
        ASSERT_TRUE(f.commit()) << c.name;
        EXPECT_EQ(modeOf(path), c.after) << c.name;
        EXPECT_EQ(FileTargets::bytesOf(path), kNew) << c.name;
    }
    EXPECT_EQ(::umask(umaskBefore), mode_t(022));

    if (::geteuid() == 0) {
        const QString theirs = dir.filePath("de-nobody");
        ASSERT_EQ(brisa::files::writeFile(theirs, kOwn, Kind{}).cause, Cause::None);
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
        ASSERT_EQ(brisa::files::writeFile(theirs, kNew, Kind{true, {}}).cause, Cause::None);
        struct stat st {};
        ::stat(QFile::encodeName(theirs).constData(), &st);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
}

// A file given up (a command that failed before its end) leaves the old one and nothing else.
TEST(SafeFile, DiscardedOrDestroyedBeforeTheCommitLeavesTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("traza.txt");
    ASSERT_EQ(brisa::files::writeFile(path, kOwn, Kind{}).cause, Cause::None);
    {
        AtomicFile f(path, Kind{});
        ASSERT_TRUE(f.open());
        ASSERT_TRUE(f.write(kNew));
    }
    AtomicFile g(path, Kind{});
    ASSERT_TRUE(g.open());
    ASSERT_TRUE(g.write(kNew));
    g.discard();
    EXPECT_FALSE(g.commit());
    EXPECT_EQ(FileTargets::bytesOf(path), kOwn);
    EXPECT_EQ(namesIn(dir.path()), QStringList{"traza.txt"});
}

}  // namespace
