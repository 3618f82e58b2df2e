/*
 * Implements the ZTK90 link driver control: the link settings live in a LinkState shared with the
 * other controls on the same thread, while the watchdog settings and reply matching belong to each
 * control. A request writes id, command and block byte into the shared transmit buffer and seals
 * it. It then opens the port if needed, throws away stale input, writes the frame and arms the
 * watchdog. From there the ReceiveEngine reports outcomes through this class's private Events
 * overrides, each of which becomes a Qt signal. Because any signal handler may start another
 * request or destroy the control, request() holds the busy flag and checks a QPointer, and the
 * alive_ token lets callbacks notice destruction.
 */
#include "CommZTK90.h"

#include <QDir>
#include <QMetaMethod>
#include <QPointer>
#include <utility>

#include "QtSerialPort.h"

namespace ztklink {
namespace {

// Version() pads these as 1.00.000: minor to two digits, revision to three.
constexpr int VersionMajor = 1;
constexpr int VersionMinor = 0;
constexpr int VersionRevision = 0;

// An index or value that does not fit, without a message of the driver's own.
const Error kOverflow = failure(Message::Overflow);

bool fits16(int v) { return v >= -32768 && v <= 32767; }

// Property store values as the control takes them; nullopt when they cannot be converted.
std::optional<int> toInt(const QVariant& v, bool sixteenBit) {
    // Converts through a 64-bit value so that out-of-range text is caught. In 16-bit mode the
    // round-trip test rejects values that truncate into range: 4294967301 becomes 5 as an int,
    // fits16(5) holds, but 4294967301 != 5, so the result is nullopt.
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok) return std::nullopt;
    if (sixteenBit ? !fits16(static_cast<int>(n)) || n != static_cast<int>(n)
                   : n < INT32_MIN || n > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(n);
}

std::optional<bool> toBool(const QVariant& v) {
    // Accepts a real bool, "true"/"false" in any case with surrounding blanks, or integer text
    // where any non-zero value is true: "2" gives true and "yes" gives nullopt.
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    const QString text = v.toString().trimmed();
    if (text.compare(u"true", Qt::CaseInsensitive) == 0) return true;
    if (text.compare(u"false", Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n != 0;
}

}  // namespace

QtTimerFactory& realTimers() {
    static QtTimerFactory factory;  // stateless: one serves every control
    return factory;
}

CommZTK90::CommZTK90(QObject* parent)
    : CommZTK90(std::make_unique<QtSerialPort>(), realTimers(), parent) {}

CommZTK90::CommZTK90(std::unique_ptr<SerialPort> port, TimerFactory& timers, QObject* parent)
    : QObject(parent), link_(LinkState::forThisThread()), port_(std::move(port)) {
    // The unique_ptr is the port's only owner; a Qt parent left on the port would delete it a
    // second time.
    port_->setParent(nullptr);
    gap_ = timers.createTimer();
    watchdog_ = timers.createTimer();
    // The Events base is private, so only the class itself can hand the engine this view of the
    // control.
    ReceiveEngine::Events& events = *this;
    engine_ = std::make_unique<ReceiveEngine>(*port_, *link_, *gap_, *watchdog_, events);
    // Port and timer signals go straight to the engine; because the control is the context object,
    // the connections end when it is destroyed.
    connect(port_.get(), &SerialPort::onComm, this, [this] { engine_->onComm(); });
    connect(gap_.get(), &Timer::timeout, this, [this] { engine_->onGapExpired(); });
    connect(watchdog_.get(), &Timer::timeout, this, [this] { engine_->onWatchdogExpired(); });
}

CommZTK90::~CommZTK90() {
    // Expiring alive_ first makes every weak pointer from lifetime() report that the control is
    // gone before the port is closed.
    alive_.reset();
    if (port_->portOpen()) (void)port_->setPortOpen(false);
}

QtSerialPort* CommZTK90::qtPort() const { return qobject_cast<QtSerialPort*>(port_.get()); }

// ---------------------------------------------------------------- settings

QString CommZTK90::settingsText() const {
    // For example, 4800 with port model A gives "4800,e,8,2"; model B, or any other value, gives
    // "4800,n,8,1".
    return QString::number(link_->baudios) +
           (link_->puertoPLC == A ? QStringLiteral(",e,8,2") : QStringLiteral(",n,8,1"));
}

// Because of fits16, the usable ceiling is 32767: 38400 is refused with BaudRange even though it
// is below 115200.
Result CommZTK90::setBaudios(int baudR) {
    // 32767 is the largest rate a 16-bit setting holds.
    if (baudR < 110 || baudR > 115200 || !fits16(baudR))
        return failure(Message::BaudRange, {QString::number(baudR)});
    const qint16 previous = link_->baudios;
    link_->baudios = static_cast<qint16>(baudR);
    Result r;
    // A default Result counts as success, so a closed port goes straight to the settings step. An
    // open port is closed here and stays closed until a request reopens it.
    if (port_->portOpen()) r = port_->setPortOpen(false);
    if (r) r = port_->setSettings(settingsText());
    if (r) r = port_->setDtrEnable(false);
    // If any port step fails, the previous rate is restored and no propertyChanged is raised.
    if (!r) {
        link_->baudios = previous;
        return r;
    }
    emit propertyChanged(QStringLiteral("Baudios"));
    return {};
}

void CommZTK90::setPuertoPLC(qint32 pplc) {
    link_->puertoPLC = pplc;
    if (pplc != A && pplc != B) return;  // kept; any non-zero value frames as ",n,8,1"
    // Only A and B reach this point. The port is closed and reopened around the new framing, and
    // the port's results are ignored.
    const bool wasOpen = port_->portOpen();
    if (wasOpen) (void)port_->setPortOpen(false);
    (void)port_->setSettings(settingsText());
    if (wasOpen) (void)port_->setPortOpen(true);
    emit propertyChanged(QStringLiteral("PuertoPLC"));
}

Result CommZTK90::setCOMM(int puertoSerie) {
    // Only ports 1 to 8 are accepted; the port is reopened only if it was open, and setCommPort's
    // result is ignored.
    if (puertoSerie < 1 || puertoSerie > 8) return failure(Message::CommRange);
    link_->comm = static_cast<qint16>(puertoSerie);
    const bool wasOpen = port_->portOpen();
    if (wasOpen) (void)port_->setPortOpen(false);
    (void)port_->setCommPort(puertoSerie);
    if (wasOpen) (void)port_->setPortOpen(true);
    emit propertyChanged(QStringLiteral("COMM"));
    return {};
}

Result CommZTK90::setId(int idPlc) {
    // No propertyChanged is emitted here, unlike the other setters.
    if (idPlc < 1 || idPlc > 255) return failure(Message::DatoRange);
    link_->id = static_cast<qint16>(idPlc);
    return {};
}

void CommZTK90::setModoSniffer(bool activado) {
    link_->modoSniffer = activado;
    emit propertyChanged(QStringLiteral("ModoSniffer"));
}

void CommZTK90::setMatchReplies(bool on) {
    matchReplies_ = on;
    // Clears any echo the current request is waiting for, so the next valid reply answers it.
    if (!on) engine_->expectEcho(std::nullopt);
}

void CommZTK90::AppPath(const QString& ruta) {
    // The platform separator is added once: "/opt/app" becomes "/opt/app/", and "/opt/app/" is
    // kept as it is.
    link_->appPath = ruta.endsWith(QDir::separator()) ? ruta : ruta + QDir::separator();
}

Result CommZTK90::setWatchDogTime(int milisegundos) {
    // Negative times pass this check; only values outside the 16-bit range are refused.
    if (!fits16(milisegundos)) return kOverflow;
    watchDogTime_ = milisegundos;
    emit propertyChanged(QStringLiteral("WatchDogTime"));
    return {};
}

void CommZTK90::setWatchDogAuto(bool automatico) {
    watchDogAuto_ = automatico;
    emit propertyChanged(QStringLiteral("WatchDogAuto"));
}

void CommZTK90::readProperties(const PropertyStore& store) {
    // Each key on its own: one that cannot be converted leaves its setting as it was.
    auto value = [&](const char* key, QVariant fallback) {
        // A missing key takes the fallback; ID's fallback is text, which toInt converts like any
        // stored value.
        return store.read(QLatin1String(key)).value_or(fallback);
    };
    // Only the link state changes; the port takes the new rate or framing the next time its
    // settings are applied, such as when a request opens a closed port.
    if (auto v = toInt(value("Baudios", 4800), true)) link_->baudios = static_cast<qint16>(*v);
    if (auto v = toInt(value("PuertoPLC", 0), false)) link_->puertoPLC = *v;
    if (auto v = toInt(value("COMM", 1), true)) link_->comm = static_cast<qint16>(*v);
    if (auto v = toInt(value("ID", QStringLiteral("1")), true)) link_->id = static_cast<qint16>(*v);
    if (auto v = toInt(value("WatchDogTime", 1000), true)) watchDogTime_ = *v;
    if (auto v = toBool(value("WatchDogAuto", false))) watchDogAuto_ = *v;
    if (auto v = toBool(value("ModoSniffer", false))) link_->modoSniffer = *v;
}

void CommZTK90::writeProperties(PropertyStore& store) const {
    // Each value is written with the same default readProperties falls back to, except the last
    // three, which pass an empty QVariant.
    store.write(QStringLiteral("Baudios"), QVariant::fromValue<qint16>(link_->baudios),
                QVariant::fromValue<qint16>(4800));
    store.write(QStringLiteral("PuertoPLC"), QVariant::fromValue<qint32>(link_->puertoPLC),
                QVariant::fromValue<qint32>(0));
    store.write(QStringLiteral("COMM"), QVariant::fromValue<qint16>(link_->comm),
                QVariant::fromValue<qint16>(1));
    store.write(QStringLiteral("ID"), QVariant::fromValue<qint16>(link_->id),
                QVariant::fromValue<qint16>(1));
    store.write(QStringLiteral("WatchDogTime"),
                QVariant::fromValue<qint16>(static_cast<qint16>(watchDogTime_)), QVariant());
    store.write(QStringLiteral("WatchDogAuto"), watchDogAuto_, QVariant());
    store.write(QStringLiteral("ModoSniffer"), link_->modoSniffer, QVariant());
}

// ---------------------------------------------------------------- data areas

Checked<int> CommZTK90::Dato(int index) const {
    // An index outside 0–15 gives kOverflow here, while setDato reports the same index as
    // IndexRange.
    if (index < 0 || index > 15) return kOverflow;
    return link_->rx[frame::DataOffset + index];
}

Result CommZTK90::setDato(int index, int value) {
    if (index < 0 || index > 15) return failure(Message::IndexRange);
    if (value < 0 || value > 255) return kOverflow;
    link_->tx[frame::DataOffset + index] = static_cast<quint8>(value);
    return {};
}

Checked<int> CommZTK90::Word(int index) const {
    // Stops at 14 because a word spans index and index+1. It is little-endian and signed: bytes
    // 0x34, 0x12 read as 4660, and 0xFF, 0xFF read as -1.
    if (index < 0 || index > 14) return kOverflow;
    const auto& rx = link_->rx;
    return static_cast<int>(static_cast<qint16>(rx[frame::DataOffset + index] |
                                                (rx[frame::DataOffset + index + 1] << 8)));
}

Result CommZTK90::setWord(int index, int entero) {
    if (index < 0 || index > 14) return failure(Message::IndexRange);
    if (!fits16(entero)) return kOverflow;
    // -2 becomes 0xFFFE, stored as 0xFE then 0xFF. Adjacent indexes overlap, so setWord(1)
    // overwrites the high byte of word 0.
    const auto u = static_cast<quint16>(static_cast<qint16>(entero));
    link_->tx[frame::DataOffset + index] = static_cast<quint8>(u & 0xFF);
    link_->tx[frame::DataOffset + index + 1] = static_cast<quint8>(u >> 8);
    return {};
}

// ---------------------------------------------------------------- requests

bool CommZTK90::RecibirPLC(quint8 id, int bloque) { return request(Kind::Read, id, bloque); }
bool CommZTK90::EnviarPLC(quint8 id, int bloque) { return request(Kind::Write, id, bloque); }
bool CommZTK90::LecturaAnalogica(quint8 id) { return request(Kind::AnalogRead, id, 0); }
bool CommZTK90::EcrituraAnalogica(quint8 id) { return request(Kind::AnalogWrite, id, 0); }
bool CommZTK90::PorComando(quint8 id, quint8 cmd, quint8 bloque) {
    return request(Kind::Raw, id, bloque, cmd);
}

int CommZTK90::watchdogMs() const {
    if (!watchDogAuto_) return watchDogTime_;
    // A USB adapter's buffering or a device server's round trip comes on top of the line.
    return autoWatchdogMs(port_->settings().section(u',', 0, 0).trimmed().toInt()) +
           port_->adapterDelayMs();
}

bool CommZTK90::request(Kind kind, quint8 id, int bloque, quint8 cmd) {
    const bool blockOp = kind == Kind::Read || kind == Kind::Write;

    // Argument checks never stop the request; the last failure is the one reported.
    std::optional<Error> failure;
    if (id == 0) failure = ztklink::failure(Message::IdRange);
    // Blocks 38–255 are flagged yet still sent; only numbers below 0 or above 511 stop the request
    // at the check below.
    if (blockOp && !((bloque >= 0 && bloque <= 37) || (bloque >= 256 && bloque <= 511)))
        failure = ztklink::failure(Message::BlockRange);

    // A read is also refused when the output queue cannot be counted or still holds bytes.
    if (link_->busy) return false;
    if (kind == Kind::Read) {
        const auto queued = port_->outBufferCount();
        if (!queued || queued.value() > 0) return false;
    }

    const auto link = link_;  // outlives this control if a handler destroys it
    const QPointer<CommZTK90> self(this);
    // Stays set through every signal emitted below, so a handler that calls a request operation
    // gets false.
    link->busy = true;

    // A block number with no block byte: say so and send nothing.
    if (blockOp && (bloque < 0 || bloque > 511)) {
        const Error e = ztklink::failure(Message::BlockRange);
        emit ErrorComm(e.number, e.description);
        link->busy = false;
        // True here means only that the driver was not busy, not that anything was sent.
        return true;
    }

    auto& tx = link->tx;
    // The frame starts with id, command and block byte; Raw truncates bloque to its low byte.
    tx[0] = id;
    switch (kind) {
        case Kind::Read:
        case Kind::Write: {
            const auto addr = frame::blockAddress(bloque, kind == Kind::Write);
            tx[1] = addr.command;
            tx[2] = addr.blockByte;
            break;
        }
        case Kind::Raw:
            tx[1] = cmd;
            tx[2] = static_cast<quint8>(bloque);
            break;
        case Kind::AnalogRead:
        case Kind::AnalogWrite:
            tx[1] =
                kind == Kind::AnalogRead ? frame::Command::AnalogRead : frame::Command::AnalogWrite;
            frame::shiftDownForAnalog(tx);  // rearranges the transmit data area for good
            break;
    }
    frame::seal(tx);

    if (!port_->portOpen()) {
        // All three steps run even after one fails, and each failure replaces the one before,
        // argument errors included.
        if (Result r = port_->setSettings(settingsText()); !r) failure = r.error();
        if (Result r = port_->setDtrEnable(false); !r) failure = r.error();
        if (Result r = port_->setPortOpen(true); !r) failure = r.error();
    }
    // Once reported, the error does not stop the request: if the control survives, the frame is
    // still written.
    if (failure) {
        emit ErrorComm(failure->number, failure->description);
        if (!self) {
            link->busy = false;
            return true;
        }
    }
    // Reads too: bytes still waiting belong to an earlier exchange, never to this request.
    if (!engine_->discardReceived()) {
        link->busy = false;
        return true;
    }
    (void)port_->clearOutBuffer();
    const QByteArray written = frame::toByteArray(tx);
    (void)port_->output(written);
    // Counted once output is attempted, whatever output returned.
    ++link->txs;
    if (tapped()) {
        emit frameTraffic(FrameDirection::ToNode, written, FrameVerdict::Ok);
        if (!self) {
            link->busy = false;
            return true;
        }
    }
    // The echo is the command and block byte actually sent, set only for block reads and writes
    // while matching is on; any other request clears it.
    engine_->expectEcho(matchReplies_ && blockOp
                            ? std::optional<ReceiveEngine::Echo>({tx[1], tx[2]})
                            : std::nullopt);
    // The watchdog is armed only after the frame is written, and busy is cleared last.
    engine_->armWatchdog(watchdogMs());
    link->busy = false;
    return true;
}

// ---------------------------------------------------------------- events

void CommZTK90::reply(quint8 id, quint8 block, quint8 command) {
    emit RespuestaPLC(id, block, command);
}
void CommZTK90::error(int number, const QString& description) {
    emit ErrorComm(number, description);
}
void CommZTK90::noReply(quint8 id, quint8 block) { emit RespuestaPLCNoRecibida(id, block); }
void CommZTK90::watchdog() {
    // A request still waiting for its server's line is not sent once it has been given up, and
    // the node is not blamed for it: what the line still waits for is said first.
    if (port_->remote()) {
        const std::optional<Error> waiting = port_->lineNotReady();
        // Queued bytes are cleared so that a request already given up is never sent late.
        if (port_->outBufferCount().valueOr(0) > 0) (void)port_->clearOutBuffer();
        if (waiting) {
            const std::weak_ptr<void> owner = alive_;
            emit ErrorComm(waiting->number, waiting->description);
            // If an ErrorComm handler destroyed the control, the function stops before touching
            // link_.
            if (owner.expired()) return;
        }
    }
    emit PerroGuardian(link_->txs, link_->rxs);
}
void CommZTK90::outputSent(int rxBytes) {
    // The local copy keeps LinkState alive through the emit. Since rxs is passed as an lvalue to a
    // reference parameter, a directly connected handler can change the counter.
    const auto link = link_;
    emit TxCompletado(link->txs, link->rxs, rxBytes);
}
void CommZTK90::newByte(quint8 byte) { emit NewByte(byte); }
bool CommZTK90::tapped() const {
    // The static is looked up once. Callers use the connection check to avoid copying frame bytes
    // when nobody listens.
    static const QMetaMethod signal = QMetaMethod::fromSignal(&CommZTK90::frameTraffic);
    return isSignalConnected(signal);
}
void CommZTK90::traffic(FrameDirection direction, const QByteArray& bytes, FrameVerdict verdict) {
    emit frameTraffic(direction, bytes, verdict);
}

// ---------------------------------------------------------------- identity

QString CommZTK90::Version() {
    return QStringLiteral("%1.%2.%3")
        .arg(VersionMajor)
        .arg(VersionMinor, 2, 10, QLatin1Char('0'))
        .arg(VersionRevision, 3, 10, QLatin1Char('0'));
}

namespace {
std::function<void()>& aboutHandler() {
    // Function-local: the companion may install its handler while libraries are still loading.
    static std::function<void()> handler;
    return handler;
}
}  // namespace

std::function<void()> setAboutHandler(std::function<void()> handler) {
    // Returns the previous handler, so a caller can put it back later.
    return std::exchange(aboutHandler(), std::move(handler));
}

void CommZTK90::About() {
    // A copy: the handler may replace itself.
    if (const std::function<void()> handler = aboutHandler()) handler();
}

}  // namespace ztklink
