#include "PortDiagnosis.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

namespace brisa::diagnosis {

QString verdictName(Verdict v) {
    switch (v) {
        case Verdict::Ok: return QStringLiteral("ok");
        case Verdict::Warning: return QStringLiteral("aviso");
        case Verdict::Failure: return QStringLiteral("falla");
    }
    return {};
}

const QList<UsbId>& brlttyClaimedAdapters() {
    static const QList<UsbId> ids{{"1a86", "7523", "CH340"}, {"10c4", "ea60", "CP210x"}};
    return ids;
}

Subject describe(const QString& device, const SystemView& system) {
    Subject s;
    s.device = device;
    s.kernelPath = ztklink::kernelDevicePath(device, system.root());
    s.exists = system.exists(s.kernelPath);
    if (s.exists) s.info = ztklink::describeSerialDevice(device, system.root());
    return s;
}

QList<Finding> diagnose(const QString& device, const SystemView& system, const QList<Check>& checks) {
    const Subject subject = describe(device, system);
    QList<Finding> out;
    for (const Check& c : checks)
        if (auto f = c.run(system, subject)) {
            f->check = c.name;
            out << *f;
        }
    return out;
}

namespace {

Finding ok(const QString& message) { return {QString(), Verdict::Ok, message, QString()}; }
Finding warning(const QString& message, const QString& fix) { return {QString(), Verdict::Warning, message, fix}; }
Finding failure(const QString& message, const QString& fix) { return {QString(), Verdict::Failure, message, fix}; }

QString vidPid(const ztklink::SerialDevice& d) { return d.vid + u':' + d.pid; }

std::optional<Finding> deviceCheck(const SystemView&, const Subject& s) {
    if (s.exists) {
        QString what = s.info && s.info->usb ? ztklink::adapterName(*s.info) : QString();
        if (s.info && !s.info->vid.isEmpty()) what += QStringLiteral(", USB %1").arg(vidPid(*s.info));
        return ok(what.isEmpty() ? QStringLiteral("El dispositivo %1 existe.").arg(s.device)
                                 : QStringLiteral("El dispositivo %1 existe: %2.").arg(s.device, what));
    }
    const QString fix = QStringLiteral(
        "Conecte el adaptador y vuelva a comprobar. Los dispositivos presentes se ven en la página "
        "Seteos o con «brisa-cli ports». Si el adaptador aparece y desaparece enseguida, vea la "
        "comprobación de brltty.");
    if (s.device.startsWith(QLatin1String("/dev/serial/by-id/")))
        return failure(QStringLiteral("El adaptador %1 no está conectado (no existe %2).")
                           .arg(QFileInfo(s.device).fileName(), s.device),
                       fix);
    return failure(QStringLiteral("No existe el dispositivo %1.").arg(s.device), fix);
}

std::optional<Finding> permissionCheck(const SystemView& system, const Subject& s) {
    if (!s.exists) return std::nullopt;
    const Identity& me = system.identity();
    struct stat st {};
    if (::stat(QFile::encodeName(system.path(s.kernelPath)).constData(), &st) != 0) return std::nullopt;
    const std::optional<GroupEntry> group = system.group(st.st_gid);
    const QString groupName = group ? group->name : QString::number(st.st_gid);
    const bool mayOpen = me.uid == 0 ||
                         (me.uid == st.st_uid && (st.st_mode & 0600) == 0600) ||
                         (me.groups.contains(uint(st.st_gid)) && (st.st_mode & 0060) == 0060) ||
                         (st.st_mode & 0006) == 0006;
    if (mayOpen)
        return ok(QStringLiteral("Su usuario puede abrir %1 (grupo %2).").arg(s.kernelPath, groupName));
    if ((st.st_mode & 0060) != 0060)
        return failure(QStringLiteral("Solo su dueño puede abrir %1.").arg(s.kernelPath),
                       QStringLiteral("Ejecute: sudo chmod g+rw %1 (o revise las reglas udev que "
                                      "lo crean así).")
                           .arg(s.kernelPath));
    const bool inGroupFile = (group && group->members.contains(me.user)) ||
                             system.primaryGroup(me.user) == uint(st.st_gid);
    if (inGroupFile)
        return failure(QStringLiteral("Su usuario %1 ya figura en el grupo %2, pero esta sesión empezó "
                                      "antes de agregarlo: el permiso llega con una sesión nueva.")
                           .arg(me.user, groupName),
                       QStringLiteral("Cierre la sesión y vuelva a entrar (o reinicie el equipo). En "
                                      "una terminal, «newgrp %1» lo da solo a esa terminal.")
                           .arg(groupName));
    return failure(QStringLiteral("Su usuario %1 no puede abrir %2: el dispositivo es del grupo %3 y "
                                  "usted no está en él.")
                       .arg(me.user, s.kernelPath, groupName),
                   QStringLiteral("Ejecute: sudo usermod -aG %1 %2 y después cierre la sesión y vuelva "
                                  "a entrar (el grupo nuevo solo vale en una sesión nueva).")
                       .arg(groupName, me.user));
}

std::optional<Finding> busyCheck(const SystemView& system, const Subject& s) {
    if (!s.exists) return std::nullopt;
    int unreadable = 0;
    const QList<ProcessEntry> holders = system.processesHolding(s.kernelPath, &unreadable);
    if (!holders.isEmpty()) {
        QStringList names;
        for (const ProcessEntry& p : holders)
            names << QStringLiteral("%1 (PID %2)").arg(p.name.isEmpty() ? QStringLiteral("?") : p.name).arg(p.pid);
        return failure(QStringLiteral("Otro programa tiene abierto %1: %2.")
                           .arg(s.kernelPath, names.join(QStringLiteral(", "))),
                       QStringLiteral("Cierre ese programa y vuelva a intentarlo (o termínelo: kill %1).")
                           .arg(holders.first().pid));
    }
    if (unreadable > 0)
        return ok(QStringLiteral("Ningún programa que usted pueda ver tiene abierto %1 (%2 procesos "
                                 "de otros usuarios no se pudieron revisar; con sudo se revisan "
                                 "todos).")
                      .arg(s.kernelPath)
                      .arg(unreadable));
    return ok(QStringLiteral("Ningún otro programa tiene abierto %1.").arg(s.kernelPath));
}

// brltty's rules name the adapters as ENV{PRODUCT}=="1a86/7523/*" or with ATTRS{idVendor} and
// ATTRS{idProduct} on one line.
bool rulesClaim(const QString& rules, const QString& vid, const QString& pid) {
    const QString v = QString::number(vid.toUInt(nullptr, 16), 16);
    const QString p = QString::number(pid.toUInt(nullptr, 16), 16);
    const QRegularExpression product(
        QStringLiteral("PRODUCT\\}==\"0*%1/0*%2/").arg(v, p), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression attrs(
        QStringLiteral("idVendor\\}==\"0*%1\".*idProduct\\}==\"0*%2\"").arg(v, p),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString& line : rules.split(u'\n')) {
        if (line.trimmed().startsWith(u'#')) continue;
        if (product.match(line).hasMatch() || attrs.match(line).hasMatch()) return true;
    }
    return false;
}

// The text of brltty's udev rules in force: a file in /etc/udev/rules.d replaces the packaged
// one of the same name (a link to /dev/null switches it off).
QString brlttyRules(const SystemView& system, QStringList* files) {
    QString text;
    QStringList seen;
    for (const char* folder : {"/etc/udev/rules.d", "/usr/lib/udev/rules.d", "/lib/udev/rules.d"}) {
        const QDir dir(system.path(QLatin1String(folder)));
        for (const QString& name : dir.entryList({QStringLiteral("*brltty*.rules")}, QDir::Files | QDir::System)) {
            if (seen.contains(name)) continue;
            seen << name;
            text += system.readText(QLatin1String(folder) + u'/' + name) + u'\n';
            if (files && !system.readText(QLatin1String(folder) + u'/' + name).trimmed().isEmpty())
                *files << QLatin1String(folder) + u'/' + name;
        }
    }
    return text;
}

std::optional<Finding> brlttyCheck(const SystemView& system, const Subject& s) {
    QStringList files;
    const QString rules = brlttyRules(system, &files);
    const bool installed = system.exists(QStringLiteral("/usr/bin/brltty")) ||
                           system.exists(QStringLiteral("/bin/brltty")) || !files.isEmpty();
    if (!installed) return ok(QStringLiteral("brltty (lector braille) no está instalado."));
    QStringList masks;
    for (const QString& f : files)
        masks << QStringLiteral("sudo ln -s /dev/null /etc/udev/rules.d/%1").arg(QFileInfo(f).fileName());
    const QString fix =
        QStringLiteral("Si no usa una línea braille, quítelo: sudo apt remove brltty. Si la usa, "
                       "desactive sus reglas udev: %1; sudo udevadm control --reload-rules. Luego "
                       "desconecte y vuelva a conectar el adaptador.")
            .arg(masks.isEmpty() ? QStringLiteral("(no hay reglas)") : masks.join(QStringLiteral("; ")));
    if (s.info && !s.info->vid.isEmpty()) {
        if (rulesClaim(rules, s.info->vid, s.info->pid))
            return failure(QStringLiteral("brltty (lector braille) reclama los adaptadores USB %1 como "
                                          "el suyo y se queda con el puerto: el dispositivo "
                                          "desaparece poco después de conectarlo.")
                               .arg(vidPid(*s.info)),
                           fix);
        return ok(QStringLiteral("brltty está instalado, pero sus reglas no reclaman este adaptador "
                                 "(USB %1).")
                      .arg(vidPid(*s.info)));
    }
    QStringList claimed;
    for (const UsbId& id : brlttyClaimedAdapters())
        if (rulesClaim(rules, QLatin1String(id.vid), QLatin1String(id.pid)))
            claimed << QStringLiteral("%1 (%2:%3)").arg(QLatin1String(id.name), QLatin1String(id.vid), QLatin1String(id.pid));
    if (claimed.isEmpty())
        return ok(QStringLiteral("brltty está instalado, pero sus reglas no reclaman adaptadores serie."));
    return warning(QStringLiteral("brltty (lector braille) está instalado y reclama los adaptadores %1: "
                                  "si el adaptador desaparece poco después de conectarlo, es brltty.")
                       .arg(claimed.join(QStringLiteral(" y "))),
                   fix);
}

std::optional<Finding> modemManagerCheck(const SystemView& system, const Subject& s) {
    if (system.processesNamed(QStringLiteral("ModemManager")).isEmpty())
        return ok(QStringLiteral("ModemManager no está en marcha."));
    if (s.info && s.info->properties.value(QStringLiteral("ID_MM_DEVICE_IGNORE")) == QLatin1String("1"))
        return ok(QStringLiteral("ModemManager está en marcha, pero tiene indicado no tocar este puerto."));
    const QString match = s.info && !s.info->vid.isEmpty()
                              ? QStringLiteral("ATTRS{idVendor}==\"%1\", ATTRS{idProduct}==\"%2\"")
                                    .arg(s.info->vid, s.info->pid)
                              : QStringLiteral("SUBSYSTEM==\"tty\", KERNEL==\"ttyUSB*\"");
    return warning(QStringLiteral("ModemManager está en marcha y no tiene indicado dejar este puerto en "
                                  "paz: al conectar el adaptador le envía órdenes AT durante unos "
                                  "segundos, que el nodo recibe como basura, y mientras tanto el "
                                  "puerto está ocupado."),
                   QStringLiteral("Cree /etc/udev/rules.d/99-brisa-modemmanager.rules con la línea "
                                  "%1, ENV{ID_MM_DEVICE_IGNORE}=\"1\" y ejecute: sudo udevadm control "
                                  "--reload-rules; sudo udevadm trigger. O, si no usa módems: sudo "
                                  "systemctl disable --now ModemManager.")
                       .arg(match));
}

std::optional<Finding> latencyTimerCheck(const SystemView&, const Subject& s) {
    if (!s.info || !s.info->latencyTimerMs) return std::nullopt;
    const int ms = *s.info->latencyTimerMs;
    if (ms <= 1)
        return ok(QStringLiteral("El temporizador de latencia del adaptador FTDI está en %1 ms.").arg(ms));
    const QString name = QFileInfo(s.kernelPath).fileName();
    return warning(QStringLiteral("El temporizador de latencia del adaptador FTDI está en %1 ms: el "
                                  "adaptador retiene lo recibido hasta %1 ms antes de pasarlo (Brisa "
                                  "lo tiene en cuenta en el tiempo del perro guardián automático).")
                       .arg(ms),
                   QStringLiteral("Ejecute: echo 1 | sudo tee /sys/bus/usb-serial/devices/%1/latency_timer "
                                  "(vale hasta desconectarlo; el paquete de Brisa instala una regla "
                                  "udev que lo deja en 1 ms siempre).")
                       .arg(name));
}

std::optional<Finding> lowLatencyCheck(const SystemView&, const Subject& s) {
    if (!s.info || !s.info->portFlags) return std::nullopt;
    constexpr unsigned LowLatency = 1u << 13;  // ASYNC_LOW_LATENCY
    if (*s.info->portFlags & LowLatency)
        return ok(QStringLiteral("El puerto %1 tiene activada la baja latencia.").arg(s.kernelPath));
    return warning(QStringLiteral("El puerto %1 no tiene activada la baja latencia ahora. Brisa la pide "
                                  "al abrirlo; si el controlador no la acepta, las respuestas pueden "
                                  "llegar con retraso.")
                       .arg(s.kernelPath),
                   QStringLiteral("Ejecute: sudo setserial %1 low_latency").arg(s.kernelPath));
}

}  // namespace

QList<Check> localChecks() {
    return {
        {QStringLiteral("dispositivo"), deviceCheck},
        {QStringLiteral("permiso"), permissionCheck},
        {QStringLiteral("en_uso"), busyCheck},
        {QStringLiteral("brltty"), brlttyCheck},
        {QStringLiteral("modemmanager"), modemManagerCheck},
        {QStringLiteral("latencia_ftdi"), latencyTimerCheck},
        {QStringLiteral("baja_latencia"), lowLatencyCheck},
    };
}

}  // namespace brisa::diagnosis
