/*
 * Runs diagnose against fake machines laid out inside a FakeSystemRoot, a directory that the
 * SystemView treats as the filesystem root when it reads device nodes, /etc files, processes and
 * udev properties. The first test turns a Machine into files through build and compares the
 * complete set of check verdicts and the words of each remedy. The second test lays out unusual
 * targets by hand and checks only the checks each case names. The third appends a host check to
 * localChecks. In the first test every finding must carry a message, and a fix exactly when its
 * verdict is not Ok.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <functional>
#include <map>

#include "FakeSystemRoot.h"
#include "PortDiagnosis.h"
#include "QtPrinters.h"

using namespace brisa::diagnosis;
using testsupport::FakeSystemRoot;

namespace {

// A by-id name for the FTDI adapter. Inside the fake root it leads to /dev/ttyUSB0, as the host
// check's message in the last test shows.
const QString FtdiById =
    QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A5XK3RJH-if00-port0");

// One machine as a technician may find it. The device node belongs to whatever group the test
// process creates files with; the group file calls that group "dialout".
struct Machine {
    // Ftdi and Ch340 plug a USB adapter that appears as ttyUSB0. Uart adds ttyS0 carrying
    // uartFlags and has no adapter check.
    enum Adapter { Ftdi, Ch340, Uart } adapter = Ftdi;
    bool plugged = true;
    // Copied into the plugged FTDI's latencyTimer. The default 1 passes, while 16 draws the
    // latencia_ftdi warning.
    int latency = 1;
    // The session and the group file are kept apart. In the file but not the session calls for a
    // new login; in neither calls for usermod.
    bool sessionInDialout = true;  // the groups of the running session
    bool fileInDialout = true;     // /etc/group
    // Adds the brltty binary and its udev rules, which name 1a86/7523 and 10c4/ea60 but not the
    // FTDI's 0403:6001.
    bool brltty = false;
    // Masking links the rule of the same name under /etc/udev/rules.d to /dev/null.
    bool brlttyMasked = false;
    bool modemManager = false;
    // Sets ID_MM_DEVICE_IGNORE=1 under the udev key 188:0, which clears the ModemManager warning.
    bool mmIgnores = false;
    // Runs minicom as PID 4321 with /dev/ttyUSB0 open beside /dev/null, so the expected remedy is
    // 'kill 4321'.
    bool heldByMinicom = false;
    unsigned uartFlags = 0;
    // Adds a process named brisa holding /dev/ttyS0. The UART case that sets this still expects
    // en_uso Ok.
    bool openHere = false;  // this program has the port open
};

// expected is compared with the reported checks as a whole map, so an extra finding fails as
// surely as a missing or different one.
struct Case {
    const char* name;
    Machine machine;
    QString device;
    std::map<QString, Verdict> expected;  // a check missing here must not be reported
    // Each entry is looked up in the fix text, or in the message when the fix is empty.
    std::map<QString, QString> fixSays;   // words the fix (or, if none, the message) holds
};

// Matches tecnico's uid and gid in the passwd and group text that build writes.
constexpr uint TechUid = 4242;

// Lays the Machine out in root and returns a SystemView of that root for the user tecnico. It must
// run before diagnose, which reads only the files written here.
SystemView build(FakeSystemRoot& root, const Machine& m) {
    if (m.plugged) {
        if (m.adapter == Machine::Ftdi) {
            auto a = FakeSystemRoot::ftdi();
            a.latencyTimer = m.latency;
            root.plug(a);
        } else if (m.adapter == Machine::Ch340) {
            root.plug(FakeSystemRoot::ch340(QStringLiteral("ttyUSB0"), 0));
        } else {
            root.addUart(QStringLiteral("ttyS0"), m.uartFlags);
        }
    }
    // The node's path inside the root. It is built before the group file is written, because
    // dialout's gid is read from it.
    const QString node = root.path() + (m.adapter == Machine::Uart ? "/dev/ttyS0" : "/dev/ttyUSB0");
    // A plugged node's own file group becomes dialout's gid, so dialout membership is what decides
    // access. With nothing plugged, 20 is used.
    const uint dialout = m.plugged ? QFileInfo(node).groupId() : 20;
    // 'otro' is always a member, and tecnico joins only when fileInDialout is set.
    root.write(QStringLiteral("/etc/group"),
               QStringLiteral("dialout:x:%1:%2\ntecnico:x:4242:\nroot:x:0:\n")
                   .arg(dialout)
                   .arg(m.fileInDialout ? QStringLiteral("otro,tecnico") : QStringLiteral("otro"))
                   .toUtf8());
    root.write(QStringLiteral("/etc/passwd"),
               "root:x:0:0:root:/root:/bin/bash\ntecnico:x:4242:4242::/home/tecnico:/bin/bash\n");
    if (m.brltty) {
        root.write(QStringLiteral("/usr/bin/brltty"), "");
        // The two rule lines pair a vendor/product with a braille driver. A CH340 at 1a86:7523 is
        // caught, so its brltty check fails; the FTDI is left alone.
        root.write(QStringLiteral("/usr/lib/udev/rules.d/85-brltty.rules"),
                   "# Baum\nENV{PRODUCT}==\"1a86/7523/*\", ENV{BRLTTY_BRAILLE_DRIVER}=\"bm\", "
                   "GOTO=\"brltty_usb_run\"\nENV{PRODUCT}==\"10c4/ea60/*\", "
                   "ENV{BRLTTY_BRAILLE_DRIVER}=\"sk\", GOTO=\"brltty_usb_run\"\n");
        if (m.brlttyMasked)
            root.link(QStringLiteral("/etc/udev/rules.d/85-brltty.rules"),
                      QStringLiteral("/dev/null"));
    }
    // With no matching udev property, a running ModemManager draws a warning whose remedy names
    // the FTDI's vendor and product.
    if (m.modemManager) root.addProcess(812, QStringLiteral("ModemManager"));
    if (m.mmIgnores)
        root.addUdevProperty(QStringLiteral("188:0"), QStringLiteral("ID_MM_DEVICE_IGNORE"),
                             QStringLiteral("1"));
    if (m.heldByMinicom)
        root.addProcess(4321, QStringLiteral("minicom"),
                        {QStringLiteral("/dev/null"), QStringLiteral("/dev/ttyUSB0")});
    // A shell holding another terminal is always present and must never count as holding the port.
    root.addProcess(77, QStringLiteral("bash"), {QStringLiteral("/dev/pts/1")});
    if (m.openHere) root.addProcess(1, QStringLiteral("brisa"), {QStringLiteral("/dev/ttyS0")});
    Identity id;
    id.uid = TechUid;
    id.gid = TechUid;
    id.user = QStringLiteral("tecnico");
    id.groups = {TechUid};
    // The session always holds the user's own group, and holds dialout only when sessionInDialout
    // is set.
    if (m.sessionInDialout) id.groups << dialout;
    return SystemView(root.path(), id, 1);
}

TEST(PortDiagnosis, EachCheckSaysWhatIsWrongAndTheFix) {
    using V = Verdict;
    // Which checks appear depends on the port. Only USB adapters get adaptador, an FTDI adds
    // latencia_ftdi, and a UART gets baja_latencia instead. An absent device leaves only
    // dispositivo, brltty and modemmanager. The two UART flag values differ only in bit 0x2000,
    // which is set in the 'with low latency' case.
    const Case cases[] = {
        {"all well",
         {},
         FtdiById,
         {{"dispositivo", V::Ok},
          {"adaptador", V::Ok},
          {"permiso", V::Ok},
          {"en_uso", V::Ok},
          {"brltty", V::Ok},
          {"modemmanager", V::Ok},
          {"latencia_ftdi", V::Ok}},
         {{"dispositivo", "FTDI FT232R USB UART (A5XK3RJH), USB 0403:6001"}}},
        {"not in dialout",
         {.sessionInDialout = false, .fileInDialout = false},
         FtdiById,
         {{"dispositivo", V::Ok},
          {"adaptador", V::Ok},
          {"permiso", V::Failure},
          {"en_uso", V::Ok},
          {"brltty", V::Ok},
          {"modemmanager", V::Ok},
          {"latencia_ftdi", V::Ok}},
         {{"permiso", "sudo usermod -aG dialout tecnico y después cierre la sesión"}}},
        {"added to dialout, no new login yet",
         {.sessionInDialout = false},
         QStringLiteral("/dev/ttyUSB0"),
         {{"dispositivo", V::Ok},
          {"adaptador", V::Ok},
          {"permiso", V::Failure},
          {"en_uso", V::Ok},
          {"brltty", V::Ok},
          {"modemmanager", V::Ok},
          {"latencia_ftdi", V::Ok}},
         {{"permiso", "Cierre la sesión y vuelva a entrar"}}},
        {"held by another program",
         {.heldByMinicom = true},
         FtdiById,
         {{"dispositivo", V::Ok},
          {"adaptador", V::Ok},
          {"permiso", V::Ok},
          {"en_uso", V::Failure},
          {"brltty", V::Ok},
          {"modemmanager", V::Ok},
          {"latencia_ftdi", V::Ok}},
         {{"en_uso", "kill 4321"}}},
        {"brltty claims the CH340",
         {.adapter = Machine::Ch340, .brltty = true},
         QStringLiteral("/dev/ttyUSB0"),
         {{"dispositivo", V::Ok},
          {"adaptador", V::Ok},
          {"permiso", V::Ok},
          {"en_uso", V::Ok},
          {"brltty", V::Failure},
          {"modemmanager", V::Ok}},
         {{"brltty", "sudo apt remove brltty"}}},
        {"brltty leaves the FTDI alone",
         {.brltty = true},
         FtdiById,
         {{"dispositivo", V::Ok},
          {"adaptador", V::Ok},
          {"permiso", V::Ok},
          {"en_uso", V::Ok},
          {"brltty", V::Ok},
          {"modemmanager", V::Ok},
          {"latencia_ftdi", V::Ok}},
         {}},
        {"brltty's rules switched off",
         {.adapter = Machine::Ch340, .brltty = true, .brlttyMasked = true},
         QStringLiteral("/dev/ttyUSB0"),
         {{"dispositivo", V::Ok},
          {"adaptador", V::Ok},
          {"permiso", V::Ok},
          {"en_uso", V::Ok},
          {"brltty", V::Ok},
          {"modemmanager", V::Ok}},
         {}},
        {"adapter vanished, brltty installed",
         {.plugged = false, .brltty = true},
         QStringLiteral("/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0"),
         {{"dispositivo", V::Failure}, {"brltty", V::Warning}, {"modemmanager", V::Ok}},
         {{"dispositivo", "Conecte el adaptador"},
          {"brltty", "sudo ln -s /dev/null /etc/udev/rules.d/85-brltty.rules"}}},
        {"ModemManager not told",
         {.modemManager = true},
         FtdiById,
         {{"dispositivo", V::Ok},
          {"adaptador", V::Ok},
          {"permiso", V::Ok},
          {"en_uso", V::Ok},
          {"brltty", V::Ok},
          {"modemmanager", V::Warning},
          {"latencia_ftdi", V::Ok}},
         {{"modemmanager",
           "ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", "
           "ENV{ID_MM_DEVICE_IGNORE}=\"1\""}}},
        {"ModemManager told to leave it",
         {.modemManager = true, .mmIgnores = true},
         FtdiById,
         {{"dispositivo", V::Ok},
          {"adaptador", V::Ok},
          {"permiso", V::Ok},
          {"en_uso", V::Ok},
          {"brltty", V::Ok},
          {"modemmanager", V::Ok},
          {"latencia_ftdi", V::Ok}},
         {}},
        {"FTDI latency timer at 16 ms",
         {.latency = 16},
         FtdiById,
         {{"dispositivo", V::Ok},
          {"adaptador", V::Ok},
          {"permiso", V::Ok},
          {"en_uso", V::Ok},
          {"brltty", V::Ok},
          {"modemmanager", V::Ok},
          {"latencia_ftdi", V::Warning}},
         {{"latencia_ftdi",
           "echo 1 | sudo tee /sys/bus/usb-serial/devices/ttyUSB0/latency_timer"}}},
        // Brisa asks for it when it opens the port: off while nobody has it open is no fault.
        {"UART without low latency, not open",
         {.adapter = Machine::Uart, .uartFlags = 0x10000040},
         QStringLiteral("/dev/ttyS0"),
         {{"dispositivo", V::Ok},
          {"permiso", V::Ok},
          {"en_uso", V::Ok},
          {"brltty", V::Ok},
          {"modemmanager", V::Ok},
          {"baja_latencia", V::Ok}},
         {{"baja_latencia", "Brisa la activa cada vez que lo abre"}}},
        // Open here and still off: the driver refused; setserial is not installed here.
        {"UART open here, low latency refused",
         {.adapter = Machine::Uart, .uartFlags = 0x10000040, .openHere = true},
         QStringLiteral("/dev/ttyS0"),
         {{"dispositivo", V::Ok},
          {"permiso", V::Ok},
          {"en_uso", V::Ok},
          {"brltty", V::Ok},
          {"modemmanager", V::Ok},
          {"baja_latencia", V::Warning}},
         {{"baja_latencia",
           "sudo setserial /dev/ttyS0 low_latency (setserial no está instalado: lo trae el paquete "
           "setserial, sudo apt install setserial)"}}},
        {"UART with low latency",
         {.adapter = Machine::Uart, .uartFlags = 0x10002040},
         QStringLiteral("/dev/ttyS0"),
         {{"dispositivo", V::Ok},
          {"permiso", V::Ok},
          {"en_uso", V::Ok},
          {"brltty", V::Ok},
          {"modemmanager", V::Ok},
          {"baja_latencia", V::Ok}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh root per case, so nothing laid for one case is still there in the next.
        FakeSystemRoot root;
        const SystemView system = build(root, c.machine);
        std::map<QString, Verdict> got;
        std::map<QString, Finding> byCheck;
        // Both maps are keyed by check name, so a check reported twice would keep only its last
        // finding.
        for (const Finding& f : diagnose(c.device, system)) {
            got[f.check] = f.verdict;
            byCheck[f.check] = f;
            EXPECT_FALSE(f.message.isEmpty()) << f.check.toStdString();
            // Whatever is wrong comes with the way to put it right.
            EXPECT_EQ(f.verdict == Verdict::Ok, f.fix.isEmpty()) << f.check.toStdString();
        }
        EXPECT_EQ(got, c.expected);
        for (const auto& [check, words] : c.fixSays) {
            // operator[] creates an empty Finding for a check that was not reported, so its words
            // are then sought in empty text and the case fails.
            const Finding& f = byCheck[check];
            // The not-open UART case depends on this fallback: its Ok finding has no fix, so its
            // words are found in the message.
            EXPECT_TRUE((f.fix.isEmpty() ? f.message : f.fix).contains(words))
                << check.toStdString() << ": " << f.message.toStdString() << " / "
                << f.fix.toStdString();
        }
    }
}

// What the port is, and who has it, told truly: the far end of a simulated line, a regular
// file, a name a shell would run, a name that leads to another adapter than the one chosen.
TEST(PortDiagnosis, WhatThePortIsAndWhoHoldsItAreToldTruly) {
    using V = Verdict;
    // Unlike the first test, only the checks named in verdicts are compared. Others may appear
    // unless absent lists them.
    struct Case {
        const char* what;
        std::function<void(FakeSystemRoot&)> lay;
        Target target;
        std::map<QString, V> verdicts;    // the checks named here, with these verdicts
        std::map<QString, QString> says;  // words the message holds
        std::map<QString, QString> fixSays;
        QStringList absent;  // checks that must not be reported
    };
    // Plugs a CH340 with the given tty name and minor into a numbered socket. The by-path name of
    // bySocket2 belongs to socket 2.
    const auto ch340At = [](FakeSystemRoot& root, const QString& name, int minor, int socket) {
        root.plug(FakeSystemRoot::ch340(name, minor), socket);
    };
    // A by-path target that also names the adapter expected in that socket, USB 1a86:7523, so the
    // adapter found there can be compared with it.
    Target bySocket2(QStringLiteral("/dev/serial/by-path/") + FakeSystemRoot::byPath(2));
    bySocket2.adapter = QStringLiteral("1a86:7523");
    // A by-id name that both CH340 of the last case share.
    Target sharedById(QStringLiteral("/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0"));
    const Case cases[] = {
        {"the simulator's end of its own line",
         [](FakeSystemRoot& root) {
             // The slave end of the pty, present as a file in the root.
             root.write(QStringLiteral("/dev/pts/5"), QByteArray());
             root.addProcess(900, QStringLiteral("ztknode-sim"),
                             {QStringLiteral("/dev/ptmx"), QStringLiteral("/dev/pts/5")});
             // This fdinfo gives tty-index 5, matching /dev/pts/5. That is what makes ztknode-sim
             // the far end of the line rather than a rival holder, so en_uso stays Ok.
             root.write(QStringLiteral("/proc/900/fdinfo/3"),
                        "pos:\t0\nflags:\t02\ntty-index:\t5\n");
             // Another terminal's master is no end of this line.
             root.addProcess(901, QStringLiteral("xterm"), {QStringLiteral("/dev/ptmx")});
             // Index 1 pairs this master with a different pty, so xterm is neither a holder nor
             // the far end.
             root.write(QStringLiteral("/proc/901/fdinfo/3"), "tty-index:\t1\n");
         },
         Target(QStringLiteral("/dev/pts/5")),
         {{"dispositivo", V::Ok}, {"en_uso", V::Ok}},
         {{"en_uso",
           "En el otro extremo de la línea está ztknode-sim (PID 900): el nodo simulado"}},
         {},
         {"adaptador"}},
        {"a program on the simulator's line beside it",
         [](FakeSystemRoot& root) {
             root.write(QStringLiteral("/dev/pts/5"), QByteArray());
             root.addProcess(900, QStringLiteral("ztknode-sim"),
                             {QStringLiteral("/dev/ptmx"), QStringLiteral("/dev/pts/5")});
             root.write(QStringLiteral("/proc/900/fdinfo/3"), "tty-index:\t5\n");
             // minicom opens the same slave the target names, so unlike the simulator it is
             // reported, and the remedy is 'kill 950'.
             root.addProcess(950, QStringLiteral("minicom"), {QStringLiteral("/dev/pts/5")});
         },
         Target(QStringLiteral("/dev/pts/5")),
         {{"en_uso", V::Failure}},
         {{"en_uso", "Otro programa tiene abierto /dev/pts/5: minicom (PID 950)."}},
         {{"en_uso", "kill 950"}},
         {}},
        {"a regular file",
         [](FakeSystemRoot& root) {
             // Diagnosis stops at dispositivo for a regular file, so every other check must be
             // absent, and the remedy points to 'brisa-cli ports'.
             root.write(QStringLiteral("/home/tecnico/nodo.txt"), "no soy un puerto\n");
         },
         Target(QStringLiteral("/home/tecnico/nodo.txt")),
         {{"dispositivo", V::Failure}},
         {{"dispositivo", "/home/tecnico/nodo.txt es un archivo común, no un dispositivo serie."}},
         {{"dispositivo", "brisa-cli ports"}},
         {"adaptador", "permiso", "en_uso", "brltty", "modemmanager"}},
        {"a device whose name a shell would run",
         [](FakeSystemRoot& root) {
             // With permissions for the owner only, permiso fails. The remedy must put the name in
             // single quotes, so the text after the semicolon stays part of the path.
             root.write(QStringLiteral("/dev/tty;id>&2"), QByteArray());
             QFile::setPermissions(root.path() + QStringLiteral("/dev/tty;id>&2"),
                                   QFile::ReadOwner | QFile::WriteOwner);
         },
         Target(QStringLiteral("/dev/tty;id>&2")),
         {{"permiso", V::Failure}},
         {{"permiso", "/dev/tty;id>&2"}},
         {{"permiso", "sudo chmod g+rw '/dev/tty;id>&2'"}},
         {}},
        {"a socket that another adapter took",
         [&](FakeSystemRoot& root) {
             // Socket 2 holds a CP210x, so the by-path target leads to another adapter than the
             // chosen 1a86:7523. The CH340 sits in socket 3.
             root.plug(FakeSystemRoot::cp210x(QStringLiteral("ttyUSB1"), 1), 2);
             ch340At(root, QStringLiteral("ttyUSB2"), 2, 3);
         },
         bySocket2,
         {{"dispositivo", V::Ok}, {"adaptador", V::Failure}},
         {{"adaptador", "no al adaptador elegido (USB 1a86:7523)"}},
         {{"adaptador", "Seteos"}},
         {}},
        {"the adapter chosen, in its socket",
         [&](FakeSystemRoot& root) { ch340At(root, QStringLiteral("ttyUSB1"), 1, 2); },
         bySocket2,
         {{"dispositivo", V::Ok}, {"adaptador", V::Ok}},
         {{"adaptador", "use siempre el mismo conector"}},
         {},
         {}},
        {"a by-id link two CH340 claim",
         [&](FakeSystemRoot& root) {
             // Two identical CH340 claim one by-id name, and the message lists both of their
             // device nodes.
             ch340At(root, QStringLiteral("ttyUSB1"), 1, 2);
             ch340At(root, QStringLiteral("ttyUSB2"), 2, 3);
         },
         sharedById,
         {{"dispositivo", V::Ok}, {"adaptador", V::Failure}},
         {{"adaptador", "lo reclaman 2 adaptadores iguales (/dev/ttyUSB1, /dev/ttyUSB2)"}},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSystemRoot root;
        // Here dialout is gid 20 in the file, while the session below holds the group of the file
        // itself.
        root.write(QStringLiteral("/etc/group"), "dialout:x:20:\ntecnico:x:4242:\n");
        root.write(QStringLiteral("/etc/passwd"), "tecnico:x:4242:4242::/home/tecnico:/bin/bash\n");
        c.lay(root);
        Identity id;
        id.uid = TechUid;
        id.gid = TechUid;
        id.user = QStringLiteral("tecnico");
        // The second group is the one the test process creates files with. Group permissions on
        // files in the root therefore apply to tecnico, and the shell-name case removes them by
        // going owner-only.
        id.groups = {TechUid, QFileInfo(root.path() + QStringLiteral("/etc/group")).groupId()};
        const SystemView system(root.path(), id, 1);
        std::map<QString, Finding> byCheck;
        // This diagnose call takes a Target, which can also carry the adapter expected, as
        // bySocket2 does.
        for (const Finding& f : diagnose(c.target, system)) byCheck[f.check] = f;
        for (const auto& [check, verdict] : c.verdicts) {
            // ASSERT ends the case when a named check is missing, before operator[] would insert
            // an empty Finding for it.
            ASSERT_TRUE(byCheck.count(check)) << check.toStdString();
            EXPECT_EQ(byCheck[check].verdict, verdict)
                << check.toStdString() << ": " << byCheck[check].message.toStdString();
        }
        for (const auto& [check, words] : c.says)
            EXPECT_TRUE(byCheck[check].message.contains(words))
                << byCheck[check].message.toStdString();
        for (const auto& [check, words] : c.fixSays)
            EXPECT_TRUE(byCheck[check].fix.contains(words)) << byCheck[check].fix.toStdString();
        // Checks listed in absent must not be reported at all for that target.
        for (const QString& check : c.absent)
            EXPECT_FALSE(byCheck.count(check)) << check.toStdString();
    }
}

// A list of independent checks: a host adds its own and each one's outcome is kept apart.
TEST(PortDiagnosis, ChecksAreIndependentAndAHostMayAddItsOwn) {
    FakeSystemRoot root;
    // The default Machine: an FTDI plugged in, the user in dialout in both session and file, and
    // nothing claiming the port.
    const SystemView system = build(root, {});
    // The built-in checks come first in their own order, and the appended host check runs after
    // all of them.
    QList<Check> checks = localChecks();
    checks << Check{QStringLiteral("propia"),
                    [](const SystemView&, const Subject& s) -> std::optional<Finding> {
                        // The check field is left empty. diagnose fills it with the Check's name,
                        // as the 'propia' assertion below requires. kernelPath is the Subject's
                        // resolved device path.
                        return Finding{{}, Verdict::Warning, s.kernelPath, QStringLiteral("nada")};
                    }};
    const QList<Finding> findings = diagnose(FtdiById, system, checks);
    ASSERT_FALSE(findings.isEmpty());
    // The first built-in check reported is dispositivo.
    EXPECT_EQ(findings.first().check, QStringLiteral("dispositivo"));
    EXPECT_EQ(findings.last().check, QStringLiteral("propia"));
    // The by-id link was followed inside the root, not on this machine.
    EXPECT_EQ(findings.last().message, QStringLiteral("/dev/ttyUSB0"));
}

}  // namespace
