#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "NetSerialPort.h"
#include "PortDiagnosis.h"

namespace brisa::diagnosis {

// The checks of a port behind a serial device server, in the order a connection gets through
// them: the address is one, the server's name resolves, the server answers, TLS verifies, the
// RFC 2217 line settings are accepted. The network is asked and its answers awaited as events;
// nothing is sent on the line. A stage that could not be reached is not reported.
class RemoteDiagnosis : public QObject {
    Q_OBJECT
  public:
    explicit RemoteDiagnosis(QObject* parent = nullptr);
    ~RemoteDiagnosis() override;

    // `settings`: "baud,parity,data,stop", what the link would ask the server for. A port
    // that this program's link holds (`heldHere`) is not connected to again: that says so.
    void start(const QString& address, const QString& settings, bool heldHere = false);
    bool running() const { return running_; }

  signals:
    void finished(const QList<brisa::diagnosis::Finding>& findings);

  private:
    void resolved(bool found);
    void connectionEnded(bool ready);
    void finish();
    void finishLater();  // once this call has returned, unless a new run began

    ztklink::PortAddress target_;  // the address once it parsed
    QString settings_;
    QList<Finding> findings_;
    QPointer<ztklink::NetSerialPort> port_;
    int lookupId_ = -1;
    int generation_ = 0;
    bool running_ = false;
};

// Runs the checks that fit the target: those of this machine for a local device, before this
// returns; the remote ones over the network for a server's address, later from the event loop
// (never if `context` is destroyed first). `done` is called once.
void diagnoseAny(const Target& target, const SystemView& system, const QString& settings,
                 QObject* context, std::function<void(const QList<Finding>&)> done);

}  // namespace brisa::diagnosis
