// USB serial adapters made up by umockdev (sysfs attributes and udev properties, a pseudo-
// terminal for each node), added and removed while the program runs. The test program runs
// under umockdev's preload library (see CMakeLists.txt); so do the brisa-cli children it
// starts, which inherit its environment.
// Before any Qt header: GLib names a member "signals", which Qt defines as a keyword.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <umockdev.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <memory>

#include "App.h"
#include "FrameLog.h"
#include "Node.h"
#include "NodeLink.h"
#include "Options.h"
#include "PortDiagnosis.h"
#include "PrivateProgram.h"
#include "QtPrinters.h"
#include "QtSerialPort.h"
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
    // As udev makes it from the adapter's strings: adapters without a serial number of their
    // own, or with one they share, get the same name.
    QString byId() const {
        QString name =
            QStringLiteral("usb-%1_%2")
                .arg(manufacturer.isEmpty() ? vid : QString(manufacturer).replace(u' ', u'_'),
                     QString(product).replace(u' ', u'_'));
        if (!serial.isEmpty()) name += u'_' + serial;
        return QStringLiteral("/dev/serial/by-id/%1-if00-port0").arg(name);
    }
    // The USB socket it sits in.
    QString byPath() const {
        return QStringLiteral("/dev/serial/by-path/pci-0000:00:14.0-usb-0:%1:1.0-port0")
            .arg(usbPort);
    }
    QString usbPath() const {
        return QStringLiteral("/sys/devices/pci0000:00/usb1/1-%1").arg(usbPort);
    }
    QString ttyPath() const {
        return usbPath() + QStringLiteral("/1-%1:1.0/%2/tty/%2").arg(usbPort).arg(name);
    }
};

Adapter ftdi(const QString& name, int minor, int usbPort, const QString& serial) {
    return {name,   minor,      usbPort, "0403", "6001", "FTDI", "FT232R USB UART",
            serial, "ftdi_sio", 16};
}
Adapter ch340(const QString& name, int minor, int usbPort) {
    return {name, minor, usbPort, "1a86", "7523", "", "USB Serial", "", "ch341-uart"};
}
Adapter cp210x(const QString& name, int minor, int usbPort) {
    return {name,
            minor,
            usbPort,
            "10c4",
            "ea60",
            "Silicon Labs",
            "CP2102 USB to UART Bridge Controller",
            "0001",
            "cp210x"};
}

