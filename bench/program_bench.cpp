// Programming an Ethernet node (138 blocks) against the simulated node with line timing, at
// 4800 baud 8E2 and 9600 baud 8N1. Prints the measured time against the line-time floor
// (2 x 20 characters per block; goal: ratio below 1.03) and the configurator's own share of
// each exchange, from taking in the reply's last byte to writing the next request (goal: under
// 1 ms). With --remote, the same again through ser2net on 127.0.0.1, raw TCP and RFC 2217
// (goal: ratio within 5 % of the local port's). A timed program: run it by hand
// (bench/remote_program.sh).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <string>

#include "App.h"
#include "QtSerialPort.h"

namespace {

class SilentPresenter : public brisa::MessagePresenter {
  public:
    void information(const QString&, const QString&) override {}
    void warning(const QString&, const QString&) override {}
};

// The real serial port, with the moments the driver takes bytes in and writes a request.
class TimingPort : public ztklink::SerialPort {
  public:
    explicit TimingPort(const QString& device) {
        ztklink::PortMap map;
        map.set(1, device);
        inner_.setPortMap(map);
        connect(&inner_, &ztklink::SerialPort::onComm, this, &ztklink::SerialPort::onComm);
        clock_.start();
    }
    QList<double> sharesUs;  // one per request that follows a reply

    ztklink::Result setCommPort(int n) override { return inner_.setCommPort(n); }
    int commPort() const override { return inner_.commPort(); }
    ztklink::Result setSettings(const QString& s) override { return inner_.setSettings(s); }
    QString settings() const override { return inner_.settings(); }
    ztklink::Result setDtrEnable(bool e) override { return inner_.setDtrEnable(e); }
    bool portOpen() const override { return inner_.portOpen(); }
    ztklink::Result setPortOpen(bool o) override { return inner_.setPortOpen(o); }
    ztklink::Checked<int> inBufferCount() const override { return inner_.inBufferCount(); }
    ztklink::Result clearInBuffer() override { return inner_.clearInBuffer(); }
    ztklink::Checked<int> outBufferCount() const override { return inner_.outBufferCount(); }
    ztklink::Result clearOutBuffer() override { return inner_.clearOutBuffer(); }
    QByteArray input() override {
        QByteArray bytes = inner_.input();
        if (!bytes.isEmpty()) lastInputNs_ = clock_.nsecsElapsed();
        return bytes;
    }
    ztklink::Result output(const QByteArray& bytes) override {
        if (lastInputNs_ >= 0) sharesUs << (clock_.nsecsElapsed() - lastInputNs_) / 1000.0;
        lastInputNs_ = -1;
        return inner_.output(bytes);
    }
    int commEvent() const override { return inner_.commEvent(); }
    ztklink::Error lastError() const override { return inner_.lastError(); }

  private:
    ztklink::QtSerialPort inner_;
    QElapsedTimer clock_;
    qint64 lastInputNs_ = -1;
};

struct Line {
    const char* name;
    int baud;
    const char* framing;
    ztklink::ModeloPuertoPLC plcPort;
    double floorSeconds;
};

// Debian's ser2net serving `link` on a free port of 127.0.0.1, raw or with RFC 2217.
bool noCharDelay = false;  // --no-chardelay: ser2net passes bytes on without waiting for more

bool startSer2net(QProcess& server, const QTemporaryDir& dir, const QString& link, const Line& line,
                  bool rfc2217, quint16* port) {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    *port = probe.serverPort();
    probe.close();
    // Raw TCP carries the line as the server set it; RFC 2217 starts elsewhere and sets it.
    const QString serverLine =
        rfc2217
            ? QStringLiteral("1200n81")
            : QStringLiteral("%1%2").arg(line.baud).arg(line.plcPort == ztklink::A ? "e82" : "n81");
    QFile config(dir.filePath(QStringLiteral("ser2net.yaml")));
    if (!config.open(QIODevice::WriteOnly)) return false;
    config.write(
        QStringLiteral("connection: &bench\n  accepter: %1tcp,127.0.0.1,%2\n"
                       "  connector: serialdev,%3,%4,local\n%5")
            .arg(rfc2217 ? QStringLiteral("telnet(rfc2217),") : QString())
            .arg(*port)
            .arg(link, serverLine,
                 noCharDelay ? QStringLiteral("  options:\n    chardelay: false\n") : QString())
            .toUtf8());
    config.close();
    server.start(QStringLiteral("ser2net"), {"-n", "-d", "-c", config.fileName(), "-P",
                                             dir.filePath(QStringLiteral("ser2net.pid"))});
    // Waits until it accepts connections, five seconds at most.
    QTcpSocket s;
    QElapsedTimer t;
    t.start();
    QEventLoop wait;
    QObject::connect(&s, &QTcpSocket::connected, &wait, &QEventLoop::quit);
    QObject::connect(&s, &QTcpSocket::errorOccurred, &wait,
                     [&] { QTimer::singleShot(20, &wait, &QEventLoop::quit); });
    while (t.elapsed() < 5000 && server.state() != QProcess::NotRunning) {
        if (s.state() == QAbstractSocket::UnconnectedState)
            s.connectToHost(QHostAddress::LocalHost, *port);
        wait.exec();
        if (s.state() == QAbstractSocket::ConnectedState) {
            s.abort();
            return true;
        }
    }
    std::fprintf(stderr, "ser2net did not start\n");
    return false;
}

bool runOne(const Line& line, const char* via) {
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("nodo"));
    QProcess sim;
    QByteArray simOut;
    QObject::connect(&sim, &QProcess::readyReadStandardOutput,
                     [&] { simOut += sim.readAllStandardOutput(); });
    sim.start(QStringLiteral(ZTKNODE_SIM_PATH),
              {"--link", link, "--pace", "--baud", QString::number(line.baud), "--framing",
               QLatin1String(line.framing)});
    // Waits on the simulator's output for its "ready" line, five seconds at most.
    QEventLoop wait;
    QObject::connect(&sim, &QProcess::readyReadStandardOutput, &wait, &QEventLoop::quit);
    QObject::connect(&sim, &QProcess::finished, &wait, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &wait, &QEventLoop::quit);
    deadline.start(5000);
    while (!simOut.contains("ready") && sim.state() != QProcess::NotRunning && deadline.isActive())
        wait.exec();
    if (!simOut.contains("ready")) {
        std::fprintf(stderr, "ztknode-sim did not start\n");
        return false;
    }

