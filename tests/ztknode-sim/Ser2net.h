#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace simtest {

// Debian's ser2net serving one device on 127.0.0.1, with a configuration of the test's own:
// raw TCP, telnet with RFC 2217, and both again inside TLS, each on a free port, and RFC 2217
// once more where a new client drops the one connected ("kickolduser"). The destructor stops
// the process by its id.
class Ser2net {
  public:
    enum class Accepter { Raw, Rfc2217, RawTls, Rfc2217Tls, Rfc2217Kick };
    static constexpr int Accepters = 5;

    Ser2net();
    ~Ser2net();
    Ser2net(const Ser2net&) = delete;
    Ser2net& operator=(const Ser2net&) = delete;

    // A CA, a server certificate for 127.0.0.1 signed by it, and a second CA that signed
    // nothing here; made with the openssl command. False (with the reason in error()) when
    // openssl failed.
    bool makeCertificates();
    QString caFile() const { return dir_.filePath(QStringLiteral("ca.pem")); }
    QString otherCaFile() const { return dir_.filePath(QStringLiteral("other-ca.pem")); }
    QString serverCertFile() const { return dir_.filePath(QStringLiteral("server.pem")); }

    // Serves `device` (the line set to `line`, ser2net's "9600n81" form), on free ports, and
    // waits until every port accepts connections.
    bool start(const QString& device, const QString& line = QStringLiteral("9600n81"));
    // Starts again on the same ports (after stop()).
    bool restart();
    bool stop();
    bool running() const { return process_.state() != QProcess::NotRunning; }

    quint16 port(Accepter a) const { return ports_[int(a)]; }
    // "rfc2217://127.0.0.1:PORT", with ?ca= for the TLS forms.
    QString address(Accepter a) const;
    QString error() const { return error_; }

  private:
    bool runOpenssl(const QStringList& args);
    bool waitUntilServing();

    QTemporaryDir dir_;
    QProcess process_;
    QByteArray output_;
    // The accepters this configuration has: the TLS ones only with certificates.
    bool serves(Accepter a) const;

    quint16 ports_[Accepters] = {};
    QString device_;
    QString line_;
    QString error_;
};

}  // namespace simtest
