#include "FuzzApp.h"

#include <cstdio>
#include <cstdlib>

#include "FakeSerialPort.h"
#include "NumberText.h"

namespace fuzz {

using namespace brisa;

FuzzApp::FuzzApp() {
    App::Options o;
    auto port = std::make_unique<testsupport::FakeSerialPort>();
    port->logging = false;
    o.port = std::move(port);
    o.timers = &clock;
    o.listDevices = [] { return QList<ztklink::SerialDevice>{}; };
    app = std::make_unique<App>(messages, std::move(o));
    // Conventions that need no warning, whatever the machine's.
    app->regionalSettings = [] {
        return RegionalSettings{QString(), QStringLiteral(","), QStringLiteral(".")};
    };
    app->startUp(folder.path());
    // Choosing a version or a port saves it in the settings file at once: no target checks
    // that file, and writing it would take most of each input's time.
    app->session.savesSettings = false;
    app->files.CollectSettings();
    app->files.writeRecord(start_);
    if (!app->files.loadProgram(start_, QStringLiteral("inicio.nod")))
        broken("start-up",
               QStringLiteral("the start-up program is refused: ") + messages.shown.join(u' '));
    messages.shown.clear();
    startWindow_ = windowState(app->form);
    startRecord_ = app->session.config;
}

void FuzzApp::reset(const char* target) {
    messages.shown.clear();
    // What loading does not replace goes as well: the compiled scan list and the read-back
    // window's lines. Their length follows the input, and more of them than the input before
    // left looked like growth to libFuzzer, which ran the input again (one in five).
    app->form.lstCompilado.clear();
    app->readBack.clearWindow();
    if (!app->files.loadProgram(start_, QStringLiteral("inicio.nod")) || !messages.shown.isEmpty())
        broken(target, QStringLiteral("the start-up program does not load back quietly: ") +
                           messages.shown.join(u' '));
    if (!(app->session.config == startRecord_))
        broken(target, QStringLiteral("the start-up program does not give the start-up record"));
    // The window's state is the dearer look: taken on every input it was a tenth of a run.
    if (++resets_ % 16 != 0) return;
    if (const WindowState now = windowState(app->form); now != startWindow_)
        broken(target, QStringLiteral("the start-up program does not give the start-up window: ") +
                           windowDiff(app->form, startWindow_, now));
}

namespace {

template <typename Control, std::size_t N>
void each(const std::array<Control, N>& controls, const std::function<void(const Control&)>& f) {
    for (const Control& c : controls) f(c);
}

}  // namespace

namespace {

// Every control the window state covers, in a fixed order, with what it shows: a text (with
// `numbers`, a numeric field's value), a list's selection and then its entries, a button's
// value, a flag. The values are the controls' own shared data: nothing is formatted, so that
// taking the state costs no more than a few copies of it per input.
void visitWindow(const form::MainForm& form, bool numbers,
                 const std::function<void(const QObject&, QVariant)>& shown) {
    const std::function<void(const form::TextBox&)> text = [&](const form::TextBox& t) {
        const auto n = numbers && t.range() ? parseInteger(t.text()) : std::nullopt;
        shown(t, n ? QVariant(qlonglong(*n)) : QVariant(t.text()));
    };
    const auto list = [&](const form::ListControl& l) {
        shown(l, l.listIndex());
        shown(l, l.items());
    };
    const std::function<void(const form::OptionButton&)> opt = [&](const form::OptionButton& o) {
        shown(o, o.value());
    };
    const std::function<void(const form::CheckBox&)> chk = [&](const form::CheckBox& c) {
        shown(c, c.value());
    };
    each(form.txtIP, text);
    each(form.txtMsk, text);
    each(form.txtGW, text);
    each(form.txtAsunto, text);
    each(form.txtDestinatario, text);
    each(form.txtMensaje, text);
    each(form.txtVarAttach, text);
    each(form.txtTriggerMail, text);
    each(form.txtValTriggerMail, text);
    each(form.txtPri, text);
    each(form.chkAttachVar, chk);
    for (const auto* group : {&form.opVarTipoBit, &form.opVarTipoByte, &form.opVarTipoWord,
                              &form.opValMenor, &form.opValIgual, &form.opValMayor})
        each(*group, opt);
    each(form.opMailRta, opt);
    each(form.opPortPLC, opt);
    for (const form::TextBox* t : {&form.txtPort, &form.txtSMTP, &form.txtPop, &form.txtRemitente,
                                   &form.txtAutUser, &form.txtAutPass, &form.txtNodoPASS})
        text(*t);
    chk(form.chkAutenticacion);
    for (const form::ListControl* l : std::initializer_list<const form::ListControl*>{
             &form.cbMinutosPop, &form.cbSoftVer, &form.cbBaudios232, &form.cbBaudios485,
             &form.cbId232, &form.cbId485, &form.lstBlockFree, &form.lstUsed, &form.cbPSerie})
        list(*l);
    shown(form.mnMemH, form.mnMemH.checked());
    shown(form.mnMemH, form.mnMemH.enabled());
    shown(form.frMail, form.frMail.enabled());
    shown(form.lbAboutVer, form.lbAboutVer.caption());
    shown(form.pnlAutent, form.pnlAutent.enabled());
    shown(form.frPopPLC, form.frPopPLC.enabled());
}

QString shownText(const QVariant& v) {
    return v.typeId() == QMetaType::QStringList ? v.toStringList().join(u'|') : v.toString();
}

}  // namespace

WindowState windowState(const form::MainForm& form, bool numbers) {
    WindowState s;
    s.reserve(192);
    visitWindow(form, numbers, [&s](const QObject&, QVariant v) { s << std::move(v); });
    return s;
}

QString windowDiff(const form::MainForm& form, const WindowState& before,
                   const WindowState& after) {
    QString diff;
    qsizetype i = 0;
    visitWindow(form, false, [&](const QObject& control, const QVariant&) {
        if (i < before.size() && i < after.size() && before[i] != after[i])
            diff += control.objectName() + QStringLiteral(": ") + shownText(before[i]) +
                    QStringLiteral(" -> ") + shownText(after[i]) + u' ';
        ++i;
    });
    return diff;
}

QString windowOutOfRange(const form::MainForm& form) {
    QString bad;
    const std::function<void(const form::TextBox&)> field = [&bad](const form::TextBox& t) {
        const auto range = t.range();
        if (!range || t.text().isEmpty()) return;
        const auto n = parseInteger(t.text());
        if (!n || *n < range->min || *n > range->max) bad = t.objectName() + u'=' + t.text();
    };
    each(form.txtIP, field);
    each(form.txtMsk, field);
    each(form.txtGW, field);
    each(form.txtVarAttach, field);
    each(form.txtTriggerMail, field);
    each(form.txtValTriggerMail, field);
    field(form.txtPort);
    for (const form::ListControl* l : std::initializer_list<const form::ListControl*>{
             &form.cbMinutosPop, &form.cbSoftVer, &form.cbBaudios232, &form.cbBaudios485,
             &form.cbId232, &form.cbId485, &form.lstBlockFree, &form.lstUsed, &form.cbPSerie})
        if (l->listIndex() < -1 || l->listIndex() >= l->count())
            bad = l->objectName() + QStringLiteral(" selects ") + QString::number(l->listIndex());
    return bad;
}

void broken(const char* target, const QString& what) {
    std::fprintf(stderr, "%s invariant broken: %s\n", target, what.toLocal8Bit().constData());
    std::abort();
}

}  // namespace fuzz
