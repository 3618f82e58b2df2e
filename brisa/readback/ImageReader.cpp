/*
 * Reads the image as a chain of requests. start clears the image and the pending identity, begins
 * a ReadBack exchange and asks for block 0 or FirstImageBlock. Each awaited reply in blockRead
 * asks for the next block, and the last one stores the identity and ends the exchange before
 * imageRead is emitted. If the exchange stops while a reading is open, failed is emitted instead.
 */
#include "ImageReader.h"

#include <algorithm>

namespace brisa::readback {

ImageReader::ImageReader(exchange::NodeRequests& requests, exchange::Exchange& exchange,
                         form::MousePointer& pointer, bool identifies, QObject* parent)
    : QObject(parent),
      requests_(requests),
      exchange_(exchange),
      pointer_(pointer),
      identifies_(identifies) {
    connect(&exchange, &exchange::Exchange::runningChanged, this, &ImageReader::exchangeRunning);
}

bool ImageReader::start() {
    if (exchange_.running()) return false;
    image_.fill(0);
    readingIdentity_.reset();
    next_ = identifies_ ? 0 : FirstImageBlock;
    reading_ = true;
    exchange_.begin(exchange::Exchange::Kind::ReadBack);
    pointer_.setBusy(true);
    // The node gets the same time as for every other request, whatever the last run left.
    requests_.armWatchdog();
    requests_.read(next_);
    return true;
}

void ImageReader::blockRead(int block, const compiler::NodeData& data) {
    // Replies that are not the awaited block, or that arrive while another kind of exchange runs,
    // are ignored.
    if (!reading_ || block != next_ || exchange_.kind() != exchange::Exchange::Kind::ReadBack)
        return;
    if (block == 0) {
        const compiler::NodeInfo0 info = compiler::decodeNodeBlock0(data, {});
        readingIdentity_ = NodeIdentity{info.modelCode, info.softwareVersion};
        requests_.read(next_ = FirstImageBlock);
        return;
    }
    // Each block fills 16 bytes at (block − FirstImageBlock) × 16, so the second image block
    // starts at byte 16.
    std::copy(data.begin(), data.end(), image_.begin() + (block - FirstImageBlock) * 16);
    emit blockStored(block);
    if (block < LastImageBlock) {
        requests_.read(++next_);
        return;
    }
    reading_ = false;
    // identity_ changes only after a whole reading.
    identity_ = readingIdentity_;
    exchange_.end();
    pointer_.setBusy(false);
    emit imageRead(image_);
}

void ImageReader::exchangeRunning(bool running) {
    if (running || !reading_) return;
    reading_ = false;
    emit failed();
}

}  // namespace brisa::readback
