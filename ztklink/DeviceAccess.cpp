/*
 * Decides whether the running process may open a device node for reading and writing and, when it
 * may not, builds a Spanish reason and a shell command that would let it. statDevice and
 * currentOpener collect the facts from stat(), the passwd and group databases and getgroups().
 * judgeAccess weighs them, using modeText to show the mode as ls does and shellQuote to make the
 * path, group and user fit for a shell. nodeKind and notADevice let a caller turn away a path that
 * is not a character device before trying to open it.
 */
#include "DeviceAccess.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>

namespace ztklink {

namespace {

// The group Debian gives serial ports, which users are put in to use them.
const QString kSerialGroup = QStringLiteral("dialout");

}  // namespace

// The first character comes from the file-type bits alone, then one letter per permission bit;
// e.g. mode 020660 gives 'c' followed by "rw-rw----", so "crw-rw----".
QString modeText(uint mode) {
    QString text;
    switch (mode & S_IFMT) {
        case S_IFCHR:
            text = u'c';
            break;
        case S_IFBLK:
            text = u'b';
            break;
        case S_IFDIR:
            text = u'd';
            break;
        case S_IFLNK:
            text = u'l';
            break;
        case S_IFIFO:
            text = u'p';
            break;
        case S_IFSOCK:
            text = u's';
            break;
        default:
            text = u'-';
            break;
    }
    const char letters[] = "rwxrwxrwx";
    // The mask starts at 0400 (owner read) and shifts right, so bit 8 tests 0001 (others execute);
    // the setuid, setgid and sticky bits never appear in the text.
    for (int bit = 0; bit < 9; ++bit)
        text += (mode & (0400u >> bit)) ? QChar::fromLatin1(letters[bit]) : u'-';
    return text;
}

QString shellQuote(const QString& text) {
    // The pattern is compiled once; an empty string does not match it (the class needs at least
    // one character), so it comes back as two quotes.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:@%+=,-]+$"));
    if (plain.match(text).hasMatch()) return text;
    QString quoted = text;
    // Each single quote becomes '\'' (close, escaped quote, reopen), so a'b turns into 'a'\''b'
    // once wrapped.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

AccessJudgement judgeAccess(const QString& device, const DeviceNode& node, const Opener& who) {
    const uint perm = node.mode & 0777;
    const QString shown =
        QStringLiteral("dueño %1, grupo %2, %3").arg(node.owner, node.group, modeText(node.mode));
    // Each class needs both read and write bits. Root always may; group membership is tested
    // against the groups the process holds now, not the group files, so a user added since login
    // is still refused here. E.g. perm 0660 with node.gid among sessionGroups gives true.
    const bool may = who.uid == 0 || (who.uid == node.uid && (perm & 0600) == 0600) ||
                     (who.sessionGroups.contains(node.gid) && (perm & 0060) == 0060) ||
                     (perm & 0006) == 0006;
    if (may)
        return {true, QStringLiteral("Su usuario puede abrir %1 (%2).").arg(device, shown), {}};

    const QString q = shellQuote(device);
    // The owner is refused only when the owner's bits lack read or write, so the fix is to chmod
    // the owner class alone.
    if (who.uid == node.uid)
        return {false,
                QStringLiteral("Su usuario es el dueño de %1, pero sus permisos no le dejan leer y "
                               "escribir (%2).")
                    .arg(device, modeText(node.mode)),
                QStringLiteral("Ejecute: chmod u+rw %1").arg(q)};
    // A pseudo-terminal belongs to whoever made it: a simulator started by another user.
    if (device.startsWith(QLatin1String("/dev/pts/")))
        return {
            false,
            QStringLiteral("%1 es un pseudoterminal de %2 (%3): su usuario %4 no puede abrirlo.")
                .arg(device, node.owner, shown, who.user),
            QStringLiteral("Abra el programa que creó el pseudoterminal (ztknode-sim, por ejemplo) "
                           "con su mismo usuario (%1).")
                .arg(who.user)};

    // A group meant for users of the device (dialout), not root's own.
    const bool userGroup = node.group != QLatin1String("root");
    const QString group = userGroup ? node.group : kSerialGroup;
    const bool groupMay = (perm & 0060) == 0060;
    // The two memberships tell apart a user who only needs a new session from one who has to be
    // added to the group first.
    const bool inGroupNow = who.sessionGroupNames.contains(group);
    const bool inGroupFiles = who.fileGroupNames.contains(group);
    // Built starting lower case so it can sit inside a longer sentence; a standalone use
    // capitalises its first letter.
    const QString relogin = QStringLiteral(
                                "cierre la sesión y vuelva a entrar (o reinicie el equipo); en una "
                                "terminal, «newgrp %1» lo da solo a esa terminal")
                                .arg(shellQuote(group));
    const QString join = QStringLiteral(
                             "sudo usermod -aG %1 %2 y después cierre la sesión y vuelva a "
                             "entrar (el grupo nuevo solo vale en una sesión nueva)")
                             .arg(shellQuote(group), shellQuote(who.user));
    // The group already has read and write, so only the user's membership is missing.
    if (userGroup && groupMay) {
        if (inGroupFiles)
            return {false,
                    QStringLiteral(
                        "Su usuario %1 ya figura en el grupo %2, que puede abrir %3 (%4), pero "
                        "esta sesión empezó antes de agregarlo: el permiso llega con una "
                        "sesión nueva.")
                        .arg(who.user, group, device, shown),
                    relogin.left(1).toUpper() + relogin.mid(1) + u'.'};
        return {
            false,
            QStringLiteral("Su usuario %1 no puede abrir %2 (%3): el grupo %4 puede, y usted no "
                           "está en él.")
                .arg(who.user, device, shown, group),
            QStringLiteral("Ejecute: %1.").arg(join)};
    }
    // Only the owner (or a group no user belongs in): the device's group and mode need
    // changing, and then the user must be in that group.
    QStringList commands;
    if (!userGroup) commands << QStringLiteral("sudo chgrp %1 %2").arg(kSerialGroup, q);
    if (!groupMay) commands << QStringLiteral("sudo chmod g+rw %1").arg(q);
    // At least one command is always present here, since reaching this point means either the
    // group is root or it lacks rw. E.g. root:root crw------- on /dev/ttyUSB0 gives "Ejecute: sudo
    // chgrp dialout /dev/ttyUSB0 && sudo chmod g+rw /dev/ttyUSB0".
    QString fix = QStringLiteral("Ejecute: %1").arg(commands.join(QStringLiteral(" && ")));
    // A user already holding the group in this session needs no membership step; otherwise either
    // a new session or usermod is added.
    if (!inGroupNow)
        fix += inGroupFiles ? QStringLiteral("; después %1 (su usuario ya figura en el grupo %2)")
                                  .arg(relogin, group)
                            : QStringLiteral("; y agregue su usuario al grupo: %1").arg(join);
    fix += QStringLiteral(
        ". Vale hasta que el dispositivo se cree de nuevo (al reconectarlo): para que "
        "quede así, revise las reglas udev que lo crean con esos permisos.");
    // The reason names the group only when the group bits already allow read and write.
    const QString who_ =
        groupMay ? QStringLiteral("Solo su dueño (%1) y el grupo %2 pueden abrir %3 (%4).")
                       .arg(node.owner, node.group, device, modeText(node.mode))
                 : QStringLiteral("Solo su dueño (%1) puede abrir %2 (grupo %3, %4).")
                       .arg(node.owner, device, node.group, modeText(node.mode));
    return {false, who_, fix};
}

// stat() follows links, and any failure, not just a missing path, is reported as Missing.
NodeKind nodeKind(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return NodeKind::Missing;
    if (S_ISCHR(st.st_mode)) return NodeKind::Device;
    if (S_ISDIR(st.st_mode)) return NodeKind::Folder;
    // Block devices, FIFOs and sockets all fall under Other.
    return S_ISREG(st.st_mode) ? NodeKind::RegularFile : NodeKind::Other;
}

// Any kind other than RegularFile or Folder gets the generic wording.
QString notADevice(const QString& shown, NodeKind kind) {
    const QString what = kind == NodeKind::RegularFile ? QStringLiteral("un archivo común")
                         : kind == NodeKind::Folder
                             ? QStringLiteral("una carpeta")
                             : QStringLiteral("algo que no es un dispositivo");
    return QStringLiteral("%1 es %2, no un dispositivo serie").arg(shown, what);
}

std::optional<DeviceNode> statDevice(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    // The names start as the numeric ids and are replaced only when a passwd or group entry
    // exists, so an unknown owner shows as e.g. "1000".
    DeviceNode node{uint(st.st_uid), uint(st.st_gid), uint(st.st_mode), QString::number(st.st_uid),
                    QString::number(st.st_gid)};
    if (const passwd* pw = ::getpwuid(st.st_uid)) node.owner = QString::fromLocal8Bit(pw->pw_name);
    if (const group* g = ::getgrgid(st.st_gid)) node.group = QString::fromLocal8Bit(g->gr_name);
    return node;
}

Opener currentOpener() {
    Opener who;
    who.uid = ::getuid();
    const passwd* pw = ::getpwuid(who.uid);
    who.user = pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(who.uid);
    // Without a passwd entry the user is its number and the primary group is the real gid.
    const gid_t primary = pw ? pw->pw_gid : ::getgid();
    // A count of zero asks getgroups() only for the number of supplementary groups; a negative
    // result leaves the list empty.
    const int n = ::getgroups(0, nullptr);
    QList<gid_t> list(qMax(n, 0));
    const int got = n > 0 ? ::getgroups(n, list.data()) : 0;
    for (int i = 0; i < got; ++i) who.sessionGroups << uint(list[i]);
    // The supplementary list need not hold the real gid, so it is added when missing.
    if (!who.sessionGroups.contains(uint(::getgid()))) who.sessionGroups << uint(::getgid());
    // A gid with no group entry gets no name, so the names list can be shorter than the gids.
    for (uint gid : std::as_const(who.sessionGroups))
        if (const group* g = ::getgrgid(gid))
            who.sessionGroupNames << QString::fromLocal8Bit(g->gr_name);
    // The group files: every group listing the user, and the primary one.
    if (const group* g = ::getgrgid(primary))
        who.fileGroupNames << QString::fromLocal8Bit(g->gr_name);
    ::setgrent();
    // setgrent() restarts the enumeration; the whole group database is scanned for member names
    // equal to the user, so the primary group may be listed twice, which contains() ignores.
    while (const group* g = ::getgrent())
        for (char** m = g->gr_mem; m && *m; ++m)
            if (QString::fromLocal8Bit(*m) == who.user)
                who.fileGroupNames << QString::fromLocal8Bit(g->gr_name);
    ::endgrent();
    return who;
}

}  // namespace ztklink
