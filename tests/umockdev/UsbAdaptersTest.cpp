// USB serial adapters made up by umockdev (sysfs attributes and udev properties, a pseudo-
// terminal for each node), added and removed while the program runs. The test program runs
// under umockdev's preload library (see CMakeLists.txt); so do the brisa-cli children it
// starts, which inherit its environment.
// Before any Qt header: GLib names a member "signals", which Qt defines as a keyword.
#include <umockdev.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

#include "App.h"
#include "PortDiagnosis.h"
#include "PrivateProgram.h"
#include "QtSerialPort.h"
#include "QtPrinters.h"
#include "SerialDevices.h"
#include "TestTime.h"
#include "Wait.h"

namespace {

struct Adapter {
    QString name;  // ttyUSB0
    int minor;
    int usbPort;
    QString vid, pid, manufacturer, product, serial, driver;
    int latency = -1;  // FTDI only
    QString byId() const {
        return QStringLiteral("/dev/serial/by-id/usb-%1_%2_%3-if00-port0")
            .arg(manufacturer.isEmpty() ? vid : QString(manufacturer).replace(u' ', u'_'),
                 QString(product).replace(u' ', u'_'), serial.isEmpty() ? QStringLiteral("0") : serial);
    }
    QString usbPath() const { return QStringLiteral("/sys/devices/pci0000:00/usb1/1-%1").arg(usbPort); }
    QString ttyPath() const {
        return usbPath() + QStringLiteral("/1-%1:1.0/%2/tty/%2").arg(usbPort).arg(name);
    }
};

Adapter ftdi(const QString& name, int minor, int usbPort, const QString& serial) {
    return {name, minor, usbPort, "0403", "6001", "FTDI", "FT232R USB UART", serial, "ftdi_sio", 16};
}
Adapter ch340(const QString& name, int minor, int usbPort) {
    return {name, minor, usbPort, "1a86", "7523", "", "USB Serial", "", "ch341-uart"};
}
Adapter cp210x(const QString& name, int minor, int usbPort) {
    return {name, minor, usbPort, "10c4", "ea60", "Silicon Labs", "CP2102 USB to UART Bridge Controller",
            "0001", "cp210x"};
}

class UsbAdapters : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!qEnvironmentVariable("LD_PRELOAD").contains(QLatin1String("libumockdev-preload")))
            GTEST_SKIP() << "needs umockdev's preload library: run through umockdev-wrapper (ctest does)";
        testbed = umockdev_testbed_new();
    }
    void TearDown() override {
        if (testbed) g_object_unref(testbed);
    }

    // As udev leaves it: the USB device, its interface, the USB serial port and the tty with
    // the properties udev gives it (the by-id link among them).
    void plug(const Adapter& a) {
        const QString base = a.usbPath().mid(4);
        QString record = QStringLiteral("P: %1\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\n"
                                        "A: idVendor=%2\nA: idProduct=%3\n")
                             .arg(base, a.vid, a.pid);
        if (!a.manufacturer.isEmpty()) record += QStringLiteral("A: manufacturer=%1\n").arg(a.manufacturer);
        record += QStringLiteral("A: product=%1\n").arg(a.product);
        if (!a.serial.isEmpty()) record += QStringLiteral("A: serial=%1\n").arg(a.serial);
        record += QStringLiteral("\nP: %1/1-%2:1.0\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nE: DRIVER=%3\n\n")
                      .arg(base)
                      .arg(a.usbPort)
                      .arg(a.driver);
        record += QStringLiteral("P: %1/1-%2:1.0/%3\nE: SUBSYSTEM=usb-serial\nE: DRIVER=%4\n")
                      .arg(base)
                      .arg(a.usbPort)
                      .arg(a.name, a.driver);
        if (a.latency >= 0) record += QStringLiteral("A: latency_timer=%1\n").arg(a.latency);
        record += QStringLiteral("\nP: %1\nN: %2\nE: SUBSYSTEM=tty\nE: DEVNAME=/dev/%2\nE: MAJOR=188\nE: MINOR=%3\n"
                                 "E: ID_BUS=usb\nE: ID_VENDOR_ID=%4\nE: ID_MODEL_ID=%5\nE: DEVLINKS=%6\nA: dev=188:%3\n\n")
                      .arg(a.ttyPath().mid(4), a.name)
                      .arg(a.minor)
                      .arg(a.vid, a.pid, a.byId());
        GError* error = nullptr;
        const bool ok = umockdev_testbed_add_from_string(testbed, record.toUtf8().constData(), &error);
        ASSERT_TRUE(ok) << (error ? error->message : "");
        // udev's own work: the stable link.
        const QString link = testbedPath(a.byId());
        QDir().mkpath(QFileInfo(link).path());
        ASSERT_TRUE(QFile::link(QStringLiteral("../../") + a.name, link));
    }

    QString testbedPath(const QString& systemPath) const {
        gchar* root = umockdev_testbed_get_root_dir(testbed);
        const QString path = QString::fromUtf8(root) + systemPath;
        g_free(root);
        return path;
    }

    void unplug(const Adapter& a) {
        // umockdev keeps the node's terminal open after removing the device; an adapter
        // pulled out hangs its line up. The terminal's number stays valid (on /dev/null) for
        // umockdev to close in its time.
        const int master = umockdev_testbed_get_dev_fd(testbed, ("/dev/" + a.name).toUtf8().constData());
        // The terminal's number may be given out again: umockdev's note of it must go too.
        char pts[256] = {};
        if (::readlink(QFile::encodeName(testbedPath("/dev/" + a.name)).constData(), pts, sizeof pts - 1) > 0)
            QFile::remove(testbedPath(QStringLiteral("/dev/.ptymap/") + QString::fromLocal8Bit(pts).replace(u'/', u'_')));
        if (master >= 0) {
            const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
            ASSERT_GE(null, 0);
            ::dup2(null, master);
            ::close(null);
        }
        const QByteArray tty = a.ttyPath().toUtf8();
        umockdev_testbed_uevent(testbed, tty.constData(), "remove");
        const QString iface = a.usbPath() + QStringLiteral("/1-%1:1.0").arg(a.usbPort);
        for (const QString& p : {a.ttyPath(), iface + u'/' + a.name, iface, a.usbPath()})
            umockdev_testbed_remove_device(testbed, p.toUtf8().constData());
        QFile::remove(testbedPath(a.byId()));
    }

    UMockdevTestbed* testbed = nullptr;
};

struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// brisa-cli from a folder of its own with the "Brisa.ini" the test writes, in the testbed.
CliRun brisaCli(const QStringList& args, const QByteArray& settings = {}) {
    const QString program = testsupport::privateCopy(QStringLiteral(BRISA_CLI_PATH));
    QFile ini(QFileInfo(program).dir().filePath(QStringLiteral("Brisa.ini")));
    if (settings.isEmpty())
        ini.remove();
    else if (ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ini.write(settings);
    ini.close();
    QProcess p;
    p.start(program, args);
    testsupport::waitUntil([&] { return p.state() == QProcess::NotRunning; }, testsupport::scaledMs(20000));
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(3000);
        return {};
    }
    return {p.exitCode(), p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError())};
}

QJsonObject entryFor(const QJsonArray& devices, const QString& device) {
    for (const QJsonValue& v : devices)
        if (v.toObject().value(QStringLiteral("device")).toString() == device) return v.toObject();
    return {};
}

TEST_F(UsbAdapters, EachAdapterIsListedWithWhatItIs) {
    const Adapter adapters[] = {ftdi("ttyUSB0", 0, 1, "A5XK3RJH"), ch340("ttyUSB1", 1, 2),
                                cp210x("ttyUSB2", 2, 3), ftdi("ttyUSB3", 3, 4, "A5XK3RJI")};
    for (const Adapter& a : adapters) plug(a);

    const QList<ztklink::SerialDevice> found = ztklink::listSerialDevices();
    for (const Adapter& a : adapters) {
        SCOPED_TRACE(a.name.toStdString());
        const auto it = std::find_if(found.cbegin(), found.cend(), [&](const ztklink::SerialDevice& d) {
            return d.systemPath == QStringLiteral("/dev/") + a.name;
        });
        ASSERT_NE(it, found.cend());
        EXPECT_EQ(it->path, a.byId());
        EXPECT_EQ(it->byId, a.byId());
        EXPECT_EQ(it->manufacturer, a.manufacturer);
        EXPECT_EQ(it->product, a.product);
        EXPECT_EQ(it->serial, a.serial);
        EXPECT_EQ(it->vid, a.vid);
        EXPECT_EQ(it->pid, a.pid);
        EXPECT_TRUE(it->usb);
        EXPECT_EQ(it->latencyTimerMs.value_or(-1), a.latency);
        // What the automatic watchdog adds for it: the timer and a USB frame, or 16 ms and a frame.
        EXPECT_EQ(ztklink::adapterDelayMs(*it), a.latency >= 0 ? a.latency + 1 : 17);
    }
    // Two identical adapters are told apart by their serial numbers.
    EXPECT_NE(found[0].path, found[3].path);
}