class UsbAdapters : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!qEnvironmentVariable("LD_PRELOAD").contains(QLatin1String("libumockdev-preload")))
            GTEST_SKIP()
                << "needs umockdev's preload library: run through umockdev-wrapper (ctest does)";
        testbed = umockdev_testbed_new();
    }
    void TearDown() override {
        if (testbed) g_object_unref(testbed);
    }

    // As udev leaves it: the USB device, its interface, the USB serial port and the tty with
    // the properties udev gives it (the by-id link among them).
    void plug(const Adapter& a) {
        const QString base = a.usbPath().mid(4);
        QString record = QStringLiteral(
                             "P: %1\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\n"
                             "A: idVendor=%2\nA: idProduct=%3\n")
                             .arg(base, a.vid, a.pid);
        if (!a.manufacturer.isEmpty())
            record += QStringLiteral("A: manufacturer=%1\n").arg(a.manufacturer);
        record += QStringLiteral("A: product=%1\n").arg(a.product);
        if (!a.serial.isEmpty()) record += QStringLiteral("A: serial=%1\n").arg(a.serial);
        record +=
            QStringLiteral(
                "\nP: %1/1-%2:1.0\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nE: DRIVER=%3\n\n")
                .arg(base)
                .arg(a.usbPort)
                .arg(a.driver);
        record += QStringLiteral("P: %1/1-%2:1.0/%3\nE: SUBSYSTEM=usb-serial\nE: DRIVER=%4\n")
                      .arg(base)
                      .arg(a.usbPort)
                      .arg(a.name, a.driver);
        if (a.latency >= 0) record += QStringLiteral("A: latency_timer=%1\n").arg(a.latency);
        record +=
            QStringLiteral(
                "\nP: %1\nN: %2\nE: SUBSYSTEM=tty\nE: DEVNAME=/dev/%2\nE: MAJOR=188\nE: MINOR=%3\n"
                "E: ID_BUS=usb\nE: ID_VENDOR_ID=%4\nE: ID_MODEL_ID=%5\nE: DEVLINKS=%6 %7\nA: "
                "dev=188:%3\n\n")
                .arg(a.ttyPath().mid(4), a.name)
                .arg(a.minor)
                .arg(a.vid, a.pid, a.byId(), a.byPath());
        GError* error = nullptr;
        const bool ok =
            umockdev_testbed_add_from_string(testbed, record.toUtf8().constData(), &error);
        ASSERT_TRUE(ok) << (error ? error->message : "");
        // udev's own work: the links. A by-id link that another adapter has already is taken
        // over by the one plugged in last.
        for (const QString& name : {a.byId(), a.byPath()}) {
            const QString link = testbedPath(name);
            QDir().mkpath(QFileInfo(link).path());
            QFile::remove(link);
            ASSERT_TRUE(QFile::link(QStringLiteral("../../") + a.name, link));
        }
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
        const int master =
            umockdev_testbed_get_dev_fd(testbed, ("/dev/" + a.name).toUtf8().constData());
        // The terminal's number may be given out again: umockdev's note of it must go too.
        char pts[256] = {};
        if (::readlink(QFile::encodeName(testbedPath("/dev/" + a.name)).constData(), pts,
                       sizeof pts - 1) > 0)
            QFile::remove(testbedPath(QStringLiteral("/dev/.ptymap/") +
                                      QString::fromLocal8Bit(pts).replace(u'/', u'_')));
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
        QFile::remove(testbedPath(a.byPath()));
        // A by-id link another adapter claims too is left to it.
        if (QFileInfo(testbedPath(a.byId())).symLinkTarget().endsWith(u'/' + a.name))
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
    testsupport::waitUntil([&] { return p.state() == QProcess::NotRunning; },
                           testsupport::scaledMs(20000));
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
        const auto it =
            std::find_if(found.cbegin(), found.cend(), [&](const ztklink::SerialDevice& d) {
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
    EXPECT_EQ(o, (QJsonObject{{"device", "/dev/ttyUSB0"},
                              {"stable", first.byId()},
                              {"stable_kind", "by_id"},
                              {"note", QJsonValue::Null},
                              {"by_id", first.byId()},
                              {"by_path", first.byPath()},
                              {"manufacturer", "FTDI"},
                              {"product", "FT232R USB UART"},
                              {"serial", "A5XK3RJH"},
                              {"vid", "0403"},
                              {"pid", "6001"},
                              {"com", "COM3"}}));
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
    EXPECT_TRUE(checks[0].toObject().value("message").toString().contains(
        "FTDI FT232R USB UART (A5XK3RJH)"));
    bool latencyWarned = false;
    for (const QJsonValue& c : checks)
        if (c.toObject().value("check") == QStringLiteral("latencia_ftdi"))
            latencyWarned =
                c.toObject().value("verdict") == QStringLiteral("aviso") &&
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
        if (port.commEvent() == ztklink::CommEvent::DeviceLost)
            lost << port.lastError().description;
    });
    unplug(adapter);
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return !lost.isEmpty(); }, testsupport::scaledMs(5000)));
    EXPECT_EQ(lost,
              QStringList{
                  QStringLiteral("Se desconectó el adaptador FTDI FT232R USB UART (A5XK3RJH) (%1). "
                                 "Vuelva a conectarlo: la próxima orden lo abre de nuevo.")
                      .arg(adapter.byId())});
    EXPECT_FALSE(port.portOpen());

    plug(ftdi("ttyUSB1", 1, 1, "A5XK3RJH"));
    const ztklink::Result again = port.setPortOpen(true);
    EXPECT_TRUE(again.ok()) << again.description().toStdString();
}

