#include "SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <cstring>

// Written on the system's calls rather than QSaveFile: the reason a write failed is the
// system's error number, which QSaveFile keeps only as English text; its commit reports
// success when the last flush failed (Qt 6.4); and it follows every link.
namespace brisa::files {

namespace {

// Links leading to links: as far as the system itself goes before it gives up.
constexpr int MaxLinks = 40;

QByteArray native(const QString& path) { return QFile::encodeName(path); }

QString absolute(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString folderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

// A name for a temporary file beside `path`, hidden, that no program of ours takes for its own.
QByteArray temporaryName(const QString& path) {
    const QFileInfo info(path);
    return native(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                  QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                QLatin1Char('0')));
}

// The system's own name of an error ("ENAMETOOLONG"), for the rare ones that have no words here.
QString errorName(int code) {
    const char* name = ::strerrorname_np(code);
    return name ? QString::fromLatin1(name) : QString::number(code);
}

}  // namespace

QString Error::reason() const {
    switch (cause) {
        case Cause::None:
            return {};
        case Cause::DiskFull:
            return code == EDQUOT ? QStringLiteral("disco lleno (se agotó la cuota del usuario)")
                                  : QStringLiteral("disco lleno");
        case Cause::ReadOnlyFolder:
            return QStringLiteral("carpeta de solo lectura");
        case Cause::NoPermission:
            return QStringLiteral("sin permiso de escritura");
        case Cause::IsFolder:
            return QStringLiteral("es una carpeta");
        case Cause::NotRegular:
            return QStringLiteral(
                "no es un archivo común (es un dispositivo, una tubería o un socket)");
        case Cause::NoFolder:
            return QStringLiteral("la carpeta no existe");
        case Cause::ForeignLink:
            return QStringLiteral("es un enlace simbólico de otro usuario: no se sigue");
        case Cause::LinkLoop:
            return QStringLiteral("demasiados enlaces simbólicos encadenados");
        case Cause::NotOurs:
            return detail + QStringLiteral(": no se sobrescribe");
        case Cause::Other:
            switch (code) {
                case EIO:
                    return QStringLiteral("error de entrada/salida del disco");
                case ENAMETOOLONG:
                    return QStringLiteral("el nombre es demasiado largo");
                case EFBIG:
                    return QStringLiteral("el archivo es demasiado grande para el disco");
                case EMFILE:
                case ENFILE:
                case ENOMEM:
                    return QStringLiteral("faltan recursos del sistema");
                default:
                    return QStringLiteral("error del sistema de archivos (%1)")
                        .arg(errorName(code));
            }
    }
    return {};
}

Error systemError(const QString& path, int code) {
    Error e;
    e.path = path;
    e.code = code;
    switch (code) {
        case ENOSPC:
        case EDQUOT:
            e.cause = Cause::DiskFull;
            break;
        case EROFS:
            e.cause = Cause::ReadOnlyFolder;
            break;
        case EACCES:
        case EPERM:
            e.cause = Cause::NoPermission;
            break;
        case EISDIR:
            e.cause = Cause::IsFolder;
            break;
        case ENOENT:
        case ENOTDIR:
            e.cause = Cause::NoFolder;
            break;
        case ELOOP:
            e.cause = Cause::LinkLoop;
            break;
        default:
            e.cause = Cause::Other;
            break;
    }
    return e;
}

Target resolve(const QString& path) {
    Target t;
    t.path = absolute(path);
    for (int links = 0;; ++links) {
        struct stat st {};
        if (::lstat(native(t.path).constData(), &st) != 0) {
            // Nothing there yet: the file will be made. A folder that is missing is found
            // when the file is made.
            if (errno != ENOENT) t.error = systemError(t.path, errno);
            return t;
        }
        if (!S_ISLNK(st.st_mode)) {
            t.exists = true;
            t.size = st.st_size;
            t.mode = st.st_mode;
            t.uid = st.st_uid;
            t.gid = st.st_gid;
            return t;
        }
        if (st.st_uid != ::geteuid() && st.st_uid != 0) {
            t.error = Error{Cause::ForeignLink, t.path, 0, {}};
            return t;
        }
        if (links == MaxLinks) {
            t.error = Error{Cause::LinkLoop, t.path, ELOOP, {}};
            return t;
        }
        QByteArray to(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlink(native(t.path).constData(), to.data(), size_t(to.size()));
        if (n < 0) {
            t.error = systemError(t.path, errno);
            return t;
        }
        to.truncate(n);
        const QString next = QFile::decodeName(to);
        t.path = absolute(QDir::isRelativePath(next) ? folderOf(t.path) + u'/' + next : next);
    }
}

namespace {

// What stands in the way of replacing the target with a file of `kind`.
Error obstacle(const Target& t, const Kind& kind) {
    if (t.error.failed()) return t.error;
    if (!t.exists) return {};
    if (S_ISDIR(t.mode)) return Error{Cause::IsFolder, t.path, EISDIR, {}};
    if (!S_ISREG(t.mode)) return Error{Cause::NotRegular, t.path, 0, {}};
    if (kind.replaceable)
        if (const auto why = kind.replaceable(t.path, t.size))
            return Error{Cause::NotOurs, t.path, 0, *why};
    return {};
}

}  // namespace

Error check(const QString& path, const Kind& kind) {
    const Target t = resolve(path);
    if (Error e = obstacle(t, kind); e.failed()) return e;
    const QByteArray folder = native(folderOf(t.path));
    struct stat st {};
    if (::stat(folder.constData(), &st) != 0) return systemError(t.path, errno);
    if (!S_ISDIR(st.st_mode)) return systemError(t.path, ENOTDIR);
    if (::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return systemError(t.path, errno);
    return {};
}

AtomicFile::AtomicFile(QString path, Kind kind) : path_(std::move(path)), kind_(std::move(kind)) {}

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::fail(const Error& e) {
    if (!error_.failed()) error_ = e;
    discard();
    return false;
}

void AtomicFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tempName_.isEmpty()) ::unlink(tempName_.constData());
    tempName_.clear();
}

bool AtomicFile::open() {
    if (error_.failed()) return false;
    if (fd_ >= 0) return true;
    target_ = resolve(path_);
    if (Error e = obstacle(target_, kind_); e.failed()) return fail(e);
    if (target_.exists) {
        // Only the permission bits: a set-user-id bit never travels to a file we made.
        oldMode_ = target_.mode & 01777;
        oldUid_ = target_.uid;
        oldGid_ = target_.gid;
        keepOwner_ = ::geteuid() == 0 && (oldUid_ != 0 || oldGid_ != 0);
    }
    return openTemporary();
}

bool AtomicFile::openTemporary() {
    const mode_t mode = kind_.secret ? 0600 : 0666;  // the umask takes its share as always
    const QByteArray folder = native(folderOf(target_.path));
    // A nameless file vanishes with the process, whatever ends it; it needs /proc to be given
    // a name at the end.
    static const bool procFds = ::access("/proc/self/fd", X_OK) == 0;
    if (procFds) {
        fd_ = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd_ >= 0) return true;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return fail(systemError(target_.path, errno));
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = temporaryName(target_.path);
        fd_ = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd_ >= 0) {
            tempName_ = name;
            return true;
        }
        if (errno != EEXIST) return fail(systemError(target_.path, errno));
    }
    return fail(systemError(target_.path, EEXIST));
}