// The port map names the adapter by its stable link: whatever ttyUSB<n> it gets after being
// plugged in again, the same COMn finds it; brisa-cli ports says so as it happens.
TEST_F(UsbAdapters, PortsFollowsAdaptersAndTheMapByStableName) {
    const Adapter first = ftdi("ttyUSB0", 0, 1, "A5XK3RJH");
    const Adapter twin = ftdi("ttyUSB1", 1, 2, "A5XK3RJI");
    plug(first);
    plug(twin);
    const QByteArray ini = "[Puertos]\r\nCOM3=" + first.byId().toUtf8() + "\r\n";

    CliRun run = brisaCli({"ports", "--json"}, ini);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QJsonArray devices = QJsonDocument::fromJson(run.out).array();
    QJsonObject o = entryFor(devices, "/dev/ttyUSB0");
    EXPECT_EQ(o, (QJsonObject{{"device", "/dev/ttyUSB0"}, {"by_id", first.byId()}, {"manufacturer", "FTDI"},
                              {"product", "FT232R USB UART"}, {"serial", "A5XK3RJH"}, {"vid", "0403"},
                              {"pid", "6001"}, {"com", "COM3"}}));
    EXPECT_EQ(entryFor(devices, "/dev/ttyUSB1").value("com"), QJsonValue(QJsonValue::Null));

    // Unplugged, then back in after the twin took ttyUSB0's place: it is ttyUSB2 now.
    unplug(first);
    run = brisaCli({"ports", "--json"}, ini);
    devices = QJsonDocument::fromJson(run.out).array();
    EXPECT_TRUE(entryFor(devices, "/dev/ttyUSB0").isEmpty()) << run.out.toStdString();
    EXPECT_EQ(devices.size(), 1);

    plug(ftdi("ttyUSB2", 2, 1, "A5XK3RJH"));
    run = brisaCli({"ports"}, ini);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains(first.byId().toUtf8() + " (FTDI · FT232R USB UART · A5XK3RJH, USB "
                                 "0403:6001, /dev/ttyUSB2) — COM3:"))
        << run.out.toStdString();

    // The diagnosis follows the stable link to the adapter's current node.
    run = brisaCli({"diagnostico", "--port", "COM3", "--json"}, ini);
    const QJsonArray checks = QJsonDocument::fromJson(run.out).array();
    ASSERT_FALSE(checks.isEmpty()) << run.err.toStdString();
    EXPECT_EQ(checks[0].toObject().value("verdict").toString(), QStringLiteral("ok"));
    EXPECT_TRUE(checks[0].toObject().value("message").toString().contains("FTDI FT232R USB UART (A5XK3RJH)"));
    bool latencyWarned = false;
    for (const QJsonValue& c : checks)
        if (c.toObject().value("check") == QStringLiteral("latencia_ftdi"))
            latencyWarned = c.toObject().value("verdict") == QStringLiteral("aviso") &&
                            c.toObject().value("fix").toString().contains("devices/ttyUSB2/latency_timer");
    EXPECT_TRUE(latencyWarned) << run.out.toStdString();
}

