#include "QtSerialPort.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

#include "DeviceAccess.h"
#include "Failure.h"
#include "NetSerialPort.h"
#include "SerialDevices.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <unistd.h>
#endif

#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace ztklink {

QString PortMap::device(int n) const {
    const auto it = entries_.constFind(n);
    if (it != entries_.constEnd() && !it->isEmpty()) return *it;
    return platformDefault(n);
}

QString PortMap::platformDefault(int n) {
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(n);
#else
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
#endif
}

QtSerialPort::QtSerialPort(QObject* parent) : SerialPort(parent), port_(new QSerialPort(this)) {
    connect(port_, &QSerialPort::readyRead, this, &QtSerialPort::onReadyRead);
    connect(port_, &QSerialPort::bytesWritten, this, &QtSerialPort::onBytesWritten);
    connect(port_, &QSerialPort::errorOccurred, this, &QtSerialPort::onErrorOccurred);
}

QtSerialPort::~QtSerialPort() {
    dropNet();
    // This port may be destroyed from a handler of its own notification, while QSerialPort is
    // still inside readyRead or bytesWritten: it is closed now and freed once that has returned.
    port_->disconnect(this);
    if (port_->isOpen()) port_->close();
    port_->setParent(nullptr);
    port_->deleteLater();
}

QString QtSerialPort::deviceShown() const { return shownDevice(device()); }

QString QtSerialPort::label() const {
    if (map_.namedByDevice(commPort_)) return device();
    return QStringLiteral("COM%1 (dispositivo %2)").arg(commPort_).arg(device());
}

bool QtSerialPort::remote() const { return PortAddress::isAddress(device()); }

void QtSerialPort::setRecovery(Recovery r) {
    recovery_ = r;
    if (net_) net_->setRecovery(r);
}

std::optional<Error> QtSerialPort::notReadyYet() const {
    if (!net_ || !net_->portOpen() || net_->ready()) return std::nullopt;
    return net_->notReadyYet();
}

void QtSerialPort::dropNet() {
    if (!net_) return;
    // Released later, as port_ is: this may run inside one of its notifications.
    net_->disconnect(this);
    if (net_->portOpen()) (void)net_->setPortOpen(false);
    net_->setParent(nullptr);
    net_->deleteLater();
    net_ = nullptr;
}

bool QtSerialPort::portOpen() const { return net_ ? net_->portOpen() : port_->isOpen(); }

Result QtSerialPort::setCommPort(int n) {
    if (n < 1) return failure(Message::PortNumber, {QString::number(n)});
    if (portOpen()) return failure(Message::PortAlreadyOpen);
    commPort_ = n;
    return {};
}

Result QtSerialPort::setSettings(const QString& settings) {
    if (!LineSettings::parse(settings))
        return failure(Message::SettingsInvalid, {settings});
    settingsText_ = settings;
    if (net_) return net_->portOpen() ? net_->setSettings(settings) : Result();
    if (port_->isOpen()) return applyLineSettings();
    return {};
}

// Gives QSerialPort the settings text. Called before open() as well, so that open() starts the
// line with them. A pseudo-terminal strips parity and has no modem lines: the parity
// refusal there is harmless and not reported.
Result QtSerialPort::applyLineSettings() {
    const auto s = *LineSettings::parse(settingsText_);
    bool ok = port_->setBaudRate(s.baud);
    ok = port_->setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits)) && ok;
    ok = port_->setStopBits(s.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) && ok;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    switch (s.parity) {
        case 'e': parity = QSerialPort::EvenParity; break;
        case 'o': parity = QSerialPort::OddParity; break;
        case 'm': parity = QSerialPort::MarkParity; break;
        case 's': parity = QSerialPort::SpaceParity; break;
        default: break;
    }
    port_->setParity(parity);  // refused on pseudo-terminals: harmless
    port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!ok && port_->isOpen())
        return failure(Message::SettingsRefused, {device(), settingsText_});
    return {};
}

Result QtSerialPort::setDtrEnable(bool enable) {
    dtr_ = enable;
    if (net_) return net_->portOpen() ? net_->setDtrEnable(enable) : Result();
    // A pseudo-terminal has no DTR line; that refusal is harmless.
    if (port_->isOpen()) port_->setDataTerminalReady(enable);
    return {};
}

