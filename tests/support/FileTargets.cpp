/*
 * Builds the test's own disks and target files. SmallDisk mounts a tmpfs of a set size on its
 * temporary folder; it needs root and records a skip reason instead of failing, and fill() and
 * setReadOnly() act only on that mount. FileTargets::make() creates one numbered name per call in
 * its own temporary folder. For the read-only kind it uses a SmallDisk made once and kept,
 * remounted writable to place the file and read-only again afterwards.
 */
#include "FileTargets.h"

#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace testsupport {

namespace {

// The uid and gid given to a ForeignLink's link, so that another user owns it.
constexpr uid_t kNobody = 65534;

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // True only when the whole buffer was written, so a short write on a full disk counts as
    // failure.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray options(int kilobytes) {
    // Options for a size: 64 gives "size=64k,mode=0755". setReadOnly() passes the same ones on
    // remount, so the size stays.
    return QByteArray("size=") + QByteArray::number(kilobytes) + "k,mode=0755";
}

}  // namespace

SmallDisk::SmallDisk(int kilobytes) : kilobytes_(kilobytes) {
    if (::geteuid() != 0) {
        skipReason_ = QStringLiteral("mounting a small disk needs root");
        return;
    }
    const QByteArray where = QFile::encodeName(dir_.path());
    if (::mount("brisa-test", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options(kilobytes_).constData()) != 0) {
        skipReason_ = QStringLiteral("cannot mount a tmpfs here: %1")
                          .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mounted_ = true;
}

SmallDisk::~SmallDisk() {
    // A lazy unmount detaches even while a file is still open. It runs in the body, before dir_'s
    // destructor removes the folder the disk was mounted on.
    if (mounted_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

bool SmallDisk::fill() {
    QFile f(dir_.filePath(QStringLiteral(".relleno")));
    // Unbuffered, so each write reaches the file system and the first short write ends its loop.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return false;
    const QByteArray block(4096, 'x');
    while (f.write(block) == block.size()) {
    }
    // The last pages a block did not fill, byte by byte.
    while (f.write("x", 1) == 1) {
    }
    return true;
}

bool SmallDisk::setReadOnly(bool readOnly) {
    // A remount keeps nosuid and nodev. When nothing is mounted the result is false and mount is
    // never called.
    unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV;
    if (readOnly) flags |= MS_RDONLY;
    return mounted_ && ::mount("brisa-test", QFile::encodeName(dir_.path()).constData(), "tmpfs",
                               flags, options(kilobytes_).constData()) == 0;
}

const char* targetKindName(TargetKind kind) {
    switch (kind) {
        case TargetKind::Plan:
            return "Plan";
        case TargetKind::Text:
            return "Text";
        case TargetKind::JunkProgram:
            return "JunkProgram";
        case TargetKind::Folder:
            return "Folder";
        case TargetKind::ReadOnlyFolder:
            return "ReadOnlyFolder";
        case TargetKind::ForeignLink:
            return "ForeignLink";
        case TargetKind::OwnLink:
            return "OwnLink";
    }
    return "";
}

FileTargets::FileTargets(QByteArray own, QString suffix)
    : own_(std::move(own)), suffix_(std::move(suffix)) {}

FileTargets::~FileTargets() = default;

QByteArray FileTargets::bytesOf(const QString& path) {
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

MadeTarget FileTargets::make(TargetKind kind) {
    MadeTarget t;
    // made_ numbers every call, so names run destino1, destino2, and so on, with the suffix after.
    const QString name = dir_.filePath(QStringLiteral("destino%1").arg(++made_) + suffix_);
    t.path = t.resolved = name;
    switch (kind) {
        case TargetKind::Plan:
            t.before = "name,port,file,action\r\nbomba-1,/dev/ttyUSB0,bomba.nod,program\r\n";
            break;
        case TargetKind::Text:
            t.before = "Notas de la visita: cambiar el nodo del tablero 3.\n";
            break;
        case TargetKind::JunkProgram:
            t.before =
                "[Sets]\r\nPort=1\r\n[Net]\r\n[Prog]\r\nBlockFree=000,\r\nBlockUsed=\r\n"
                "esto no es una clave\r\n";
            break;
        case TargetKind::Folder:
            if (!QDir().mkpath(name)) t.skipReason = QStringLiteral("cannot make a folder");
            return t;
        case TargetKind::ReadOnlyFolder: {
            // One 64 KB disk is made on first use and shared by later read-only targets. It is
            // writable only long enough to place a file of the writer's kind.
            if (!readOnly_) readOnly_ = std::make_unique<SmallDisk>(64);
            if (!readOnly_->mounted()) {
                t.skipReason = readOnly_->skipReason();
                return t;
            }
            readOnly_->setReadOnly(false);
            t.path = t.resolved =
                readOnly_->filePath(QStringLiteral("destino%1").arg(made_) + suffix_);
            t.before = own_;
            if (!writeBytes(t.path, own_) || !readOnly_->setReadOnly(true))
                t.skipReason = QStringLiteral("cannot make the read-only disk");
            return t;
        }
        case TargetKind::ForeignLink:
        case TargetKind::OwnLink: {
            // The link's target is a file of the writer's kind: only the link's owner decides.
            t.resolved = name + QStringLiteral(".real");
            t.before = own_;
            if (!writeBytes(t.resolved, own_) ||
                ::symlink(QFile::encodeName(t.resolved).constData(),
                          QFile::encodeName(name).constData()) != 0) {
                t.skipReason = QStringLiteral("cannot make the link");
                return t;
            }
            // lchown changes the link itself, not its target. Without root the link still exists,
            // but the target is marked to skip.
            if (kind == TargetKind::ForeignLink &&
                ::lchown(QFile::encodeName(name).constData(), kNobody, kNobody) != 0)
                t.skipReason = QStringLiteral("giving a link to another user needs root");
            return t;
        }
    }
    // Only Plan, Text and JunkProgram reach here; every other kind returned above.
    if (!writeBytes(name, t.before)) t.skipReason = QStringLiteral("cannot write the target");
    return t;
}

}  // namespace testsupport
