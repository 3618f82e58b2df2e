#include "QtSerialPort.h"

#include <QPointer>

#include "Failure.h"
#include "LocalSerialPort.h"
#include "NetSerialPort.h"

namespace ztklink {

QtSerialPort::QtSerialPort(QObject* parent) : SerialPort(parent) {
    // A local line until an address says otherwise, so that a closed port answers as one.
    adopt(new LocalSerialPort(this));
}

QtSerialPort::~QtSerialPort() { release(); }

void QtSerialPort::adopt(SerialPort* line) {
    line_ = line;
    line_->setRecovery(recovery_);
    connect(line_, &SerialPort::onComm, this, [this, line] {
        const int code = line->commEvent();
        if (code == CommEvent::DeviceLost) lastError_ = line->lastError();
        raise(code);
    });
}

void QtSerialPort::release() {
    // This port may be destroyed, or choose again, from a handler of its own notification,
    // while the implementation (and QSerialPort inside it) is still raising it: it is closed
    // now and freed once that has returned.
    line_->disconnect(this);
    if (line_->portOpen()) (void)line_->setPortOpen(false);
    line_->setParent(nullptr);
    line_->deleteLater();
    line_ = nullptr;
}

template <typename T>
T* QtSerialPort::use() {
    if (auto* line = qobject_cast<T*>(line_)) return line;
    release();
    auto* line = new T(this);
    adopt(line);
    return line;
}

QString QtSerialPort::deviceShown() const { return shownDevice(device()); }

bool QtSerialPort::remote() const { return PortAddress::isAddress(device()); }

QString QtSerialPort::label() const {
    if (map_.namedByDevice(commPort_)) return device();
    return QStringLiteral("COM%1 (dispositivo %2)").arg(commPort_).arg(device());
}

void QtSerialPort::setRecovery(Recovery r) {
    recovery_ = r;
    line_->setRecovery(r);
}

std::optional<Error> QtSerialPort::lineNotReady() const { return line_->lineNotReady(); }

Result QtSerialPort::setCommPort(int n) {
    if (Result r = checkCommPort(n, portOpen()); !r) return r;
    commPort_ = n;
    return {};
}

Result QtSerialPort::setSettings(const QString& settings) {
    if (Result r = checkSettings(settings); !r) return r;
    settingsText_ = settings;
    return line_->portOpen() ? line_->setSettings(settings) : Result();
}

Result QtSerialPort::setDtrEnable(bool enable) {
    dtr_ = enable;
    return line_->portOpen() ? line_->setDtrEnable(enable) : Result();
}

Result QtSerialPort::setPortOpen(bool open) {
    if (open == portOpen()) return {};
    if (!open) return line_->setPortOpen(false);
    const QString dev = device();
    if (PortAddress::isAddress(dev)) {
        const auto parsed = PortAddress::parse(dev);
        if (const auto* why = std::get_if<QString>(&parsed)) {
            lastError_ = failure(Message::AddressInvalid, {QString::number(commPort_), *why});
            return lastError_;
        }
        NetSerialPort* net = use<NetSerialPort>();
        net->setAddress(std::get<PortAddress>(parsed));
        net->setNamedByDevice(map_.namedByDevice(commPort_));
    } else {
        use<LocalSerialPort>()->setDevice(dev, label(), map_.adapter(commPort_));
    }
    (void)line_->setCommPort(commPort_);
    (void)line_->setSettings(settingsText_);
    (void)line_->setDtrEnable(dtr_);
    const Result r = line_->setPortOpen(true);
    if (!r) lastError_ = r.error();
    return r;
}

bool QtSerialPort::raise(int code) {
    // A handler may destroy this port (by deleting the control that owns it).
    const QPointer<QtSerialPort> self(this);
    commEvent_ = code;
    emit onComm();
    if (!self) return false;
    commEvent_ = 0;
    return true;
}

}  // namespace ztklink
