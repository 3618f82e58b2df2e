#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

// A small file system of the test's own (a tmpfs on a temporary folder), for what a full or a
// read-only disk does to a writer. Only root can mount one: otherwise, and where mounting is
// not allowed (a container without the right), skipReason() says why.
class SmallDisk {
  public:
    explicit SmallDisk(int kilobytes = 256);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    QString skipReason() const { return skipReason_; }
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }
    // Takes up all the room left with a file of its own: the next byte written fails.
    bool fill();
    // Mounts it again read-only, or writable.
    bool setReadOnly(bool readOnly);

  private:
    QTemporaryDir dir_;
    int kilobytes_;
    bool mounted_ = false;
    QString skipReason_;
};

// The things a name given to a writer may turn out to be, made in a folder of the test's own.
enum class TargetKind {
    Plan,         // a fleet plan (CSV)
    Text,         // notes
    JunkProgram,  // a program file with a line no loader takes
    Folder,
    ReadOnlyFolder,  // a name in a folder on a read-only disk
    ForeignLink,     // a link owned by another user (nobody), to a file of the test's
    OwnLink,         // a link of the test's own, to a file of the writer's kind
};
const char* targetKindName(TargetKind kind);

struct MadeTarget {
    QString path;       // the name to give the writer
    QString resolved;   // the file a write lands in (a link's target; else `path`)
    QByteArray before;  // what `resolved` held (empty when nothing was there)
    QString skipReason;
};

// Makes targets of each kind. `own` is what a file of the writer's kind holds (for OwnLink).
class FileTargets {
  public:
    // The names end in `suffix` (".json": a writer that asks for it).
    explicit FileTargets(QByteArray own, QString suffix = {});
    ~FileTargets();
    MadeTarget make(TargetKind kind);
    // What `resolved` holds now (nothing when it is no file).
    static QByteArray bytesOf(const QString& path);

  private:
    QTemporaryDir dir_;
    QByteArray own_;
    QString suffix_;
    std::unique_ptr<SmallDisk> readOnly_;
    int made_ = 0;
};

}  // namespace testsupport