bool AtomicFile::write(const QByteArray& bytes) {
    if (error_.failed()) return false;
    if (fd_ < 0) return fail(systemError(path(), EBADF));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(systemError(path(), errno));
        if (n == 0) return fail(systemError(path(), EIO));
        done += n;
    }
    return true;
}

bool AtomicFile::commit() {
    if (error_.failed()) return false;
    if (fd_ < 0) return fail(systemError(path(), EBADF));
    // The bytes on the disk before anything is replaced: a full disk or a failing device is
    // found here at the latest.
    if (::fsync(fd_) != 0) return fail(systemError(path(), errno));
    if (target_.exists) {
        // A file rewritten stays its owner's, with the permissions it had.
        if (keepOwner_) (void)::fchown(fd_, oldUid_, oldGid_);
        (void)::fchmod(fd_, oldMode_);
    }
    if (tempName_.isEmpty()) {
        const QByteArray self = QByteArray("/proc/self/fd/") + QByteArray::number(fd_);
        for (int attempt = 0; tempName_.isEmpty(); ++attempt) {
            const QByteArray name = temporaryName(target_.path);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(),
                         AT_SYMLINK_FOLLOW) == 0)
                tempName_ = name;
            else if (errno != EEXIST || attempt == 100)
                return fail(systemError(path(), errno));
        }
    }
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0 && errno != EINTR) return fail(systemError(path(), errno));
    if (::rename(tempName_.constData(), native(target_.path).constData()) != 0)
        return fail(systemError(path(), errno));
    tempName_.clear();
    // The new name itself on the disk; the file is in place whatever this says.
    const int folder =
        ::open(native(folderOf(target_.path)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    return true;
}

Error writeFile(const QString& path, const QByteArray& bytes, const Kind& kind) {
    AtomicFile file(path, kind);
    if (file.open() && file.write(bytes) && file.commit()) return {};
    return file.error();
}

}  // namespace brisa::files