Result QtSerialPort::setPortOpen(bool open) {
    if (open == portOpen()) return {};
    if (!open) {
        if (net_) return net_->setPortOpen(false);
        port_->close();
        return {};
    }
    const QString dev = device();
    if (PortAddress::isAddress(dev)) {
        const auto parsed = PortAddress::parse(dev);
        if (const auto* why = std::get_if<QString>(&parsed)) {
            lastError_ = failure(Message::AddressInvalid, {QString::number(commPort_), *why});
            return lastError_;
        }
        if (!net_) {
            net_ = new NetSerialPort(this);
            net_->setRecovery(recovery_);
            connect(net_, &SerialPort::onComm, this, [this] {
                const int code = net_->commEvent();
                if (code == CommEvent::DeviceLost) lastError_ = net_->lastError();
                raise(code);
            });
        }
        net_->setAddress(std::get<PortAddress>(parsed));
        net_->setNamedByDevice(map_.namedByDevice(commPort_));
        (void)net_->setCommPort(commPort_);
        (void)net_->setSettings(settingsText_);
        (void)net_->setDtrEnable(dtr_);
        const Result r = net_->setPortOpen(true);
        if (!r) lastError_ = r.error();
        return r;
    }
    dropNet();
    // A name that several adapters claim, or that leads to another adapter than the one
    // chosen for this port, would send the node's frames to the wrong node.
    if (const auto why = nameMismatch(dev, map_.adapter(commPort_))) {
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

Checked<int> QtSerialPort::inBufferCount() const {
    if (net_) return net_->inBufferCount();
    return port_->isOpen() ? static_cast<int>(port_->bytesAvailable()) : 0;
}

Result QtSerialPort::clearInBuffer() {
    if (net_) return net_->clearInBuffer();
    if (!port_->isOpen()) return failure(Message::PortNotOpen);
    port_->clear(QSerialPort::Input);
    return {};
}

Checked<int> QtSerialPort::outBufferCount() const {
    if (net_) return net_->outBufferCount();
    return port_->isOpen() ? static_cast<int>(port_->bytesToWrite()) : 0;
}

Result QtSerialPort::clearOutBuffer() {
    if (net_) return net_->clearOutBuffer();
    if (!port_->isOpen()) return failure(Message::PortNotOpen);
    port_->clear(QSerialPort::Output);
    return {};
}

QByteArray QtSerialPort::input() {
    if (net_) return net_->input();
    return port_->isOpen() ? port_->readAll() : QByteArray(); }

Result QtSerialPort::output(const QByteArray& bytes) {
    if (net_) return net_->output(bytes);
    if (!port_->isOpen()) return failure(Message::PortNotOpen);
    if (port_->write(bytes) != bytes.size())
        return failure(Message::WriteShort, {device()});
    // Hand the frame to the kernel now rather than on the next loop turn.
    port_->flush();
    return {};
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

void QtSerialPort::onReadyRead() {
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

void QtSerialPort::onBytesWritten() {
    if (port_->isOpen() && port_->bytesToWrite() == 0) raise(CommEvent::Send);
}

void QtSerialPort::onErrorOccurred(QSerialPort::SerialPortError error) {
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError &&
        error != QSerialPort::WriteError)
        return;
    if (!port_->isOpen()) return;
    // Qt keeps repeating these until the port is closed: close it once and report once.
    lastError_ = errorFor(error);
    port_->close();
    port_->clearError();
    // Queued to this port: dropped if the port is destroyed before it runs.
    QMetaObject::invokeMethod(this, [this] { raise(CommEvent::DeviceLost); },
                              Qt::QueuedConnection);
}

void QtSerialPort::askForLowLatency() {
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

bool QtSerialPort::readLineErrorCounters(int counters[4]) const {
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
Error QtSerialPort::deniedOrBusy(const QString& dev) const {
    const Error busy = failure(Message::DeviceBusy, {dev});
#ifdef Q_OS_UNIX
    const QString path = dev.startsWith(u'/') ? dev : QStringLiteral("/dev/") + dev;
    if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0 || errno != EACCES)
        return busy;
    const QString node = QFileInfo(path).canonicalFilePath();
    const auto stat = statDevice(path);
    if (!stat) return failure(Message::DeviceDenied, {dev});
    const AccessJudgement j = judgeAccess(node.isEmpty() ? path : node, *stat, currentOpener());
    return failure(Message::DeviceDeniedWhy, {dev, j.reason.left(1).toLower() + j.reason.mid(1), j.fix});
#else
    return busy;
#endif
}

Error QtSerialPort::adapterGone(const QString& dev) const {
    return failure(Message::AdapterGone,
                   {adapter_, dev,
                    recovery_ == Recovery::NextRequest
                        ? QStringLiteral("Vuelva a conectarlo: la próxima orden lo abre de nuevo.")
                        : QStringLiteral("Vuelva a conectarlo y repita la orden.")});
}

Error QtSerialPort::errorFor(QSerialPort::SerialPortError error) const {
    const QString dev = device();
    switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return failure(Message::DeviceMissing, {label()});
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
