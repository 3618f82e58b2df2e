/*
 * Two subcommands about this machine's ports, both reading the port map of the same Brisa.ini.
 * runPorts lists each serial device with the COMn the map gives it, as one JSON array or one line
 * per device. runDiagnosis resolves a --port value as the linked commands do, runs the diagnosis
 * on it and waits in a local event loop for its findings, then prints them and exits 1 when any is
 * a failure.
 */
#include "PortCommands.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "AppFolders.h"
#include "Headless.h"
#include "NetSerialPort.h"
#include "Options.h"
#include "PortDevices.h"
#include "PortDiagnosis.h"
#include "PortOption.h"
#include "RemoteDiagnosis.h"
#include "SerialDevices.h"

namespace brisacli {

namespace {

// Compact JSON, so the whole array is one line, ended by a newline.
void printJson(const QJsonArray& a) {
    print(QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)) + QLatin1Char('\n'));
}

// Brisa.ini in the settings folder chosen from the running executable's own directory.
QString settingsFile() {
    return brisa::chooseAppFolders(QCoreApplication::applicationDirPath()).settings +
           QStringLiteral("Brisa.ini");
}

// Empty text becomes JSON null, so a device without a serial number or USB ids shows null rather
// than an empty string.
QJsonValue orNull(const QString& text) { return text.isEmpty() ? QJsonValue() : QJsonValue(text); }

// BySocket is reported as "by_path", the same name as the by_path field; a value outside the three
// cases gives an empty string.
QString namingName(ztklink::SerialDevice::Naming n) {
    switch (n) {
        case ztklink::SerialDevice::Naming::ById:
            return QStringLiteral("by_id");
        case ztklink::SerialDevice::Naming::BySocket:
            return QStringLiteral("by_path");
        case ztklink::SerialDevice::Naming::Kernel:
            return QStringLiteral("kernel");
    }
    return {};
}

}  // namespace

int runPorts(const QCommandLineParser& p) {
    const ztklink::PortMap map = brisa::PortDevices::readMap(settingsFile());
    const QList<ztklink::SerialDevice> devices = ztklink::listSerialDevices();
    if (isSet(p, Option::Json)) {
        QJsonArray all;
        for (const ztklink::SerialDevice& d : devices) {
            // portOf is given the whole device list as well as the map; a result of 0 or less
            // means no COMn, and "com" is then null.
            const int port = brisa::PortDevices::portOf(d, map, devices);
            all.append(QJsonObject{
                {QStringLiteral("device"), d.systemPath},
                {QStringLiteral("stable"), d.path},
                {QStringLiteral("stable_kind"), namingName(d.naming)},
                {QStringLiteral("note"), orNull(ztklink::namingNote(d))},
                {QStringLiteral("by_id"), orNull(d.byId)},
                {QStringLiteral("by_path"), orNull(d.byPath)},
                {QStringLiteral("manufacturer"), orNull(d.manufacturer)},
                {QStringLiteral("product"), orNull(d.product)},
                {QStringLiteral("serial"), orNull(d.serial)},
                {QStringLiteral("vid"), orNull(d.vid)},
                {QStringLiteral("pid"), orNull(d.pid)},
                {QStringLiteral("com"),
                 port > 0 ? QJsonValue(QStringLiteral("COM%1").arg(port)) : QJsonValue()},
            });
        }
        printJson(all);
        return 0;
    }
    // With --json no devices gives an empty array; in text, this message. Both exit 0.
    if (devices.isEmpty()) {
        print(QStringLiteral("No se encontró ningún puerto serie.\n"));
        return 0;
    }
    QString text;
    for (const ztklink::SerialDevice& d : devices)
        text += brisa::PortDevices::deviceLine(d, brisa::PortDevices::portOf(d, map, devices)) +
                QLatin1Char('\n');
    print(text);
    return 0;
}

int runDiagnosis(const QCommandLineParser& p) {
    // Without --port, the port the window starts with.
    const QString value =
        isSet(p, Option::Port) ? brisacli::value(p, Option::Port) : QStringLiteral("COM1");
    const auto choice = resolvePort(value, settingsFile());
    // A refused value, such as an address that does not parse or a number outside the ports the
    // driver takes, ends as a usage error before anything is probed.
    if (const auto* refused = std::get_if<QString>(&choice)) return usageError(*refused);
    const PortChoice& port = std::get<PortChoice>(choice);
    const QString& device = port.device;
    brisa::diagnosis::Target target(device);
    // The adapter the settings file chose for that COMn goes with the device; it stays empty for a
    // device or address given directly.
    target.adapter = port.adapter;
    // A server's port is set as the other commands set it without --baud and --plc-port.
    const QString lineSettings = QStringLiteral("9600,n,8,1");
    QList<brisa::diagnosis::Finding> findings;
    bool finished = false;
    QEventLoop loop;
    brisa::diagnosis::diagnoseAny(target, brisa::diagnosis::SystemView::thisMachine(), lineSettings,
                                  &loop, [&](const QList<brisa::diagnosis::Finding>& f) {
                                      findings = f;
                                      finished = true;
                                      loop.quit();
                                  });
    // The callback may run before diagnoseAny returns; finished then skips exec, because a quit
    // made before exec would not end the loop and it would wait for ever.
    if (!finished) loop.exec();
    bool failed = false;
    // Only a Failure verdict fails the command; other verdicts are printed but leave the exit
    // status at 0.
    for (const auto& f : findings)
        failed = failed || f.verdict == brisa::diagnosis::Verdict::Failure;
    if (isSet(p, Option::Json)) {
        QJsonArray all;
        for (const auto& f : findings)
            all.append(
                QJsonObject{{QStringLiteral("check"), f.check},
                            {QStringLiteral("verdict"), brisa::diagnosis::verdictName(f.verdict)},
                            {QStringLiteral("message"), f.message},
                            {QStringLiteral("fix"), orNull(f.fix)}});
        printJson(all);
    } else {
        // One heading with the device as shownDevice writes it, then a line per finding with its
        // verdict name in capitals, and the fix, when there is one, on an indented line below it.
        QString text = QStringLiteral("Puerto %1:\n").arg(ztklink::shownDevice(device));
        for (const auto& f : findings) {
            text +=
                QStringLiteral("[%1] %2: %3\n")
                    .arg(brisa::diagnosis::verdictName(f.verdict).toUpper(), f.check, f.message);
            if (!f.fix.isEmpty()) text += QStringLiteral("    Solución: %1\n").arg(f.fix);
        }
        print(text);
    }
    return failed ? 1 : 0;
}

}  // namespace brisacli