    QProcess server;
    QString device = link;
    if (via != QLatin1String("local")) {
        quint16 port = 0;
        const bool rfc2217 = via == QLatin1String("rfc2217");
        if (!startSer2net(server, dir, link, line, rfc2217, &port)) return false;
        device = QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(via)).arg(port);
    }

    SilentPresenter messages;
    brisa::App::Options options;
    auto port = std::make_unique<TimingPort>(device);
    TimingPort* timing = port.get();
    options.port = std::move(port);
    brisa::App app(messages, std::move(options));
    app.startUp(dir.path(), brisa::App::Host::Headless);
    app.form.cbSoftVer.setListIndex(app.form.cbSoftVer.find(QStringLiteral("1.15")));
    app.form.opNodoEth.setValue(true);
    app.form.cbId232.setListIndex(1);
    app.form.cbId485.setListIndex(1);
    app.form.cbBaudios232.setListIndex(3);
    app.form.cbBaudios485.setListIndex(5);
    app.form.cbBaudios.setListIndex(app.form.cbBaudios.find(QString::number(line.baud)));
    app.ZTK90->setPuertoPLC(line.plcPort);
    for (const char* b : {"010", "011", "012"}) app.form.lstCompilado.addItem(QLatin1String(b));
    app.form.cmdProgramar.setVisible(true);  // compiled

    QEventLoop loop;
    bool ok = false;
    QObject::connect(&app.programming, &brisa::exchange::Programming::completed, [&] {
        ok = true;
        loop.quit();
    });
    QObject::connect(&app.dispatch, &brisa::exchange::Dispatch::failed, &loop, &QEventLoop::quit);
    QObject::connect(&app.programming, &brisa::exchange::Programming::refused, &loop,
                     &QEventLoop::quit);
    QElapsedTimer elapsed;
    elapsed.start();
    // Pressed inside the loop: a refusal before the first frame comes at once.
    QTimer::singleShot(0, &loop, [&] { app.form.cmdProgramar.press(); });
    loop.exec();
    const double seconds = elapsed.nsecsElapsed() / 1e9;
    if (server.state() != QProcess::NotRunning) {
        server.terminate();
        server.waitForFinished(3000);
    }
    sim.terminate();
    sim.waitForFinished(3000);
    if (!ok) {
        std::fprintf(stderr, "%s: programming failed: %s\n", line.name,
                     app.form.lbProgramado.caption().toLocal8Bit().constData());
        return false;
    }
    QList<double> s = timing->sharesUs;
    std::sort(s.begin(), s.end());
    std::printf(
        "%-8s %-10s %7.3f s  floor %6.2f s  ratio %.4f (goal < 1.03)   own share per "
        "exchange: median %.0f us, max %.0f us over %lld (goal < 1000 us)\n",
        via, line.name, seconds, line.floorSeconds, seconds / line.floorSeconds,
        s.isEmpty() ? 0.0 : s[s.size() / 2], s.isEmpty() ? 0.0 : s.last(),
        static_cast<long long>(s.size()));
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const Line lines[] = {{"4800 8E2", 4800, "8E2", ztklink::A, 13.8},
                          {"9600 8N1", 9600, "8N1", ztklink::B, 5.75}};
    const bool remote = app.arguments().contains(QStringLiteral("--remote"));
    noCharDelay = app.arguments().contains(QStringLiteral("--no-chardelay"));
    bool ok = true;
    for (const Line& l : lines)
        for (const char* via : {"local", "tcp", "rfc2217"})
            if (via == std::string("local") || remote) ok = runOne(l, via) && ok;
    return ok ? 0 : 1;
}
