#include "Inspection.h"

#include "compiler/Text.h"

namespace brisa::exchange {

namespace {
// Bits of the longest character the link frames (8 data bits, parity, 2 stop bits, start).
constexpr int BitsPerCharacter = 12;
// What the host may be late in taking a byte in, on a busy machine.
constexpr int SchedulingMarginMs = 10;
}  // namespace

Inspection::Inspection(form::MainForm& form, NodeRequests& requests, ztklink::TimerFactory& timers,
                       QObject* parent)
    : QObject(parent), form_(form), requests_(requests), quiet_(timers.createTimer()) {
    connect(&form.chkInspec, &form::CheckBox::click, this, &Inspection::chkInspec_Click);
    connect(&form.cmdBorrarInspec, &form::CommandButton::click, this,
            &Inspection::cmdBorrarInspec_Click);
    connect(quiet_.get(), &ztklink::Timer::timeout, this, &Inspection::runEnded);
}

int Inspection::quietMs(int baud, int adapterDelayMs) {
    const int characterMs = baud > 0 ? (BitsPerCharacter * 1000 + baud - 1) / baud : 0;
    return 2 * characterMs + adapterDelayMs + SchedulingMarginMs;
}

void Inspection::chkInspec_Click() {
    const bool on = form_.chkInspec.value() != 0;
    ztklink::CommZTK90& link = requests_.link();
    link.setModoSniffer(on);
    if (!on) {
        if (!capturing_) return;
        runEnded();  // what came last is judged as it is
        capturing_ = false;
        if (const QString text = noCaptureText(); !text.isEmpty())
            form_.lbStatus.setCaption(QStringLiteral("Inspección: ") + text);
        return;
    }
    capturing_ = true;
    seen_ = {};
    run_.clear();
    quiet_->stop();
    // No reply frame can be recognised in sniffer mode: a watchdog would only ever end in
    // "Error" although nothing failed.
    link.setWatchDogAuto(false);
    (void)link.setWatchDogTime(0);
    requests_.read(0);
}

void Inspection::cmdBorrarInspec_Click() {
    form_.lstInspec.clear();
    form_.lbNumBlqInsp.setCaption(QStringLiteral("0"));
}

void Inspection::received(quint8 byte) {
    if (!capturing_) return;
    run_.append(char(byte));
    ztklink::CommZTK90& link = requests_.link();
    quiet_->start(quietMs(link.Baudios(), link.port().adapterDelayMs()));
}

void Inspection::runEnded() {
    quiet_->stop();
    if (run_.size() == 1) {
        ++seen_.blocks;
        capture(quint8(run_.at(0)));
    } else {
        seen_.otherBytes += int(run_.size());
    }
    run_.clear();
}

QString Inspection::noCaptureText() const {
    if (seen_.blocks > 0) return {};
    if (seen_.otherBytes > 0)
        return QStringLiteral(
                   "el nodo no parece estar en modo inspección (llegaron %1 bytes que "
                   "no son pedidos de bloques de un nodo en inspección)")
            .arg(seen_.otherBytes);
    return QStringLiteral("no llegó nada del nodo (¿está conectado y en modo inspección?)");
}

void Inspection::capture(quint8 block) {
    form::ListBox& list = form_.lstInspec;
    int at = 0;
    for (; at < list.count(); ++at) {
        const double value = compiler::textValue(list.item(at));
        if (value == block) return;
        if (value > block) break;
    }
    list.insertItem(at, QStringLiteral("%1").arg(block, 3, 10, QLatin1Char('0')));
    form_.lbNumBlqInsp.setCaption(QString::number(list.count()));
}

}  // namespace brisa::exchange
