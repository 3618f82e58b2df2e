/*
 * Reads this machine's users, groups, processes and open handles through files below a root, so
 * that the checks can run on the real system ("/") or on a made-up tree in tests. Every lookup
 * maps a system path through path(). The passwd and group files are parsed line by line, and only
 * when the root is "/" do the C library lookups add names the files lack. Process queries walk the
 * numeric entries of /proc and read each descriptor link; for a pseudo-terminal they also match
 * the master side's fdinfo tty-index against the terminal's number.
 */
#include "SystemView.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace brisa::diagnosis {

Identity Identity::current() {
    Identity id;
    id.uid = ::getuid();
    id.gid = ::getgid();
    if (const passwd* pw = ::getpwuid(id.uid)) id.user = QString::fromLocal8Bit(pw->pw_name);
    if (id.user.isEmpty()) id.user = qEnvironmentVariable("USER");
    // A first call with size 0 only counts the supplementary groups; the second call fills the
    // list, and only the `got` entries it reports are taken.
    const int n = ::getgroups(0, nullptr);
    if (n > 0) {
        QList<gid_t> list(n);
        const int got = ::getgroups(n, list.data());
        for (int i = 0; i < got; ++i) id.groups << uint(list[i]);
    }
    // The real primary group is added when the supplementary list lacks it, so it appears exactly
    // once.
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

bool SystemView::exists(const QString& systemPath) const {
    return QFileInfo::exists(path(systemPath));
}

SystemView::NodeKind SystemView::nodeKind(const QString& systemPath) const {
    const NodeKind kind = ztklink::nodeKind(path(systemPath));
    // On the real root, and for anything not a regular file, the kind is taken as it is; only a
    // made-up root's empty file becomes a device.
    if (kind != NodeKind::RegularFile || root_ == QLatin1String("/")) return kind;
    return QFileInfo(path(systemPath)).size() == 0 ? NodeKind::Device : kind;
}

QString SystemView::readText(const QString& systemPath) const {
    QFile f(path(systemPath));
    if (!f.open(QIODevice::ReadOnly)) return {};
    // At most 1 MiB (1 << 20 bytes) is read; a file that cannot be opened reads as empty, which
    // the parsers below treat as having no entries.
    return QString::fromUtf8(f.read(1 << 20));
}

QList<GroupEntry> SystemView::groups() const {
    QList<GroupEntry> out;
    for (const QString& line : readText(QStringLiteral("/etc/group")).split(u'\n')) {
        const QStringList f = line.split(u':');
        // A line such as "dialout:x:20:alice,bob" splits into four fields. Empty parts are
        // skipped, so "dialout:x:20:" gives a group with no members.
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

QString SystemView::userName(uint uid) const {
    for (const QString& line : readText(QStringLiteral("/etc/passwd")).split(u'\n')) {
        const QStringList f = line.split(u':');
        // An empty uid field would convert to 0, so it is excluded rather than matched against uid
        // 0.
        if (f.size() >= 3 && f[2].toUInt() == uid && !f[2].isEmpty()) return f[0];
    }
    // Users from a directory service are not in the file.
    if (root_ == QLatin1String("/"))
        if (const passwd* pw = ::getpwuid(uid)) return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(uid);
}

QStringList SystemView::groupsOf(const QString& user) const {
    QStringList names;
    const std::optional<uint> primary = primaryGroup(user);
    for (const GroupEntry& g : groups())
        if (g.members.contains(user) || (primary && g.gid == *primary)) names << g.name;
    return names;
}

bool SystemView::installed(const QString& program) const {
    for (const char* folder : {"/usr/bin/", "/bin/", "/usr/sbin/", "/sbin/"})
        if (exists(QLatin1String(folder) + program)) return true;
    return false;
}

namespace {

// Only entries whose whole name is a number are processes; others such as "self" or "sys" are
// dropped.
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
    // readlink does not terminate the text, so the returned length bounds it; a failure (-1) or an
    // empty link gives an empty string.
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

bool SystemView::heldByThisProcess(const QString& device) const {
    const QString fdDir = path(QStringLiteral("/proc/%1/fd").arg(ownPid_));
    const QDir dir(fdDir);
    // System is listed along with Files so that descriptor links are listed whatever they point
    // to, device nodes included.
    for (const QString& fd : dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (linkText(fdDir + u'/' + fd) == device) return true;
    return false;
}

QList<ProcessEntry> SystemView::processesHolding(const QString& device, int* unreadable) const {
    // The number of a pseudo-terminal, whose master side (/dev/ptmx) tells which it is in the
    // handle's fdinfo ("tty-index:").
    static const QRegularExpression ptsName(QStringLiteral("^/dev/pts/(\\d+)$"));
    const QRegularExpressionMatch pts = ptsName.match(device);
    QList<ProcessEntry> out;
    int hidden = 0;
    for (const QString& id : processIds(path(QStringLiteral("/proc")))) {
        // This process is left out here; heldByThisProcess answers for it.
        if (id.toLongLong() == ownPid_) continue;
        const QString fdDir = path(QStringLiteral("/proc/%1/fd").arg(id));
        QDir dir(fdDir);
        if (!dir.exists()) continue;  // gone meanwhile
        // A descriptor folder that exists but cannot be listed belongs to another user's process
        // and only adds to the count.
        if (!dir.isReadable()) {
            ++hidden;
            continue;
        }
        bool holds = false, master = false;
        for (const QString& fd : dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
            const QString target = linkText(fdDir + u'/' + fd);
            if (target == device) holds = true;
            // For example, with device /dev/pts/3, a process holding /dev/ptmx whose fdinfo reads
            // "tty-index: 3" is the master. It is reported, marked as the far end, only if it also
            // holds /dev/pts/3.
            if (pts.hasMatch() && (target == QLatin1String("/dev/ptmx") ||
                                   target == QLatin1String("/dev/pts/ptmx"))) {
                const QString info = readText(QStringLiteral("/proc/%1/fdinfo/%2").arg(id, fd));
                static const QRegularExpression index(QStringLiteral("tty-index:\\s*(\\d+)"));
                const QRegularExpressionMatch m = index.match(info);
                if (m.hasMatch() && m.captured(1) == pts.captured(1)) master = true;
            }
        }
        if (holds)
            out << ProcessEntry{id.toLongLong(),
                                readText(QStringLiteral("/proc/%1/comm").arg(id)).trimmed(),
                                master};
    }
    // The count is optional: a null pointer skips it.
    if (unreadable) *unreadable = hidden;
    return out;
}

}  // namespace brisa::diagnosis
