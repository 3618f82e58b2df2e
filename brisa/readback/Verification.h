#pragma once

#include <QList>
#include <QObject>

#include "Exchange.h"
#include "ImageReader.h"
#include "ImageVerification.h"
#include "NodeRequests.h"
#include "Programming.h"
#include "form/MainForm.h"

namespace brisa::readback {

// "Verificar": after a programming run, reads the node's memory image back and compares it
// with the image of the configuration as the window held it when the run started, and with
// the blocks that run sent: a node that holds what was sent but not what was meant is not
// verified. Offered for every node type (each one's memory can be read: blocks 100 to 115);
// what programming sends elsewhere (an Ethernet node's e-mail data) is named as not compared.
// Once the window no longer holds what was programmed (node type, version, blocks, any field
// of the image), the offer and its last result are withdrawn: they would speak of another
// configuration.
class Verification : public QObject {
    Q_OBJECT
  public:
    Verification(form::MainForm& form, exchange::Programming& programming,
                 exchange::NodeRequests& requests, exchange::Exchange& exchange,
                 QObject* parent = nullptr);

    // Reads the image back; the result goes to lbProgramado. Does nothing without a completed
    // run, for a node type without read-back, or while an exchange runs.
    void cmdVerificar_Click();
    // Whether the node type now chosen can be read back: any, once one is chosen.
    bool available() const;
    // What the last comparison could not compare, one line each (notComparedBlocks).
    QStringList notCompared() const;
    ImageReader& reader() { return reader_; }

  signals:
    // The image was read and compared: no differences means verified.
    void verified(const QList<brisa::readback::ByteDifference>& differences);
    // The reading broke off; the dispatch has shown why.
    void failed();

  private:
    void programmed();
    void compare(const NodeImage& image);
    // Withdraws the offer and its result when the window left what was programmed.
    void windowChanged();

    form::MainForm& form_;
    exchange::Programming& programming_;
    exchange::Exchange& exchange_;
    ImageReader reader_;
    QList<compiler::ImageBlock> sent_;
    QList<compiler::ImageBlock> intended_;
    QString result_;  // the last comparison's text, while it is shown
    bool verifying_ = false;
};

}  // namespace brisa::readback
