#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// Every file the product writes goes through here: a new file is written whole beside the
// target and takes its place only once every byte reached the disk, so a failure at any
// point leaves the old file as it was. What may be replaced, how a new file is protected and
// which symbolic links are followed are decided here, once.
namespace brisa::files {

// Why a file was not written. Callers act on these, never on the text.
enum class Cause {
    None,
    DiskFull,        // no space left, or the user's quota used up
    ReadOnlyFolder,  // the folder is on a file system mounted read-only
    NoPermission,    // the folder or the file does not let this user write
    IsFolder,        // the name is a folder
    NotRegular,      // the name is a device, a pipe or a socket
    NoFolder,        // the folder does not exist
    ForeignLink,     // a symbolic link that belongs to another user
    LinkLoop,        // links leading to links without end
    NotOurs,         // a file of another kind that must not be replaced
    Other,           // anything else the system reported
};

struct Error {
    Cause cause = Cause::None;
    QString path;    // the file meant: a link's target once resolved, else as given (absolute)
    int code = 0;    // the system's error number, when the system reported it
    QString detail;  // NotOurs: what the file is not ("no es un programa de Brisa")
    bool failed() const { return cause != Cause::None; }
    // In Spanish, without the path: "disco lleno", "carpeta de solo lectura", ...
    QString reason() const;
};

// The cause of a system error number, for a failure of `path`.
Error systemError(const QString& path, int code);

// What a kind of file needs.
struct Kind {
    // It may hold a password: a new file is readable and writable by its owner only from its
    // first byte. Otherwise it gets the mode the process's umask leaves.
    bool secret = false;
    // Whether an existing regular file of `size` bytes at `path` may be replaced: nothing
    // when it may, otherwise what the file is not ("no es un programa de Brisa"). Not set:
    // any regular file may be replaced.
    std::function<std::optional<QString>(const QString& path, qint64 size)> replaceable;
};

// Where a write to `path` lands. A symbolic link is followed only when it belongs to the user
// who runs the program or to root: a link that someone else put in a shared folder (/tmp)
// must not turn a write into the overwriting of a file of theirs choosing.
struct Target {
    QString path;  // absolute, the links of its last part followed
    bool exists = false;
    qint64 size = 0;
    unsigned mode = 0, uid = 0, gid = 0;  // what the system says of an existing file
    Error error;
};
Target resolve(const QString& path);

// Everything that can be known before writing: the links, a folder or a special file in the
// way, a file of another kind, a folder that does not exist or takes no writing. What
// `AtomicFile::open` checks, for a caller that must know before starting long work.
Error check(const QString& path, const Kind& kind);

// A file replaced whole: opened (a nameless or hidden temporary file in the target's folder),
// written, then committed. The old file is untouched until the commit's last step; on any
// failure the temporary file is removed. The first failure is kept and every later call
// fails with it.
class AtomicFile {
  public:
    AtomicFile(QString path, Kind kind);
    ~AtomicFile();  // discards what was not committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool open();
    // Writes every byte, or fails.
    bool write(const QByteArray& bytes);
    // Puts the written bytes on the disk and in the target's place. The mode (and, when root
    // writes, the owner) of a file replaced is kept.
    bool commit();
    // Gives up: the temporary file goes, the target stays as it was.
    void discard();

    bool isOpen() const { return fd_ >= 0; }
    const Error& error() const { return error_; }
    // The target once resolved (the path given, before `open`).
    QString path() const { return target_.path.isEmpty() ? path_ : target_.path; }

  private:
    bool fail(const Error& e);
    bool openTemporary();

    QString path_;
    Kind kind_;
    Target target_;
    int fd_ = -1;
    QByteArray tempName_;  // a named temporary file, when the system has no nameless ones
    Error error_;
    bool keepOwner_ = false;
    unsigned oldMode_ = 0;
    unsigned oldUid_ = 0, oldGid_ = 0;
};

// The whole file at once.
Error writeFile(const QString& path, const QByteArray& bytes, const Kind& kind);

}  // namespace brisa::files
