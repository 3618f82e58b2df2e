#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "DeviceAccess.h"

namespace brisa::diagnosis {

// Who runs the program: what decides whether a device may be opened.
struct Identity {
    uint uid = 0;
    uint gid = 0;
    QString user;
    QList<uint> groups;  // the groups this process has now (given at login)
    static Identity current();
};

struct GroupEntry {
    QString name;
    uint gid = 0;
    QStringList members;
};

struct ProcessEntry {
    qint64 pid = 0;
    QString name;
    // It holds the other end of the pseudo-terminal too (its master side): it is what sits at
    // the far end of the line, a simulated node, not another user of the port.
    bool farEnd = false;
};

// The system as the checks see it: files below `root` ("/" for this machine) and the identity
// of the process, both given by the tests.
class SystemView {
  public:
    SystemView(QString root, Identity identity, qint64 ownPid);
    static SystemView thisMachine();

    const QString& root() const { return root_; }
    const Identity& identity() const { return identity_; }
    // A path of the system as a path here.
    QString path(const QString& systemPath) const;
    bool exists(const QString& systemPath) const;
    // What a path is (its links followed). A made-up system cannot hold device nodes: there,
    // an empty file stands for one and a file with content is a regular file.
    using NodeKind = ztklink::NodeKind;
    NodeKind nodeKind(const QString& systemPath) const;
    QString readText(const QString& systemPath) const;

    QList<GroupEntry> groups() const;  // /etc/group
    std::optional<GroupEntry> group(uint gid) const;
    std::optional<uint> primaryGroup(const QString& user) const;  // /etc/passwd
    QString userName(uint uid) const;                             // its number when unknown
    // The names of the groups the group files give `user` (member, or primary group).
    QStringList groupsOf(const QString& user) const;
    // Whether a program is installed where a shell finds it (/usr/bin, /bin, /usr/sbin, /sbin).
    bool installed(const QString& program) const;
    // Whether this process itself has `device` open (its kernel path).
    bool heldByThisProcess(const QString& device) const;
    // Processes whose name (/proc/PID/comm) is `name`.
    QList<ProcessEntry> processesNamed(const QString& name) const;
    // Other processes with `device` open (its kernel path); `unreadable` counts the processes
    // whose open files this user may not see. For a pseudo-terminal (/dev/pts/N), a process
    // that also holds its master side is marked as the far end.
    QList<ProcessEntry> processesHolding(const QString& device, int* unreadable) const;

  private:
    QString root_;
    Identity identity_;
    qint64 ownPid_;
};

}  // namespace brisa::diagnosis
