// Who may open a device node and, when the user may not, the fix that fits its owner, group
// and mode: the driver's refusal and the port diagnosis both say this.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "DeviceAccess.h"
#include "QtPrinters.h"

using namespace ztklink;

namespace {

// The uid the cases run as. It differs from Root, so only ownership or group bits can let this
// user open a node.
constexpr uint Tech = 1000;
// Group ids for nodes and sessions. node() gives each its name, and Root also serves as the
// owner's uid in most cases.
constexpr uint Dialout = 20, Uucp = 14, Tty = 5, Root = 0;

// Builds the person opening the device: uid Tech named tecnico, the groups of the running session,
// their names, and the groups the user files list. The last may differ from the session's, as in
// the "no new login yet" case.
Opener tecnico(QList<uint> session = {Tech}, QStringList files = {QStringLiteral("tecnico")}) {
    QStringList names;
    // Names each session group: Tech is tecnico, Dialout is dialout, and any other id is named
    // uucp. Session lists here therefore hold only Tech, Dialout and Uucp.
    for (uint g : session)
        names << (g == Tech      ? QStringLiteral("tecnico")
                  : g == Dialout ? QStringLiteral("dialout")
                                 : QStringLiteral("uucp"));
    return {Tech, QStringLiteral("tecnico"), session, names, files};
}

// Builds a character device node. S_IFCHR is joined to the permission bits, which gives the
// leading 'c' of strings such as "crw-rw----" in the expected reasons.
DeviceNode node(uint uid, uint gid, uint perm) {
    // Turns an id into the owner or group name shown in the reasons; an unlisted id such as Tech
    // becomes tecnico.
    const auto name = [](uint id) {
        switch (id) {
            case Root:
                return QStringLiteral("root");
            case Dialout:
                return QStringLiteral("dialout");
            case Uucp:
                return QStringLiteral("uucp");
            case Tty:
                return QStringLiteral("tty");
            default:
                return QStringLiteral("tecnico");
        }
    };
    return {uid, gid, S_IFCHR | perm, name(uid), name(gid)};
}

// One case per kind of node and user. Each checks whether the device may be opened, the whole
// reason word for word, and pieces the suggested commands must hold or must not.
TEST(DeviceAccess, TheFixFitsTheOwnerGroupAndMode) {
    struct Case {
        const char* what;
        QString device;
        DeviceNode node;
        Opener who;
        bool mayOpen;
        QString reason;      // the whole reason, or "" when it may be opened
        QStringList fixHas;  // in this order
        QStringList fixLacks;
    };
    const QString usb0 = QStringLiteral("/dev/ttyUSB0");
    // In the last case the device name holds ';' and '>'. The commands quote it whole, which is
    // why the unquoted " /dev/tty;id" is among the pieces that must be absent.
    const Case cases[] = {
        {"a device of dialout, the user in it",
         usb0,
         node(Root, Dialout, 0660),
         tecnico({Tech, Dialout}),
         true,
         {},
         {},
         {}},
        {"anyone may", usb0, node(Root, Root, 0666), tecnico(), true, {}, {}, {}},
        {"root may open anything",
         usb0,
         node(Root, Root, 0600),
         Opener{0, QStringLiteral("root"), {0}, {QStringLiteral("root")}, {}},
         true,
         {},
         {},
         {}},
        {"root's own, 0600: dialout would not help alone",
         usb0,
         node(Root, Root, 0600),
         tecnico(),
         false,
         QStringLiteral("Solo su dueño (root) puede abrir /dev/ttyUSB0 (grupo root, crw-------)."),
         {QStringLiteral(
              "Ejecute: sudo chgrp dialout /dev/ttyUSB0 && sudo chmod g+rw /dev/ttyUSB0"),
          QStringLiteral("sudo usermod -aG dialout tecnico"), QStringLiteral("reglas udev")},
         {}},
        {"root's own, 0660: the group is root's",
         usb0,
         node(Root, Root, 0660),
         tecnico(),
         false,
         QStringLiteral(
             "Solo su dueño (root) y el grupo root pueden abrir /dev/ttyUSB0 (crw-rw----)."),
         {QStringLiteral("Ejecute: sudo chgrp dialout /dev/ttyUSB0;"),
          QStringLiteral("sudo usermod -aG dialout tecnico")},
         {QStringLiteral("chmod"), QStringLiteral("usermod -aG root")}},
        {"dialout's, 0600, the user in dialout",
         usb0,
         node(Root, Dialout, 0600),
         tecnico({Tech, Dialout}),
         false,
         QStringLiteral(
             "Solo su dueño (root) puede abrir /dev/ttyUSB0 (grupo dialout, crw-------)."),
         {QStringLiteral("Ejecute: sudo chmod g+rw /dev/ttyUSB0.")},
         {QStringLiteral("usermod"), QStringLiteral("chgrp")}},
        {"dialout's, 0660, the user not in it",
         usb0,
         node(Root, Dialout, 0660),
         tecnico(),
         false,
         QStringLiteral("Su usuario tecnico no puede abrir /dev/ttyUSB0 (dueño root, grupo "
                        "dialout, crw-rw----): el "
                        "grupo dialout puede, y usted no está en él."),
         {QStringLiteral("Ejecute: sudo usermod -aG dialout tecnico y después cierre la sesión")},
         {QStringLiteral("chmod")}},
        {"uucp's, 0660: the group the system uses",
         usb0,
         node(Root, Uucp, 0660),
         tecnico(),
         false,
         QStringLiteral("Su usuario tecnico no puede abrir /dev/ttyUSB0 (dueño root, grupo uucp, "
                        "crw-rw----): el grupo "
                        "uucp puede, y usted no está en él."),
         {QStringLiteral("sudo usermod -aG uucp tecnico")},
         {QStringLiteral("dialout")}},
        {"added to dialout, no new login yet",
         usb0,
         node(Root, Dialout, 0660),
         tecnico({Tech}, {QStringLiteral("tecnico"), QStringLiteral("dialout")}),
         false,
         QStringLiteral("Su usuario tecnico ya figura en el grupo dialout, que puede abrir "
                        "/dev/ttyUSB0 (dueño root, "
                        "grupo dialout, crw-rw----), pero esta sesión empezó antes de agregarlo: "
                        "el permiso llega "
                        "con una sesión nueva."),
         {QStringLiteral("Cierre la sesión y vuelva a entrar"), QStringLiteral("newgrp dialout")},
         {QStringLiteral("usermod")}},
        {"the owner without read and write",
         usb0,
         node(Tech, Dialout, 0440),
         tecnico(),
         false,
         QStringLiteral("Su usuario es el dueño de /dev/ttyUSB0, pero sus permisos no le dejan "
                        "leer y escribir "
                        "(cr--r-----)."),
         {QStringLiteral("Ejecute: chmod u+rw /dev/ttyUSB0")},
         {QStringLiteral("sudo")}},
        {"another user's pseudo-terminal",
         QStringLiteral("/dev/pts/3"),
         node(Root, Tty, 0620),
         tecnico(),
         false,
         QStringLiteral("/dev/pts/3 es un pseudoterminal de root (dueño root, grupo tty, "
                        "crw--w----): su usuario "
                        "tecnico no puede abrirlo."),
         {QStringLiteral("con su mismo usuario (tecnico)")},
         {QStringLiteral("chmod"), QStringLiteral("usermod")}},
        {"a name the shell would run",
         QStringLiteral("/dev/tty;id>&2"),
         node(Root, Root, 0600),
         tecnico(),
         false,
         QStringLiteral(
             "Solo su dueño (root) puede abrir /dev/tty;id>&2 (grupo root, crw-------)."),
         {QStringLiteral(
             "sudo chgrp dialout '/dev/tty;id>&2' && sudo chmod g+rw '/dev/tty;id>&2'")},
         {QStringLiteral(" /dev/tty;id")}},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE tags any failure below with the case's name, since all cases share one
        // test.
        SCOPED_TRACE(c.what);
        const AccessJudgement j = judgeAccess(c.device, c.node, c.who);
        // On a wrong verdict the reason is printed, showing what the judgement concluded.
        EXPECT_EQ(j.mayOpen, c.mayOpen) << j.reason.toStdString();
        // A device that may be opened must come with no suggested commands, and its reason is not
        // compared.
        if (c.mayOpen) {
            EXPECT_TRUE(j.fix.isEmpty());
            continue;
        }
        EXPECT_EQ(j.reason, c.reason);
        // at is where the search for the next expected piece starts, so fixHas pieces must appear
        // in order. For root's 0600 node that is the chgrp and chmod command, then the usermod
        // line, then "reglas udev".
        qsizetype at = 0;
        for (const QString& words : c.fixHas) {
            const qsizetype found = j.fix.indexOf(words, at);
            EXPECT_GE(found, 0) << words.toStdString() << " in: " << j.fix.toStdString();
            // A piece that is not found leaves at where it was, so one missing piece does not make
            // every later one fail too.
            if (found >= 0) at = found + words.size();
        }
        // fixLacks pieces may appear nowhere in the text, in any position. For dialout's 0660
        // node, for example, no chmod may be suggested at all.
        for (const QString& words : c.fixLacks)
            EXPECT_FALSE(j.fix.contains(words)) << j.fix.toStdString();
    }
}

TEST(DeviceAccess, ShellWordsAndModes) {
    // Texts with their expected quoted forms. Names made only of letters, digits, '/', ':', '.'
    // and '-' stay bare. A space, ';', '$' or an empty text brings single quotes, and a quote
    // inside becomes '\'' to close the run, escape the quote and reopen it.
    const std::pair<QString, QString> words[] = {
        {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyUSB0")},
        {QStringLiteral("/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0"),
         QStringLiteral("/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0")},
        {QStringLiteral("/dev/tty;id>&2"), QStringLiteral("'/dev/tty;id>&2'")},
        {QStringLiteral("/tmp/a b"), QStringLiteral("'/tmp/a b'")},
        {QStringLiteral("/tmp/it's"), QStringLiteral("'/tmp/it'\\''s'")},
        {QStringLiteral("$(reboot)"), QStringLiteral("'$(reboot)'")},
        {QString(), QStringLiteral("''")},
    };
    for (const auto& [text, quoted] : words) EXPECT_EQ(shellQuote(text), quoted);
    // modeText writes the type letter, then rwx triplets for owner, group and others. 0620 gives
    // "crw--w----", the mode of the pseudo-terminal in the /dev/pts/3 case.
    EXPECT_EQ(modeText(S_IFCHR | 0660), QStringLiteral("crw-rw----"));
    EXPECT_EQ(modeText(S_IFREG | 0644), QStringLiteral("-rw-r--r--"));
    EXPECT_EQ(modeText(S_IFCHR | 0620), QStringLiteral("crw--w----"));
}

}  // namespace
