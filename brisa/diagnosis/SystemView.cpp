#include "SystemView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace brisa::diagnosis {

Identity Identity::current() {
    Identity id;
    id.uid = ::getuid();
    id.gid = ::getgid();
    if (const passwd* pw = ::getpwuid(id.uid)) id.user = QString::fromLocal8Bit(pw->pw_name);
    if (id.user.isEmpty()) id.user = qEnvironmentVariable("USER");
    const int n = ::getgroups(0, nullptr);
    if (n > 0) {
        QList<gid_t> list(n);
        const int got = ::getgroups(n, list.data());
        for (int i = 0; i < got; ++i) id.groups << uint(list[i]);
    }
    if (!id.groups.contains(id.gid)) id.groups << id.gid;
    return id;
}

SystemView::SystemView(QString root, Identity identity, qint64 ownPid)
    : root_(std::move(root)), identity_(std::move(identity)), ownPid_(ownPid) {
    while (root_.size() > 1 && root_.endsWith(u'/')) root_.chop(1);
}

SystemView SystemView::thisMachine() {
    return SystemView(QStringLiteral("/"), Identity::current(), QCoreApplication::applicationPid());
}

QString SystemView::path(const QString& systemPath) const {
    return root_ == QLatin1String("/") ? systemPath : root_ + systemPath;
}

bool SystemView::exists(const QString& systemPath) const { return QFileInfo::exists(path(systemPath)); }

QString SystemView::readText(const QString& systemPath) const {
    QFile f(path(systemPath));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.read(1 << 20));
}

QList<GroupEntry> SystemView::groups() const {
    QList<GroupEntry> out;
    for (const QString& line : readText(QStringLiteral("/etc/group")).split(u'\n')) {
        const QStringList f = line.split(u':');
        if (f.size() < 4) continue;
        bool ok = false;
        const uint gid = f[2].toUInt(&ok);
        if (!ok) continue;
        out << GroupEntry{f[0], gid, f[3].trimmed().split(u',', Qt::SkipEmptyParts)};
    }
    return out;
}

std::optional<GroupEntry> SystemView::group(uint gid) const {
    for (const GroupEntry& g : groups())
        if (g.gid == gid) return g;
    // Groups from a directory service are not in the file.
    if (root_ == QLatin1String("/"))
        if (const ::group* g = ::getgrgid(gid)) {
            GroupEntry e{QString::fromLocal8Bit(g->gr_name), gid, {}};
            for (char** m = g->gr_mem; m && *m; ++m) e.members << QString::fromLocal8Bit(*m);
            return e;
        }
    return std::nullopt;
}

std::optional<uint> SystemView::primaryGroup(const QString& user) const {
    for (const QString& line : readText(QStringLiteral("/etc/passwd")).split(u'\n')) {
        const QStringList f = line.split(u':');
        if (f.size() < 4 || f[0] != user) continue;
        bool ok = false;
        const uint gid = f[3].toUInt(&ok);
        if (ok) return gid;
    }
    return std::nullopt;
}

namespace {

QStringList processIds(const QString& procDir) {
    QStringList ids;
    for (const QString& e : QDir(procDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        e.toLongLong(&ok);
        if (ok) ids << e;
    }
    return ids;
}

QString linkText(const QString& path) {
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return n > 0 ? QFile::decodeName(QByteArray(buffer, int(n))) : QString();
}

}  // namespace

QList<ProcessEntry> SystemView::processesNamed(const QString& name) const {
    QList<ProcessEntry> out;
    for (const QString& id : processIds(path(QStringLiteral("/proc")))) {
        if (readText(QStringLiteral("/proc/%1/comm").arg(id)).trimmed() == name)
            out << ProcessEntry{id.toLongLong(), name};
    }
    return out;
}

QList<ProcessEntry> SystemView::processesHolding(const QString& device, int* unreadable) const {
    QList<ProcessEntry> out;
    int hidden = 0;
    for (const QString& id : processIds(path(QStringLiteral("/proc")))) {
        if (id.toLongLong() == ownPid_) continue;
        const QString fdDir = path(QStringLiteral("/proc/%1/fd").arg(id));
        QDir dir(fdDir);
        if (!dir.exists()) continue;  // gone meanwhile
        if (!dir.isReadable()) {
            ++hidden;
            continue;
        }
        for (const QString& fd : dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
            if (linkText(fdDir + u'/' + fd) != device) continue;
            out << ProcessEntry{id.toLongLong(),
                                readText(QStringLiteral("/proc/%1/comm").arg(id)).trimmed()};
            break;
        }
    }
    if (unreadable) *unreadable = hidden;
    return out;
}

}  // namespace brisa::diagnosis