// The driver on the adapter's node, through its stable link: unplugged while open, it is
// reported by name; plugged back in (under another ttyUSB number), it opens again.
TEST_F(UsbAdapters, TheDriverNamesTheAdapterThatWentAwayAndOpensItAgain) {
    const Adapter adapter = ftdi("ttyUSB0", 0, 1, "A5XK3RJH");
    plug(adapter);
    ztklink::QtSerialPort port;
    ztklink::PortMap map;
    map.set(1, adapter.byId());
    port.setPortMap(map);
    ASSERT_TRUE(port.setCommPort(1).ok());
    const ztklink::Result opened = port.setPortOpen(true);
    ASSERT_TRUE(opened.ok()) << opened.description().toStdString();
    // The FTDI timer of 16 ms and a USB frame, on top of the node's own time.
    EXPECT_EQ(port.adapterDelayMs(), 17);

    QStringList lost;
    QObject::connect(&port, &ztklink::SerialPort::onComm, [&] {
        if (port.commEvent() == ztklink::CommEvent::DeviceLost) lost << port.lastError().description;
    });
    unplug(adapter);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !lost.isEmpty(); }, testsupport::scaledMs(5000)));
    EXPECT_EQ(lost, QStringList{QStringLiteral("Se desconectó el adaptador FTDI FT232R USB UART (A5XK3RJH) (%1). "
                                               "Vuelva a conectarlo: la próxima orden lo abre de nuevo.")
                                    .arg(adapter.byId())});
    EXPECT_FALSE(port.portOpen());

    plug(ftdi("ttyUSB1", 1, 1, "A5XK3RJH"));
    const ztklink::Result again = port.setPortOpen(true);
    EXPECT_TRUE(again.ok()) << again.description().toStdString();
}

class NoBoxes : public brisa::MessagePresenter {
  public:
    void information(const QString&, const QString& text) override { shown << text; }
    void warning(const QString&, const QString& text) override { shown << text; }
    QStringList shown;
};

// The window's core follows adapters coming and going through udev's events.
TEST_F(UsbAdapters, TheWindowFollowsAdaptersAndNamesTheOneInUseWhenItGoes) {
    QTemporaryDir folder;
    const Adapter adapter = ftdi("ttyUSB0", 0, 1, "A5XK3RJH");
    {
        QFile ini(folder.filePath(QStringLiteral("Brisa.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Puertos]\r\nCOM1=" + adapter.byId().toUtf8() + "\r\n");
    }
    NoBoxes messages;
    brisa::App app(messages);
    app.startUp(folder.path());
    app.followDevices();
    EXPECT_FALSE(app.form.cbDevices.items().join('\n').contains(adapter.byId()));

    plug(adapter);
    const auto listed = [&] { return app.form.cbDevices.items().join('\n').contains(adapter.byId()); };
    ASSERT_TRUE(testsupport::waitUntil(listed, testsupport::scaledMs(5000)))
        << app.form.cbDevices.items().join('\n').toStdString();
    EXPECT_EQ(app.form.lbStatus.caption(), QStringLiteral("Se conectó el adaptador FTDI FT232R USB UART (A5XK3RJH) (COM1:)."));

    unplug(adapter);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !listed(); }, testsupport::scaledMs(5000)));
    EXPECT_EQ(app.form.lbStatus.caption(),
              QStringLiteral("Se desconectó el adaptador FTDI FT232R USB UART (A5XK3RJH) (COM1:). Vuelva a "
                             "conectarlo: la próxima orden lo abre de nuevo."));

    // Another adapter, not the one in use, comes and goes without a word.
    app.form.lbStatus.setCaption(QString());
    const Adapter other = ch340("ttyUSB1", 1, 2);
    plug(other);
    ASSERT_TRUE(testsupport::waitUntil([&] { return app.form.cbDevices.items().join('\n').contains("1a86:7523"); },
                                       testsupport::scaledMs(5000)));
    unplug(other);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !app.form.cbDevices.items().join('\n').contains("1a86:7523"); },
                                       testsupport::scaledMs(5000)));
    EXPECT_EQ(app.form.lbStatus.caption(), QString());
}

}  // namespace
