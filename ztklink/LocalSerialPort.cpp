#include "LocalSerialPort.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

#include "DeviceAccess.h"
#include "Failure.h"
#include "SerialDevices.h"

#ifdef Q_OS_UNIX
#include <unistd.h>

#include <cerrno>
#endif

#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace ztklink {

LocalSerialPort::LocalSerialPort(QObject* parent)
    : SerialPort(parent), port_(new QSerialPort(this)) {
    connect(port_, &QSerialPort::readyRead, this, &LocalSerialPort::onReadyRead);
    connect(port_, &QSerialPort::bytesWritten, this, &LocalSerialPort::onBytesWritten);
    connect(port_, &QSerialPort::errorOccurred, this, &LocalSerialPort::onErrorOccurred);
}

LocalSerialPort::~LocalSerialPort() {
    // This port may be destroyed from a handler of its own notification, while QSerialPort is
    // still inside readyRead or bytesWritten: it is closed now and freed once that has returned.
    port_->disconnect(this);
    if (port_->isOpen()) port_->close();
    port_->setParent(nullptr);
    port_->deleteLater();
}

void LocalSerialPort::setDevice(const QString& device, const QString& label,
                                const QString& adapter) {
    device_ = device;
    label_ = label;
    chosenAdapter_ = adapter;
}

Result LocalSerialPort::setCommPort(int n) {
    if (Result r = checkCommPort(n, portOpen()); !r) return r;
    commPort_ = n;
    return {};
}

Result LocalSerialPort::setSettings(const QString& settings) {
    if (Result r = checkSettings(settings); !r) return r;
    settingsText_ = settings;
    if (port_->isOpen()) return applyLineSettings();
    return {};
}

// Gives QSerialPort the settings text. Called before open() as well, so that open() starts the
// line with them. A pseudo-terminal strips parity and has no modem lines: the parity
// refusal there is harmless and not reported.
Result LocalSerialPort::applyLineSettings() {
    const auto s = *LineSettings::parse(settingsText_);
    bool ok = port_->setBaudRate(s.baud);
    ok = port_->setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits)) && ok;
    ok = port_->setStopBits(s.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) && ok;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    switch (s.parity) {
        case 'e':
            parity = QSerialPort::EvenParity;
            break;
        case 'o':
            parity = QSerialPort::OddParity;
            break;
        case 'm':
            parity = QSerialPort::MarkParity;
            break;
        case 's':
            parity = QSerialPort::SpaceParity;
            break;
        default:
            break;
    }
    port_->setParity(parity);  // refused on pseudo-terminals: harmless
    port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!ok && port_->isOpen()) return failure(Message::SettingsRefused, {device(), settingsText_});
    return {};
}

Result LocalSerialPort::setDtrEnable(bool enable) {
    dtr_ = enable;
    // A pseudo-terminal has no DTR line; that refusal is harmless.
    if (port_->isOpen()) port_->setDataTerminalReady(enable);
    return {};
}

Result LocalSerialPort::setPortOpen(bool open) {
    if (open == portOpen()) return {};
    if (!open) {
        port_->close();
        return {};
    }
    const QString dev = device();
    // A name that several adapters claim, or that leads to another adapter than the one
    // chosen for this port, would send the node's frames to the wrong node.
    if (const auto why = nameMismatch(dev, chosenAdapter_)) {
        lastError_ = failure(Message::DeviceRefused, {why->left(1).toUpper() + why->mid(1)});
        return lastError_;
    }
    // Only a character device is a serial line: a file or a folder named by mistake is neither
    // opened nor written to.
    if (const NodeKind kind = nodeKind(dev.startsWith(u'/') ? dev : QStringLiteral("/dev/") + dev);
        kind != NodeKind::Device && kind != NodeKind::Missing) {
        const QString why = notADevice(dev, kind);
        lastError_ = failure(Message::DeviceRefused, {why.left(1).toUpper() + why.mid(1)});
        return lastError_;
    }
    port_->setPortName(dev);
    (void)applyLineSettings();  // refusals show up when open() applies them
    if (!port_->open(QIODevice::ReadWrite)) {
        lastError_ = errorFor(port_->error());
        port_->clearError();
        return lastError_;
    }
    port_->setDataTerminalReady(dtr_);
    askForLowLatency();
    // Read after asking for low latency, which lowers an FTDI adapter's timer on current kernels.
    const auto described = describeSerialDevice(device());
    adapterDelayMs_ = ztklink::adapterDelayMs(described);
    adapter_ = described && described->usb ? adapterName(*described) : QString();
    haveCounters_ = readLineErrorCounters(counters_);
    return {};
}

Checked<int> LocalSerialPort::inBufferCount() const {
    return port_->isOpen() ? static_cast<int>(port_->bytesAvailable()) : 0;
}

Result LocalSerialPort::clearInBuffer() {
    if (!port_->isOpen()) return failure(Message::PortNotOpen);
    port_->clear(QSerialPort::Input);
    return {};
}

Checked<int> LocalSerialPort::outBufferCount() const {
    return port_->isOpen() ? static_cast<int>(port_->bytesToWrite()) : 0;
}

Result LocalSerialPort::clearOutBuffer() {
    if (!port_->isOpen()) return failure(Message::PortNotOpen);
    port_->clear(QSerialPort::Output);
    return {};
}

QByteArray LocalSerialPort::input() { return port_->isOpen() ? port_->readAll() : QByteArray(); }

