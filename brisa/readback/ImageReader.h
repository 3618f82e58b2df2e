#pragma once

#include <QObject>
#include <QString>
#include <optional>

#include "Exchange.h"
#include "NodeImage.h"
#include "NodeRequests.h"
#include "compiler/NodeInfo.h"
#include "form/Controls.h"

namespace brisa::readback {

// What a node says it is in its information block 0: its model code and software version.
struct NodeIdentity {
    int modelCode = 0;
    QString softwareVersion;  // "1.15"
    bool operator==(const NodeIdentity&) const = default;
};

// Reads the node's memory image: blocks 100 to 115, one request per reply; with `identifies`,
// node block 0 first, so that the image comes with the node type and software version of the
// node that holds it. The image is handed on only when every block came; a chain that breaks
// off hands nothing on, so a half image never replaces a whole one.
class ImageReader : public QObject {
    Q_OBJECT
  public:
    ImageReader(exchange::NodeRequests& requests, exchange::Exchange& exchange,
                form::MousePointer& pointer, bool identifies = false, QObject* parent = nullptr);
    // The node that answered the last whole reading (with `identifies`).
    const std::optional<NodeIdentity>& identity() const { return identity_; }

    // Busy pointer, then block 100. False (nothing sent) while another exchange runs.
    bool start();
    bool reading() const { return reading_; }
    // The block the reading asks for now (or asked for when it broke off).
    int waitingFor() const { return next_; }
    // A reply to one of the reads (the dispatch has checked that it answers the last request):
    // node block 0 or an image block.
    void blockRead(int block, const compiler::NodeData& data);

  signals:
    void blockStored(int block);
    void imageRead(const brisa::readback::NodeImage& image);
    // The exchange ended before block 115 came; the dispatch has shown why.
    void failed();

  private:
    void exchangeRunning(bool running);

    exchange::NodeRequests& requests_;
    exchange::Exchange& exchange_;
    form::MousePointer& pointer_;
    NodeImage image_{};
    bool identifies_;
    std::optional<NodeIdentity> readingIdentity_;
    std::optional<NodeIdentity> identity_;
    bool reading_ = false;
    int next_ = FirstImageBlock;
};

}  // namespace brisa::readback
