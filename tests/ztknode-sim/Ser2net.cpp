/*
 * Runs ser2net as a child process that serves one serial device on up to five local TCP accepters:
 * raw, RFC 2217, TLS, RFC 2217 over TLS, and RFC 2217 with kickolduser. makeCertificates uses
 * openssl to create a CA, a second CA and a server certificate signed by the first; the TLS
 * accepters are only configured once that certificate exists. start picks the ports once. restart
 * writes the YAML configuration, launches the process and waits until every configured port is
 * listening. stop ends it. The process output is collected in output_ to explain a failed start.
 */
#include "Ser2net.h"

#include <QFile>
#include <QTcpServer>
#include <csignal>

#include "TestTime.h"
#include "Wait.h"

namespace simtest {

namespace {

// Port 0 lets the kernel choose a port, which is read before the listener closes on return.
quint16 freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

}  // namespace

Ser2net::Ser2net() {
    // Merging the channels sends ser2net's error output into output_ as well.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&process_, &QProcess::readyReadStandardOutput,
                     [this] { output_.append(process_.readAllStandardOutput()); });
}

Ser2net::~Ser2net() { stop(); }

// Waits up to a scaled 10 s. Anything other than a normal exit with code 0 fails and leaves the
// arguments and output in error_.
bool Ser2net::runOpenssl(const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(dir_.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    const bool ended = testsupport::waitUntil([&] { return p.state() == QProcess::NotRunning; },
                                              testsupport::scaledMs(10000));
    if (ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return true;
    error_ =
        QStringLiteral("openssl %1: %2").arg(args.join(u' '), QString::fromLocal8Bit(p.readAll()));
    return false;
}

bool Ser2net::makeCertificates() {
    // P-256 keys, with -nodes so the keys carry no passphrase that ser2net would have to supply.
    const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"),
                         QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                         QStringLiteral("-nodes")};
    auto ca = [&](const QString& name) {
        return runOpenssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                          QStringList{QStringLiteral("-keyout"), name + QStringLiteral(".key"),
                                      QStringLiteral("-out"), name + QStringLiteral(".pem"),
                                      QStringLiteral("-days"), QStringLiteral("2"),
                                      QStringLiteral("-subj"), QStringLiteral("/CN=") + name});
    };
    QFile ext(dir_.filePath(QStringLiteral("server.ext")));
    if (!ext.open(QIODevice::WriteOnly) || ext.write("subjectAltName=IP:127.0.0.1\n") < 0)
        return false;
    ext.close();
    // Order matters: the server certificate is signed with ca.key, so ca runs first. other-ca only
    // provides a CA that did not sign it.
    return ca(QStringLiteral("ca")) && ca(QStringLiteral("other-ca")) &&
           runOpenssl(QStringList{QStringLiteral("req")} + ec +
                      QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"),
                                  QStringLiteral("-out"), QStringLiteral("server.csr"),
                                  QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")}) &&
           runOpenssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                       QStringLiteral("server.csr"), QStringLiteral("-CA"),
                       QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                       QStringLiteral("-CAcreateserial"), QStringLiteral("-out"),
                       QStringLiteral("server.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                       QStringLiteral("-extfile"), QStringLiteral("server.ext")});
}

// Ports are chosen once here, so each restart reuses them and addresses handed out earlier stay
// valid.
bool Ser2net::start(const QString& device, const QString& line) {
    device_ = device;
    line_ = line;
    for (quint16& p : ports_) p = freePort();
    return restart();
}

bool Ser2net::restart() {
    const QString connector = QStringLiteral("serialdev,%1,%2,local").arg(device_, line_);
    const QString ssl = QStringLiteral("ssl(key=%1,cert=%2),")
                            .arg(dir_.filePath(QStringLiteral("server.key")), serverCertFile());
    QByteArray config;
    // Indexed by Accepter value, in the same order as the schemes in address; a TLS stack puts ssl
    // under telnet.
    const QString stacks[Accepters] = {QString(), QStringLiteral("telnet(rfc2217),"), ssl,
                                       QStringLiteral("telnet(rfc2217),") + ssl,
                                       QStringLiteral("telnet(rfc2217),")};
    for (int i = 0; i < Accepters; ++i) {
        if (!serves(Accepter(i))) continue;
        config +=
            QStringLiteral("connection: &c%1\n  accepter: %2tcp,127.0.0.1,%3\n  connector: %4\n")
                .arg(i)
                .arg(stacks[i])
                .arg(ports_[i])
                .arg(connector)
                .toUtf8();
        if (Accepter(i) == Accepter::Rfc2217Kick) config += "  options:\n    kickolduser: true\n";
    }
    const QString configFile = dir_.filePath(QStringLiteral("ser2net.yaml"));
    QFile f(configFile);
    if (!f.open(QIODevice::WriteOnly) || f.write(config) != config.size()) return false;
    f.close();
    // Cleared so that error_ after a failed start holds only this run's output.
    output_.clear();
    process_.start(QStringLiteral("ser2net"),
                   {QStringLiteral("-n"), QStringLiteral("-d"), QStringLiteral("-c"), configFile,
                    QStringLiteral("-P"), dir_.filePath(QStringLiteral("ser2net.pid"))});
    return waitUntilServing();
}

bool Ser2net::waitUntilServing() {
    // Read off the kernel's table of listening sockets, not by connecting: a client, even one
    // that leaves at once, has the server open the device, and the next client for a moment
    // meets "Port's device already in use".
    const auto allListening = [&] {
        QFile table(QStringLiteral("/proc/net/tcp"));
        if (!table.open(QIODevice::ReadOnly)) return false;
        const QByteArray text = table.readAll();
        for (int i = 0; i < Accepters; ++i) {
            if (!serves(Accepter(i))) continue;
            // "  N: 0100007F:PORT 00000000:0000 0A ...": 127.0.0.1, this port, LISTEN.
            const QByteArray local =
                QByteArrayLiteral("0100007F:") +
                QByteArray::number(ports_[i], 16).toUpper().rightJustified(4, '0');
            if (!text.contains(local + QByteArrayLiteral(" 00000000:0000 0A"))) return false;
        }
        return true;
    };
    // The wait also ends if ser2net exits; then listening stays false and the collected output
    // becomes error_.
    bool listening = false;
    const bool ok = testsupport::waitUntil(
        [&] {
            if (process_.state() == QProcess::NotRunning) return true;
            listening = allListening();
            return listening;
        },
        testsupport::scaledMs(5000), 20);
    if (!ok || !listening) error_ = QString::fromLocal8Bit(output_);
    return ok && listening;
}

bool Ser2net::stop() {
    if (process_.state() == QProcess::NotRunning) return true;
    ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
    const auto ended = [&] { return process_.state() == QProcess::NotRunning; };
    if (testsupport::waitUntil(ended, testsupport::scaledMs(5000))) return true;
    process_.kill();
    return testsupport::waitUntil(ended, testsupport::scaledMs(5000));
}

// The TLS accepters are served only when the server certificate file exists, so a server without
// certificates still offers the plain ones.
bool Ser2net::serves(Accepter a) const {
    return (a != Accepter::RawTls && a != Accepter::Rfc2217Tls) || QFile::exists(serverCertFile());
}

QString Ser2net::address(Accepter a) const {
    static const char* schemes[] = {"tcp", "rfc2217", "tcp+tls", "rfc2217+tls", "rfc2217"};
    QString s =
        QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(schemes[int(a)])).arg(ports_[int(a)]);
    // TLS addresses carry ?ca= pointing at the CA that signed the server certificate, which the
    // client needs to verify it.
    if (a == Accepter::RawTls || a == Accepter::Rfc2217Tls) s += QStringLiteral("?ca=") + caFile();
    return s;
}

}  // namespace simtest