// A simulated node behind each adapter's terminal, logging the frames it takes.
class NodesBehind {
  public:
    void attach(UMockdevTestbed* testbed, const Adapter& a) {
        const int fd =
            umockdev_testbed_get_dev_fd(testbed, ("/dev/" + a.name).toUtf8().constData());
        ASSERT_GE(fd, 0) << a.name.toStdString();
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        auto& n = nodes_[a.name];
        // A handle of our own on the adapter's side keeps the terminal up between clients, as
        // the simulator keeps its own: without one, the node's side reads an error once the
        // last client has closed it. Raw, so that nothing is echoed before a client sets it.
        n.keep = ::open(("/dev/" + a.name).toUtf8().constData(),
                        O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(n.keep, 0) << a.name.toStdString();
        termios raw{};
        ASSERT_EQ(::tcgetattr(n.keep, &raw), 0);
        ::cfmakeraw(&raw);
        ASSERT_EQ(::tcsetattr(n.keep, TCSANOW, &raw), 0);
        n.log = std::make_unique<nodesim::FrameLog>();
        QString error;
        ASSERT_TRUE(n.log->open(folder_.filePath(a.name), &error)) << error.toStdString();
        n.node = std::make_unique<nodesim::Node>();
        n.link = std::make_unique<nodesim::NodeLink>(fd, *n.node, nodesim::Options{}, n.log.get());
    }
    // Before the adapter is pulled out: its terminal goes with it.
    void detach(const Adapter& a) { nodes_.erase(a.name); }
    // The frames each node took, by the adapter's kernel name; nodes that took none left out.
    std::map<QString, int> framesTaken() const {
        std::map<QString, int> taken;
        for (const auto& [name, n] : nodes_) {
            QFile log(folder_.filePath(name));
            if (!log.open(QIODevice::ReadOnly)) continue;
            int frames = 0;
            for (const QByteArray& line : log.readAll().split('\n'))
                if (line.startsWith('<')) ++frames;
            if (frames > 0) taken[name] = frames;
        }
        return taken;
    }

  private:
    struct Sim {
        Sim() = default;
        Sim(const Sim&) = delete;
        Sim& operator=(const Sim&) = delete;
        ~Sim() {
            link.reset();
            if (keep >= 0) ::close(keep);
        }
        int keep = -1;
        std::unique_ptr<nodesim::FrameLog> log;
        std::unique_ptr<nodesim::Node> node;
        std::unique_ptr<nodesim::NodeLink> link;
    };
    QTemporaryDir folder_;
    std::map<QString, Sim> nodes_;
};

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
    const auto listed = [&] {
        return app.form.cbDevices.items().join('\n').contains(adapter.byId());
    };
    ASSERT_TRUE(testsupport::waitUntil(listed, testsupport::scaledMs(5000)))
        << app.form.cbDevices.items().join('\n').toStdString();
    EXPECT_EQ(app.form.lbStatus.caption(),
              QStringLiteral("Se conectó el adaptador FTDI FT232R USB UART (A5XK3RJH) (COM1:)."));

    unplug(adapter);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !listed(); }, testsupport::scaledMs(5000)));
    EXPECT_EQ(app.form.lbStatus.caption(),
              QStringLiteral(
                  "Se desconectó el adaptador FTDI FT232R USB UART (A5XK3RJH) (COM1:). Vuelva a "
                  "conectarlo: la próxima orden lo abre de nuevo."));

    // Another adapter, not the one in use, comes and goes without a word.
    app.form.lbStatus.setCaption(QString());
    const Adapter other = ch340("ttyUSB1", 1, 2);
    plug(other);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return app.form.cbDevices.items().join('\n').contains("1a86:7523"); },
        testsupport::scaledMs(5000)));
    unplug(other);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !app.form.cbDevices.items().join('\n').contains("1a86:7523"); },
        testsupport::scaledMs(5000)));
    EXPECT_EQ(app.form.lbStatus.caption(), QString());
}

