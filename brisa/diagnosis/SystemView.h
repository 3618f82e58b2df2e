#pragma once

#include <QList>
#include <QString>
#include <optional>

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
    QString readText(const QString& systemPath) const;

    QList<GroupEntry> groups() const;  // /etc/group
    std::optional<GroupEntry> group(uint gid) const;
    std::optional<uint> primaryGroup(const QString& user) const;  // /etc/passwd
    // Processes whose name (/proc/PID/comm) is `name`.
    QList<ProcessEntry> processesNamed(const QString& name) const;
    // Processes with `device` open (its kernel path); `unreadable` counts the processes whose
    // open files this user may not see.
    QList<ProcessEntry> processesHolding(const QString& device, int* unreadable) const;

  private:
    QString root_;
    Identity identity_;
    qint64 ownPid_;
};

}  // namespace brisa::diagnosis
