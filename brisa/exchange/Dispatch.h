#pragma once

#include <QObject>
#include <QString>

#include "Exchange.h"
#include "Inspection.h"
#include "NodeQuery.h"
#include "NodeRequests.h"
#include "Programming.h"
#include "Session.h"
#include "compiler/NodeInfo.h"
#include "form/MainForm.h"

namespace brisa::exchange {

// The main window's handlers of the link control's events. While an exchange runs, a reply
// must name the command and block just sent; it then goes to the handler of the node's
// hardware version. The link control matches replies (CommZTK90::setMatchReplies, which the
// core turns on): a reply left over from an earlier request or run is dropped there, shown in
// the frame monitor as such, and the request goes on waiting for its own reply. Should another
// reply still come here (the control stops its watchdog on every reply it raises), it ends the
// exchange as a link failure rather than leave it waiting for ever; replies that come while
// nothing runs are ignored. The watchdog ends a running exchange; the other failures only put
// their texts on the window, and a valid reply may still come.
//
// While an exchange runs, every failure puts into the status line the block just sent and what
// went wrong with it ("Error BL 007: el nodo no respondió"). The watchdog that follows a
// failure already shown for the same request (a partial reply, a bad checksum, a lost device)
// keeps that text: it says more than the silence that ends the exchange. A port that cannot be
// opened for a request fails before any frame went out: the status line names the device
// ("No se puede abrir /dev/ttyUSB7: no existe"), not a block.
//
// Each exchange starts with a clean status line; one that ends well says so last
// (reportSuccess), counting the failures it recovered from.
class Dispatch : public QObject {
    Q_OBJECT
  public:
    // The parts of the window that take the replies of their exchanges.
    struct Steps {
        Programming& programming;
        NodeQuery& query;
        Inspection& inspection;
    };
    Dispatch(form::MainForm& form, Session& session, NodeRequests& requests, Steps steps,
             Exchange& exchange, QObject* parent = nullptr);

    void RespuestaPLC(quint8 id, quint8 block, quint8 command);
    void ErrorComm(qint32 number, const QString& text);
    void RespuestaPLCNoRecibida(quint8 id, quint8 block);
    void PerroGuardian();
    void NewByte(quint8 byte);

    // The reply handlers: RS-232/485 nodes and Ethernet nodes.
    void RtaHV1(quint8 command, quint8 block);
    void RtaHV3(quint8 command, quint8 block);

    // The last word of an exchange that ended well: `text` in the status line, with how many
    // failures the exchange got over on the way.
    void reportSuccess(const QString& text);

    // What the failure in the status line is, for a caller that words its own advice: none
    // when the status line shows no failure of the link, or no longer the one shown here.
    ztklink::FailureKind shownFailure() const;

  signals:
    // A link failure was shown: the text the window put up ("Error", "Error BL 7", or the
    // status line for an error the driver reported). Several may come for one request; the
    // exchange ends with the watchdog or an unexpected reply.
    void failed(const QString& text);
    // The node query's second block was shown.
    void queryCompleted();
    // A read-back block (node block 0, or 100 to 115) came, answering the read just sent.
    void readBackReply(int block, const brisa::compiler::NodeData& data);

  private:
    void handleReply(quint8 command, quint8 block);
    void readStep(int block);
    void unexpectedReply(quint8 command, quint8 block);
    // Puts "Error BL nnn: `what`" for the block just sent into the status line.
    QString showBlockFailure(ztklink::FailureKind kind, const QString& what);
    // Puts a failure of `kind` into the status line.
    void showFailure(ztklink::FailureKind kind, const QString& text);
    // "No se puede abrir <device>: <why>" for a port the driver could not open.
    QString portFailure(qint32 number, const QString& text) const;
    void exchangeRunning(bool running);

    form::MainForm& form_;
    Session& session_;
    NodeRequests& requests_;
    Steps steps_;
    Exchange& exchange_;
    int failureShownFor_ = -1;  // the request (NodeRequests::requestCount) the status names
    int failuresInExchange_ = 0;
    ztklink::FailureKind shownKind_ = ztklink::FailureKind::None;
    QString shownText_;  // the status line as the failure of shownKind_ left it
};

}  // namespace brisa::exchange