// Identical adapters: two CH340 without a serial number and two cloned CP2102 that all say
// "0001", beside an FTDI with its own. udev gives each pair one by-id link, which leads to
// whichever came last: each of those is known by its USB socket instead, everywhere a port is
// named. Choosing one programs that one; another adapter put into its socket is refused
// before a frame goes out.
TEST_F(UsbAdapters, IdenticalAdaptersAreKnownByTheirSocketAndTheChosenOneIsTheOneProgrammed) {
    const Adapter own = ftdi("ttyUSB0", 0, 1, "A5XK3RJH");
    const Adapter ch1 = ch340("ttyUSB1", 1, 2), ch2 = ch340("ttyUSB2", 2, 3);
    const Adapter cp1 = cp210x("ttyUSB3", 3, 4), cp2 = cp210x("ttyUSB4", 4, 5);
    const Adapter all[] = {own, ch1, ch2, cp1, cp2};
    NodesBehind nodes;
    for (const Adapter& a : all) {
        plug(a);
        nodes.attach(testbed, a);
    }
    ASSERT_EQ(ch1.byId(), ch2.byId());
    ASSERT_EQ(cp1.byId(), cp2.byId());

    // brisa-cli ports: the name of each, and what it means.
    const QString note = QStringLiteral(
        "sin número de serie propio: se identifica por el conector USB; use siempre "
        "el mismo conector");
    CliRun run = brisaCli({"ports", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonArray listed = QJsonDocument::fromJson(run.out).array();
    for (const Adapter& a : all) {
        SCOPED_TRACE(a.name.toStdString());
        const QJsonObject o = entryFor(listed, QStringLiteral("/dev/") + a.name);
        const bool ownSerial = a.name == own.name;
        EXPECT_EQ(o.value("stable").toString(), ownSerial ? a.byId() : a.byPath());
        EXPECT_EQ(o.value("stable_kind").toString(), ownSerial ? "by_id" : "by_path");
        EXPECT_EQ(o.value("by_id").toString(), a.byId());
        EXPECT_EQ(o.value("by_path").toString(), a.byPath());
        EXPECT_EQ(o.value("note"), ownSerial ? QJsonValue(QJsonValue::Null) : QJsonValue(note));
    }
    run = brisaCli({"ports"});
    EXPECT_TRUE(run.out.contains(
        (ch2.byPath() + " (USB Serial, USB 1a86:7523, /dev/ttyUSB2): " + note).toUtf8()))
        << run.out.toStdString();

    // The window's core offers the same names, and choosing the second CH340 maps COM1 to its
    // socket, with the adapter it holds.
    QTemporaryDir folder;
    NoBoxes messages;
    {
        brisa::App app(messages);
        app.startUp(folder.path());
        const QStringList rows = app.form.cbDevices.items();
        const auto row = std::find_if(rows.cbegin(), rows.cend(),
                                      [&](const QString& r) { return r.startsWith(ch2.byPath()); });
        ASSERT_NE(row, rows.cend()) << rows.join('\n').toStdString();
        for (const Adapter& a : {ch1, ch2, cp1, cp2})
            EXPECT_EQ(rows.filter(a.byId()).size(), 0)
                << "offered by a name another adapter claims: " << a.name.toStdString();
        app.form.cbDevices.setListIndex(int(row - rows.cbegin()));
        EXPECT_EQ(app.ZTK90->qtPort()->portMap().device(1), ch2.byPath());
    }
    QFile saved(folder.filePath(QStringLiteral("Brisa.ini")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray ini = saved.readAll();
    EXPECT_TRUE(ini.contains(("COM1=" + ch2.byPath() + "\r\nAdaptadorCOM1=1a86:7523\r\n").toUtf8()))
        << ini.toStdString();

    // Programming COM1 reaches the node behind that adapter and no other.
    run = brisaCli({"program", QStringLiteral(TEST_DATA_DIR "/serial.nod"), "--port", "COM1"}, ini);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const auto taken = nodes.framesTaken();
    ASSERT_EQ(taken.size(), 1u) << run.err.toStdString();
    EXPECT_EQ(taken.begin()->first, ch2.name);

    // The CH340 and a CP2102 trade sockets: COM1's socket now holds a CP2102, and the node
    // behind it gets nothing.
    for (const Adapter& a : {ch2, cp1}) {
        nodes.detach(a);
        unplug(a);
    }
    Adapter cpInSocket3 = cp210x("ttyUSB5", 5, ch2.usbPort);
    Adapter chInSocket4 = ch340("ttyUSB6", 6, cp1.usbPort);
    for (const Adapter& a : {cpInSocket3, chInSocket4}) {
        plug(a);
        nodes.attach(testbed, a);
    }
    run = brisaCli({"program", QStringLiteral(TEST_DATA_DIR "/serial.nod"), "--port", "COM1"}, ini);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("no al adaptador elegido (USB 1a86:7523)")))
        << run.err.toStdString();
    EXPECT_EQ(nodes.framesTaken().count(cpInSocket3.name), 0u);
    // The diagnosis says the same, before anything is sent.
    run = brisaCli({"diagnostico", "--port", "COM1", "--json"}, ini);
    EXPECT_EQ(run.exitCode, 1);
    bool named = false;
    for (const QJsonValue& c : QJsonDocument::fromJson(run.out).array())
        if (c.toObject().value("check") == QStringLiteral("adaptador"))
            named =
                c.toObject().value("verdict") == QStringLiteral("falla") &&
                c.toObject().value("message").toString().contains(QStringLiteral("Silicon Labs"));
    EXPECT_TRUE(named) << run.out.toStdString();

    // Mapped by the name the two CP2102 share, a port is refused whichever it would reach.
    const QByteArray shared = "[Puertos]\r\nCOM2=" + cp2.byId().toUtf8() + "\r\n";
    run = brisaCli({"query", "--port", "COM2"}, shared);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("lo reclaman 2 adaptadores iguales")))
        << run.err.toStdString();
    EXPECT_EQ(nodes.framesTaken().count(cp2.name), 0u);
    EXPECT_EQ(nodes.framesTaken().count(cpInSocket3.name), 0u);
    // Nor is either of them listed as that port.
    run = brisaCli({"ports", "--json"}, shared);
    const QJsonArray now = QJsonDocument::fromJson(run.out).array();
    for (const Adapter& a : {cp2, cpInSocket3})
        EXPECT_EQ(entryFor(now, QStringLiteral("/dev/") + a.name).value("com"),
                  QJsonValue(QJsonValue::Null))
            << a.name.toStdString();
}

}  // namespace
