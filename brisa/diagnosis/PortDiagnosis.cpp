/*
 * Diagnoses a local serial port. describe() resolves the named device once into a Subject: the
 * kernel path after links, the node kind, and sysfs and udev data when the path is a device.
 * diagnose() then hands that same Subject and the SystemView to each Check in order, keeps only
 * the checks that return something, and stamps each kept finding with its check's name. Checks
 * read the system through SystemView; permissionCheck also makes one stat call on a mapped path.
 * Each check returns an ok, warning or failure with a Spanish message and fix, and localChecks()
 * fixes the order in which they are shown.
 */
#include "PortDiagnosis.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "DeviceAccess.h"

namespace brisa::diagnosis {

// Gives the word written out and shown for each verdict; the trailing empty return is reached only
// by a value outside the enum.
QString verdictName(Verdict v) {
    switch (v) {
        case Verdict::Ok:
            return QStringLiteral("ok");
        case Verdict::Warning:
            return QStringLiteral("aviso");
        case Verdict::Failure:
            return QStringLiteral("falla");
    }
    return {};
}

// Built once on first call and shared by reference. The ids are hex text that rulesClaim parses,
// and brlttyCheck uses this list only when the port's own USB ids are unknown.
const QList<UsbId>& brlttyClaimedAdapters() {
    static const QList<UsbId> ids{{"1a86", "7523", "CH340"}, {"10c4", "ea60", "CP210x"}};
    return ids;
}

// Follows the name's links with the system's root, so a by-id or by-path name and its ttyUSB node
// are judged as one node. info is filled only for a device node, so for missing paths, files and
// folders the checks that need sysfs data see an empty optional.
Subject describe(const Target& target, const SystemView& system) {
    Subject s;
    s.device = target.device;
    s.adapter = target.adapter;
    s.kernelPath = ztklink::kernelDevicePath(target.device, system.root());
    s.kind = system.nodeKind(s.kernelPath);
    s.exists = s.kind != Subject::Kind::Missing;
    if (s.kind == Subject::Kind::Device)
        s.info = ztklink::describeSerialDevice(target.device, system.root());
    return s;
}

// Returns empty when the program is present, so callers can append the result to a suggested
// command in every case. Both %2 take the package name.
QString installHint(const SystemView& system, const QString& program, const QString& package) {
    if (system.installed(program)) return {};
    return QStringLiteral(" (%1 no está instalado: lo trae el paquete %2, sudo apt install %2)")
        .arg(program, package);
}

// The Subject is built once, so every check judges the same resolved state. A check that returns
// nothing adds no entry, and the name is filled here because the helpers below leave it empty.
QList<Finding> diagnose(const Target& target, const SystemView& system,
                        const QList<Check>& checks) {
    const Subject subject = describe(target, system);
    QList<Finding> out;
    for (const Check& c : checks)
        if (auto f = c.run(system, subject)) {
            f->check = c.name;
            out << *f;
        }
    return out;
}

namespace {

// These helpers leave the check name empty; diagnose() sets it from the Check that produced the
// finding.
Finding ok(const QString& message) { return {QString(), Verdict::Ok, message, QString()}; }
Finding warning(const QString& message, const QString& fix) {
    return {QString(), Verdict::Warning, message, fix};
}
Finding failure(const QString& message, const QString& fix) {
    return {QString(), Verdict::Failure, message, fix};
}

// Joins the two ids with a colon, e.g. vid 1a86 and pid 7523 give 1a86:7523.
QString vidPid(const ztklink::SerialDevice& d) { return d.vid + u':' + d.pid; }

// Reports on every kind of path, including missing ones and paths that are no device. For a
// missing node the message follows the naming scheme: a by-id name means that adapter is
// unplugged, while a by-path name means nothing is in that USB connector.
std::optional<Finding> deviceCheck(const SystemView&, const Subject& s) {
    const QString fix = QStringLiteral(
        "Conecte el adaptador y vuelva a comprobar. Los dispositivos presentes se ven en la página "
        "Seteos o con «brisa-cli ports». Si el adaptador aparece y desaparece enseguida, vea la "
        "comprobación de brltty.");
    switch (s.kind) {
        case Subject::Kind::Device: {
            // The adapter name is added only for USB devices, and the USB id whenever the vid is
            // known. The text can therefore be empty, a name, an id, or both, and the empty case
            // gets the shorter sentence.
            QString what = s.info && s.info->usb ? ztklink::adapterName(*s.info) : QString();
            if (s.info && !s.info->vid.isEmpty())
                what += QStringLiteral(", USB %1").arg(vidPid(*s.info));
            return ok(what.isEmpty()
                          ? QStringLiteral("El dispositivo %1 existe.").arg(s.device)
                          : QStringLiteral("El dispositivo %1 existe: %2.").arg(s.device, what));
        }
        case Subject::Kind::Missing:
            if (s.device.startsWith(QLatin1String("/dev/serial/by-id/")))
                return failure(QStringLiteral("El adaptador %1 no está conectado (no existe %2).")
                                   .arg(QFileInfo(s.device).fileName(), s.device),
                               fix);
            if (s.device.startsWith(QLatin1String("/dev/serial/by-path/")))
                return failure(
                    QStringLiteral("No hay ningún adaptador en el conector USB de %1.")
                        .arg(s.device),
                    QStringLiteral(
                        "Conecte el adaptador en ese conector (el mismo en que se eligió) y "
                        "vuelva a comprobar. Los dispositivos presentes se ven en la página "
                        "Seteos o con «brisa-cli ports»."));
            return failure(QStringLiteral("No existe el dispositivo %1.").arg(s.device), fix);
        // These kinds fall through to the shared not-a-device failure below.
        case Subject::Kind::RegularFile:
        case Subject::Kind::Folder:
        case Subject::Kind::Other:
            break;
    }
    // The kernel path appears beside the given name only when links led elsewhere, e.g.
    // /dev/serial/by-id/x (/dev/ttyUSB0).
    const QString shown =
        s.kernelPath == s.device ? s.device : QStringLiteral("%1 (%2)").arg(s.device, s.kernelPath);
    return failure(
        ztklink::notADevice(shown, s.kind) + u'.',
        QStringLiteral("Indique el dispositivo del adaptador (/dev/ttyUSB0, /dev/serial/by-id/..., "
                       "/dev/serial/by-path/...). Los presentes se ven en la página Seteos o con "
                       "«brisa-cli ports»."));
}

// The name leads to this adapter alone, and to the one chosen for the port.
std::optional<Finding> adapterCheck(const SystemView& system, const Subject& s) {
    // Only device nodes are checked. A name that does not match the chosen adapter fails even
    // though the node exists, and the reason from ztklink is quoted in the message.
    if (s.kind != Subject::Kind::Device) return std::nullopt;
    if (const auto why = ztklink::nameMismatch(s.device, s.adapter, system.root()))
        return failure(
            QStringLiteral("%1: %2.").arg(s.device, *why),
            QStringLiteral("Elija el puerto de nuevo en la página Seteos, donde cada adaptador "
                           "figura con el nombre que lleva a él y a ningún otro (o vea "
                           "«brisa-cli ports»); Brisa no le envía nada mientras tanto."));
    // Non-USB devices that pass the mismatch test get no finding. The ok text speaks of the chosen
    // adapter when one is recorded, and of a single adapter otherwise.
    if (!s.info || !s.info->usb) return std::nullopt;
    QString text = s.adapter.isEmpty()
                       ? QStringLiteral("El nombre %1 lleva a un solo adaptador.").arg(s.device)
                       : QStringLiteral("El nombre %1 lleva al adaptador elegido para el puerto.")
                             .arg(s.device);
    // A by-path name is tied to the connector, and other /dev/serial names are taken as stable.
    // Any name outside /dev/serial, such as /dev/ttyUSB0, gets a note that the order of plugging
    // can change it.
    if (s.device.startsWith(QLatin1String("/dev/serial/by-path/")))
        text +=
            QStringLiteral(" Se identifica por el conector USB: use siempre el mismo conector.");
    else if (!s.device.startsWith(QLatin1String("/dev/serial/")))
        text += QStringLiteral(
                    " %1 puede cambiar al conectar los adaptadores en otro orden: elija el "
                    "nombre estable en la página Seteos.")
                    .arg(s.device);
    return ok(text);
}

// stat follows links on the mapped kernel path, so owner, group and mode come from the node
// itself. A failed stat yields no finding rather than a guess.
std::optional<Finding> permissionCheck(const SystemView& system, const Subject& s) {
    if (s.kind != Subject::Kind::Device) return std::nullopt;
    const Identity& me = system.identity();
    struct stat st {};
    if (::stat(QFile::encodeName(system.path(s.kernelPath)).constData(), &st) != 0)
        return std::nullopt;
    // A gid with no group entry is shown as its number.
    const std::optional<GroupEntry> group = system.group(st.st_gid);
    ztklink::DeviceNode node{uint(st.st_uid), uint(st.st_gid), uint(st.st_mode),
                             system.userName(st.st_uid),
                             group ? group->name : QString::number(st.st_gid)};
    // The opener carries the session's group ids (their names are filled just below) and the
    // groups the account is listed in, so judgeAccess can compare the two.
    ztklink::Opener opener{me.uid, me.user, me.groups, {}, system.groupsOf(me.user)};
    // Group ids that cannot be resolved to a name are left out of sessionGroupNames.
    for (uint gid : me.groups)
        if (const auto g = system.group(gid)) opener.sessionGroupNames << g->name;
    const ztklink::AccessJudgement j = ztklink::judgeAccess(s.kernelPath, node, opener);
    return j.mayOpen ? ok(j.reason) : failure(j.reason, j.fix);
}

// processesHolding also reports, through unreadable, how many processes could not be inspected.
// Holders marked farEnd are split off first, so the simulated node's side of a pseudo-terminal
// never counts as another program using the port.
std::optional<Finding> busyCheck(const SystemView& system, const Subject& s) {
    if (s.kind != Subject::Kind::Device) return std::nullopt;
    int unreadable = 0;
    QList<ProcessEntry> holders = system.processesHolding(s.kernelPath, &unreadable);
    // A process without a name shows as "?", e.g. "? (PID 1234)".
    const auto named = [](const ProcessEntry& p) {
        return QStringLiteral("%1 (PID %2)")
            .arg(p.name.isEmpty() ? QStringLiteral("?") : p.name)
            .arg(p.pid);
    };
    // The far end of a pseudo-terminal holds its own handle on the line: the simulated node.
    QStringList farEnd;
    for (const ProcessEntry& p : std::as_const(holders))
        if (p.farEnd) farEnd << named(p);
    holders.removeIf([](const ProcessEntry& p) { return p.farEnd; });
    const QString far =
        farEnd.isEmpty() ? QString()
                         : QStringLiteral(
                               " En el otro extremo de la línea está %1: el nodo simulado, no otro "
                               "programa que use el puerto.")
                               .arg(farEnd.join(QStringLiteral(", ")));
    if (!holders.isEmpty()) {
        QStringList names;
        for (const ProcessEntry& p : std::as_const(holders)) names << named(p);
        // Every holder is listed in the message, but the kill command in the fix names only the
        // first one's PID.
        return failure(
            QStringLiteral("Otro programa tiene abierto %1: %2.")
                    .arg(s.kernelPath, names.join(QStringLiteral(", "))) +
                far,
            QStringLiteral("Cierre ese programa y vuelva a intentarlo (o termínelo: kill %1).")
                .arg(holders.first().pid));
    }
    // With no visible holder but some processes unreadable, the verdict stays ok and the count is
    // stated, since a holder may be among those processes.
    if (unreadable > 0)
        return ok(
            QStringLiteral("Ningún programa que usted pueda ver tiene abierto %1 (%2 procesos "
                           "de otros usuarios no se pudieron revisar; con sudo se revisan "
                           "todos).")
                .arg(s.kernelPath)
                .arg(unreadable) +
            far);
    return ok(QStringLiteral("Ningún otro programa tiene abierto %1.").arg(s.kernelPath) + far);
}

// brltty's rules name the adapters as ENV{PRODUCT}=="1a86/7523/*" or with ATTRS{idVendor} and
// ATTRS{idProduct} on one line.
bool rulesClaim(const QString& rules, const QString& vid, const QString& pid) {
    // Parsing as hex and printing again lowercases the ids and drops leading zeros, and the
    // patterns then accept any leading zeros back. For example, "00AB" becomes "ab" and matches
    // =="00ab" or =="ab". Text that is not hex parses to 0.
    const QString v = QString::number(vid.toUInt(nullptr, 16), 16);
    const QString p = QString::number(pid.toUInt(nullptr, 16), 16);
    const QRegularExpression product(QStringLiteral("PRODUCT\\}==\"0*%1/0*%2/").arg(v, p),
                                     QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression attrs(
        QStringLiteral("idVendor\\}==\"0*%1\".*idProduct\\}==\"0*%2\"").arg(v, p),
        QRegularExpression::CaseInsensitiveOption);
    // Lines whose first non-blank character is # are skipped. The attrs pattern needs idVendor
    // before idProduct on the same line.
    for (const QString& line : rules.split(u'\n')) {
        if (line.trimmed().startsWith(u'#')) continue;
        if (product.match(line).hasMatch() || attrs.match(line).hasMatch()) return true;
    }
    return false;
}

// The text of brltty's udev rules in force: a file in /etc/udev/rules.d replaces the packaged
// one of the same name (a link to /dev/null switches it off).
QString brlttyRules(const SystemView& system, QStringList* files) {
    // Folders are read in order of precedence, and a file name already seen is skipped, so a file
    // in /etc shadows the packaged one of the same name. QDir::System lists a link to /dev/null,
    // whose empty text adds nothing to the rules.
    QString text;
    QStringList seen;
    for (const char* folder : {"/etc/udev/rules.d", "/usr/lib/udev/rules.d", "/lib/udev/rules.d"}) {
        const QDir dir(system.path(QLatin1String(folder)));
        for (const QString& name :
             dir.entryList({QStringLiteral("*brltty*.rules")}, QDir::Files | QDir::System)) {
            if (seen.contains(name)) continue;
            seen << name;
            text += system.readText(QLatin1String(folder) + u'/' + name) + u'\n';
            // Only files with non-blank text are collected, so a masked file is neither counted as
            // installed rules nor offered for masking again.
            if (files && !system.readText(QLatin1String(folder) + u'/' + name).trimmed().isEmpty())
                *files << QLatin1String(folder) + u'/' + name;
        }
    }
    return text;
}

// What takes an adapter away or writes to it; nothing to say about a path that is no device.
bool mayBeAnAdapter(const Subject& s) {
    return s.kind == Subject::Kind::Device || s.kind == Subject::Kind::Missing;
}

// brltty counts as installed when its binary is in either usual place or any non-empty rules file
// remains. A binary with no rules in force ends as ok, because nothing is claimed.
std::optional<Finding> brlttyCheck(const SystemView& system, const Subject& s) {
    if (!mayBeAnAdapter(s)) return std::nullopt;
    QStringList files;
    const QString rules = brlttyRules(system, &files);
    const bool installed = system.exists(QStringLiteral("/usr/bin/brltty")) ||
                           system.exists(QStringLiteral("/bin/brltty")) || !files.isEmpty();
    if (!installed) return ok(QStringLiteral("brltty (lector braille) no está instalado."));
    // Makes one mask command per active rules file. Each command points at /etc/udev/rules.d with
    // the same file name, so it shadows the packaged copy.
    QStringList masks;
    for (const QString& f : files)
        masks << QStringLiteral("sudo ln -s /dev/null %1")
                     .arg(ztklink::shellQuote(QStringLiteral("/etc/udev/rules.d/") +
                                              QFileInfo(f).fileName()));
    const QString fix =
        QStringLiteral(
            "Si no usa una línea braille, quítelo: sudo apt remove brltty. Si la usa, "
            "desactive sus reglas udev: %1; sudo udevadm control --reload-rules%2. Luego "
            "desconecte y vuelva a conectar el adaptador.")
            .arg(masks.isEmpty() ? QStringLiteral("(no hay reglas)")
                                 : masks.join(QStringLiteral("; ")),
                 installHint(system, QStringLiteral("udevadm"), QStringLiteral("udev")));
    // When the port's own USB ids are known, the verdict is about this adapter: failure if it is
    // claimed, ok if not. Otherwise, for example with the adapter missing, the check tests the
    // listed serial adapters and can only warn.
    if (s.info && !s.info->vid.isEmpty()) {
        if (rulesClaim(rules, s.info->vid, s.info->pid))
            return failure(
                QStringLiteral("brltty (lector braille) reclama los adaptadores USB %1 como "
                               "el suyo y se queda con el puerto: el dispositivo "
                               "desaparece poco después de conectarlo.")
                    .arg(vidPid(*s.info)),
                fix);
        return ok(
            QStringLiteral("brltty está instalado, pero sus reglas no reclaman este adaptador "
                           "(USB %1).")
                .arg(vidPid(*s.info)));
    }
    QStringList claimed;
    for (const UsbId& id : brlttyClaimedAdapters())
        if (rulesClaim(rules, QLatin1String(id.vid), QLatin1String(id.pid)))
            claimed << QStringLiteral("%1 (%2:%3)")
                           .arg(QLatin1String(id.name), QLatin1String(id.vid),
                                QLatin1String(id.pid));
    if (claimed.isEmpty())
        return ok(QStringLiteral(
            "brltty está instalado, pero sus reglas no reclaman adaptadores serie."));
    return warning(
        QStringLiteral("brltty (lector braille) está instalado y reclama los adaptadores %1: "
                       "si el adaptador desaparece poco después de conectarlo, es brltty.")
            .arg(claimed.join(QStringLiteral(" y "))),
        fix);
}

// Whether ModemManager runs is judged by a process of that name. The udev property
// ID_MM_DEVICE_IGNORE=1 on this port means it is already told to leave the port alone.
std::optional<Finding> modemManagerCheck(const SystemView& system, const Subject& s) {
    if (!mayBeAnAdapter(s)) return std::nullopt;
    if (system.processesNamed(QStringLiteral("ModemManager")).isEmpty())
        return ok(QStringLiteral("ModemManager no está en marcha."));
    if (s.info &&
        s.info->properties.value(QStringLiteral("ID_MM_DEVICE_IGNORE")) == QLatin1String("1"))
        return ok(QStringLiteral(
            "ModemManager está en marcha, pero tiene indicado no tocar este puerto."));
    // The suggested rule matches this adapter's USB ids when they are known, and every ttyUSB node
    // otherwise.
    const QString match = s.info && !s.info->vid.isEmpty()
                              ? QStringLiteral("ATTRS{idVendor}==\"%1\", ATTRS{idProduct}==\"%2\"")
                                    .arg(s.info->vid, s.info->pid)
                              : QStringLiteral("SUBSYSTEM==\"tty\", KERNEL==\"ttyUSB*\"");
    return warning(
        QStringLiteral("ModemManager está en marcha y no tiene indicado dejar este puerto en "
                       "paz: al conectar el adaptador le envía órdenes AT durante unos "
                       "segundos, que el nodo recibe como basura, y mientras tanto el "
                       "puerto está ocupado."),
        QStringLiteral("Cree /etc/udev/rules.d/99-brisa-modemmanager.rules con la línea "
                       "%1, ENV{ID_MM_DEVICE_IGNORE}=\"1\" y ejecute: sudo udevadm control "
                       "--reload-rules; sudo udevadm trigger%2. O, si no usa módems: sudo "
                       "systemctl disable --now ModemManager.")
            .arg(match, installHint(system, QStringLiteral("udevadm"), QStringLiteral("udev"))));
}

// Applies only when the device info carries a latency timer. A value of 1 ms or less is ok and
// anything above warns. The sysfs path uses the kernel node's file name, e.g. /dev/ttyUSB0 gives
// .../devices/ttyUSB0/latency_timer.
std::optional<Finding> latencyTimerCheck(const SystemView&, const Subject& s) {
    if (!s.info || !s.info->latencyTimerMs) return std::nullopt;
    const int ms = *s.info->latencyTimerMs;
    if (ms <= 1)
        return ok(QStringLiteral("El temporizador de latencia del adaptador FTDI está en %1 ms.")
                      .arg(ms));
    const QString name = QFileInfo(s.kernelPath).fileName();
    return warning(
        QStringLiteral("El temporizador de latencia del adaptador FTDI está en %1 ms: el "
                       "adaptador retiene lo recibido hasta %1 ms antes de pasarlo (Brisa "
                       "lo tiene en cuenta en el tiempo del perro guardián automático).")
            .arg(ms),
        QStringLiteral("Ejecute: echo 1 | sudo tee %1 "
                       "(vale hasta desconectarlo; el paquete de Brisa instala una regla "
                       "udev que lo deja en 1 ms siempre).")
            .arg(ztklink::shellQuote(
                QStringLiteral("/sys/bus/usb-serial/devices/%1/latency_timer").arg(name))));
}

// Brisa asks for low latency each time it opens a port: off now is no fault, unless this
// program has the port open and the driver did not take the request.
std::optional<Finding> lowLatencyCheck(const SystemView& system, const Subject& s) {
    // Needs the port flags from the device info. A set flag is ok no matter who opened the port.
    if (!s.info || !s.info->portFlags) return std::nullopt;
    constexpr unsigned LowLatency = 1u << 13;  // ASYNC_LOW_LATENCY
    if (*s.info->portFlags & LowLatency)
        return ok(
            QStringLiteral("El puerto %1 tiene activada la baja latencia.").arg(s.kernelPath));
    // The flag being off is expected while this process does not hold the port. Only off while
    // held here means the driver refused the request.
    if (!system.heldByThisProcess(s.kernelPath))
        return ok(
            QStringLiteral("El puerto %1 no tiene activada la baja latencia ahora: Brisa la activa "
                           "cada vez que lo abre.")
                .arg(s.kernelPath));
    return warning(
        QStringLiteral("Brisa pidió la baja latencia al abrir %1 y el controlador no la aceptó: "
                       "las respuestas pueden llegar con retraso.")
            .arg(s.kernelPath),
        QStringLiteral("Ejecute: sudo setserial %1 low_latency%2")
            .arg(ztklink::shellQuote(s.kernelPath),
                 installHint(system, QStringLiteral("setserial"), QStringLiteral("setserial"))));
}

}  // namespace

// Each check receives the same Subject and does not depend on another's result, so the order only
// decides how the findings are shown.
QList<Check> localChecks() {
    return {
        {QStringLiteral("dispositivo"), deviceCheck},
        {QStringLiteral("adaptador"), adapterCheck},
        {QStringLiteral("permiso"), permissionCheck},
        {QStringLiteral("en_uso"), busyCheck},
        {QStringLiteral("brltty"), brlttyCheck},
        {QStringLiteral("modemmanager"), modemManagerCheck},
        {QStringLiteral("latencia_ftdi"), latencyTimerCheck},
        {QStringLiteral("baja_latencia"), lowLatencyCheck},
    };
}

}  // namespace brisa::diagnosis