Result LocalSerialPort::output(const QByteArray& bytes) {
    if (!port_->isOpen()) return failure(Message::PortNotOpen);
    if (port_->write(bytes) != bytes.size()) return failure(Message::WriteShort, {device()});
    // Hand the frame to the kernel now rather than on the next loop turn.
    port_->flush();
    return {};
}

bool LocalSerialPort::raise(int code) {
    // A handler may destroy this port (by deleting the control that owns it).
    const QPointer<LocalSerialPort> self(this);
    commEvent_ = code;
    emit onComm();
    if (!self) return false;
    commEvent_ = 0;
    return true;
}

void LocalSerialPort::onReadyRead() {
    // Qt reports no parity or framing errors: the kernel's line-error counters tell.
    int now[4];
    if (haveCounters_ && readLineErrorCounters(now)) {
        static constexpr int codes[4] = {CommEvent::Frame, CommEvent::Overrun, CommEvent::RxParity,
                                         CommEvent::RxOver};
        for (int i = 0; i < 4; ++i) {
            if (now[i] > counters_[i]) {
                counters_[i] = now[i];
                if (!raise(codes[i])) return;
            }
        }
    }
    if (port_->isOpen() && port_->bytesAvailable() > 0) raise(CommEvent::Receive);
}

void LocalSerialPort::onBytesWritten() {
    if (port_->isOpen() && port_->bytesToWrite() == 0) raise(CommEvent::Send);
}

void LocalSerialPort::onErrorOccurred(QSerialPort::SerialPortError error) {
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError &&
        error != QSerialPort::WriteError)
        return;
    if (!port_->isOpen()) return;
    // Qt keeps repeating these until the port is closed: close it once and report once.
    lastError_ = errorFor(error);
    port_->close();
    port_->clearError();
    // Queued to this port: dropped if the port is destroyed before it runs.
    QMetaObject::invokeMethod(
        this, [this] { raise(CommEvent::DeviceLost); }, Qt::QueuedConnection);
}

void LocalSerialPort::askForLowLatency() {
#ifdef Q_OS_LINUX
    // USB adapters otherwise hold received bytes up to 16 ms before passing them on.
    serial_struct ss{};
    const int fd = static_cast<int>(port_->handle());
    if (::ioctl(fd, TIOCGSERIAL, &ss) == 0 && !(ss.flags & ASYNC_LOW_LATENCY)) {
        ss.flags |= ASYNC_LOW_LATENCY;
        ::ioctl(fd, TIOCSSERIAL, &ss);  // some drivers refuse: the port is used as it is
    }
#endif
}

bool LocalSerialPort::readLineErrorCounters(int counters[4]) const {
#ifdef Q_OS_LINUX
    serial_icounter_struct ic{};
    if (::ioctl(static_cast<int>(port_->handle()), TIOCGICOUNT, &ic) != 0) return false;
    counters[0] = ic.frame;
    counters[1] = ic.overrun;
    counters[2] = ic.parity;
    counters[3] = ic.buf_overrun;
    return true;
#else
    Q_UNUSED(counters);
    return false;
#endif
}

// Qt reports the same error for a device the user may not open and for one that another
// program holds (its lock file, or the kernel's "busy"); the device's access rights tell.
Error LocalSerialPort::deniedOrBusy(const QString& dev) const {
    const Error busy = failure(Message::DeviceBusy, {dev});
#ifdef Q_OS_UNIX
    const QString path = dev.startsWith(u'/') ? dev : QStringLiteral("/dev/") + dev;
    if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0 || errno != EACCES)
        return busy;
    const QString node = QFileInfo(path).canonicalFilePath();
    const auto stat = statDevice(path);
    if (!stat) return failure(Message::DeviceDenied, {dev});
    const AccessJudgement j = judgeAccess(node.isEmpty() ? path : node, *stat, currentOpener());
    return failure(Message::DeviceDeniedWhy,
                   {dev, j.reason.left(1).toLower() + j.reason.mid(1), j.fix});
#else
    return busy;
#endif
}

Error LocalSerialPort::adapterGone(const QString& dev) const {
    return failure(Message::AdapterGone,
                   {adapter_, dev,
                    recovery_ == Recovery::NextRequest
                        ? QStringLiteral("Vuelva a conectarlo: la próxima orden lo abre de nuevo.")
                        : QStringLiteral("Vuelva a conectarlo y repita la orden.")});
}

Error LocalSerialPort::errorFor(QSerialPort::SerialPortError error) const {
    const QString dev = device();
    switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return failure(Message::DeviceMissing, {label_});
        case QSerialPort::PermissionError:
            return deniedOrBusy(dev);
        case QSerialPort::OpenError:
            return failure(Message::DeviceOpen, {dev});
        case QSerialPort::UnsupportedOperationError:
            return failure(Message::SettingsRefused, {dev, settingsText_});
        case QSerialPort::ResourceError:
            if (!adapter_.isEmpty()) return adapterGone(dev);
            return failure(Message::DeviceGone, {dev});
        case QSerialPort::ReadError:
            // A USB adapter's line fails to read when the adapter is pulled out.
            if (!adapter_.isEmpty()) return adapterGone(dev);
            return failure(Message::ReadFailed, {dev});
        case QSerialPort::WriteError:
            return failure(Message::WriteFailed, {dev});
        default:
            return failure(Message::DeviceUnknownError, {dev});
    }
}

}  // namespace ztklink
