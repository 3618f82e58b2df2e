#pragma once

#include <QObject>
#include <memory>

#include "NodeRequests.h"
#include "Timer.h"
#include "form/MainForm.h"

namespace brisa::exchange {

// Inspection on the PC side: with "Activar modo inspección" the link control hands over every
// byte it receives. An inspected node asks for one block at a time: it puts the block's number
// on the line, one byte alone, with silence around it (its exchange with the PLC). So a byte is
// taken as a block only when it comes alone; a run of bytes back to back (the reply of a node
// in normal mode to the read that switching on sends, noise) is no request and is not listed.
// The list keeps the blocks in ascending order, once each, until "Borrar".
//
// A capture (from switching on to switching off) that took no block says so in the status
// line: "el nodo no parece estar en modo inspección" when only other bytes came, and that
// nothing came when the line stayed silent.
class Inspection : public QObject {
    Q_OBJECT
  public:
    Inspection(form::MainForm& form, NodeRequests& requests, ztklink::TimerFactory& timers,
               QObject* parent = nullptr);

    // Sniffer mode follows the box; switching it on also asks for node block 0.
    void chkInspec_Click();
    void cmdBorrarInspec_Click();
    // A byte from the line while capturing: part of the run of bytes being received.
    void received(quint8 byte);
    // One block the node asked for: listed as "000" text at its place, unless it is there
    // already.
    void capture(quint8 block);

    // What the last capture saw, once it is switched off.
    struct Seen {
        int blocks = 0;      // bytes taken as blocks (repeats counted)
        int otherBytes = 0;  // bytes in runs that are no inspected node's requests
    };
    Seen lastCapture() const { return seen_; }
    // Why the last capture gives no program (no block came), in Spanish; empty when it took
    // blocks.
    QString noCaptureText() const;

    // Silence after a byte that ends its run, at the line's speed: two characters' time, the
    // adapter's own delay and a margin for the host's scheduling. An inspected node's requests
    // are much further apart (each one waits for an exchange with the PLC).
    static int quietMs(int baud, int adapterDelayMs);

  private:
    // The run of bytes that has just ended: a block when it is one byte.
    void runEnded();

    form::MainForm& form_;
    NodeRequests& requests_;
    std::unique_ptr<ztklink::Timer> quiet_;
    QByteArray run_;
    bool capturing_ = false;
    Seen seen_;
};

}  // namespace brisa::exchange
