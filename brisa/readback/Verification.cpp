#include "Verification.h"

#include <algorithm>

#include "exchange/FormSnapshot.h"

namespace brisa::readback {

namespace {
// The status label has room for a few lines; brisa-cli lists them all.
constexpr int ShownDifferences = 6;
}  // namespace

Verification::Verification(form::MainForm& form, exchange::Programming& programming,
                           exchange::NodeRequests& requests, exchange::Exchange& exchange,
                           QObject* parent)
    : QObject(parent),
      form_(form),
      programming_(programming),
      exchange_(exchange),
      reader_(requests, exchange, form.pointer) {
    form.cmdVerificar.setVisible(false);
    connect(&form.cmdVerificar, &form::CommandButton::click, this,
            &Verification::cmdVerificar_Click);
    connect(&programming, &exchange::Programming::completed, this, &Verification::programmed);
    // A new run makes the last one's blocks meaningless.
    connect(&exchange, &exchange::Exchange::runningChanged, this, [this](bool running) {
        if (running && exchange_.kind() == exchange::Exchange::Kind::Programming) {
            sent_.clear();
            intended_.clear();
            result_.clear();
            form_.cmdVerificar.setVisible(false);
        }
    });
    connect(&reader_, &ImageReader::blockStored, this,
            [this](int block) { form_.PgBar1.setValue(block - FirstImageBlock + 1); });
    connect(&reader_, &ImageReader::imageRead, this, &Verification::compare);
    connect(&reader_, &ImageReader::failed, this, [this] {
        verifying_ = false;
        emit failed();
        windowChanged();
    });
    for (form::Control* control : exchange::imageControls(form))
        connect(control, &form::Control::changed, this, &Verification::windowChanged);
    // The node type and version reach the session only in their click handlers.
    for (form::OptionButton* o : {&form.opNodo232x485, &form.opNodoEth})
        connect(o, &form::OptionButton::click, this, &Verification::windowChanged);
    connect(&form.cbSoftVer, &form::ListControl::click, this, &Verification::windowChanged);
}

void Verification::windowChanged() {
    // A run in progress decides at its end; a verification compares first and checks then
    // (the controls it locked change state as its exchange ends, before the comparison).
    if (sent_.isEmpty() || exchange_.running() || verifying_ || programming_.windowMatchesSent())
        return;
    sent_.clear();
    intended_.clear();
    form_.cmdVerificar.setVisible(false);
    if (result_.isEmpty()) return;
    if (form_.lbProgramado.caption() == result_) form_.lbProgramado.setCaption(QString());
    if (form_.lbStatus.caption().startsWith(result_.section(QLatin1Char('\n'), 0, 0)))
        form_.lbStatus.setCaption(QString());
    result_.clear();
}

bool Verification::available() const {
    return form_.opNodo232x485.value() || form_.opNodoEth.value();
}

QStringList Verification::notCompared() const { return notComparedBlocks(sent_); }

void Verification::programmed() {
    sent_ = programming_.sentBlocks();
    intended_ = programming_.intendedImage();
    result_.clear();
    form_.cmdVerificar.setVisible(available());
    windowChanged();  // edited while the run went on
}

void Verification::cmdVerificar_Click() {
    if (sent_.isEmpty() || exchange_.running() || !available()) return;
    form_.lbProgramado.setCaption(QStringLiteral("Verificando..."));
    form_.PgBar1.setMax(LastImageBlock - FirstImageBlock + 1);
    form_.PgBar1.setValue(0);
    verifying_ = reader_.start();
}

void Verification::compare(const NodeImage& image) {
    verifying_ = false;
    // Each byte once: against the intent first, then what only the frames sent fix.
    QList<ByteDifference> differences = compareNodeImage(intended_, image);
    for (const ByteDifference& d : compareNodeImage(sent_, image))
        if (std::none_of(differences.begin(), differences.end(),
                         [&d](const ByteDifference& e) { return e.offset == d.offset; }))
            differences << d;
    std::sort(differences.begin(), differences.end(),
              [](const ByteDifference& a, const ByteDifference& b) { return a.offset < b.offset; });
    result_ = verificationText(differences, ShownDifferences);
    for (const QString& line : notCompared())
        result_ += QStringLiteral("\n(sin comparar: %1)").arg(line);
    form_.lbProgramado.setCaption(result_);
    emit verified(differences);
    windowChanged();  // edited while the node was read
}

}  // namespace brisa::readback
