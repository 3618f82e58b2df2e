/*
 * Fills the main window's fixed lists and handles clicks on the PC port, software version, POP
 * interval and authentication controls. The constructor connects each control's click signal to
 * its handler, then has `compiledImage` watch the user's choices. The PC port handler passes the
 * port to the link driver through `setPcPort_` and stores it in the record only if the driver
 * accepts it; `refusePcPort` reports a refusal and moves the list back to `pcPortInUse_()`. The
 * POP interval and authentication handlers share one rule: `pnlAutent` stays enabled while either
 * of them asks for it.
 */
#include "MainFormHandlers.h"

#include <QLoggingCategory>

#include "ConfigFields.h"
#include "NumberText.h"

Q_DECLARE_LOGGING_CATEGORY(lcConfig)

namespace brisa {

using namespace form;

MainFormHandlers::MainFormHandlers(MainForm& form, Session& session, ConfigFiles& files,
                                   MessagePresenter& messages, SetPcPort setPcPort,
                                   PcPortInUse pcPortInUse, QObject* parent)
    : QObject(parent),
      form_(form),
      session_(session),
      files_(files),
      messages_(messages),
      setPcPort_(std::move(setPcPort)),
      pcPortInUse_(std::move(pcPortInUse)) {
    connect(&form.cbPSerie, &ListControl::click, this, &MainFormHandlers::cbPSerie_Click);
    connect(&form.cbSoftVer, &ListControl::click, this, &MainFormHandlers::cbSoftVer_Click);
    connect(&form.cbMinutosPop, &ListControl::click, this, &MainFormHandlers::cbMinutosPop_Click);
    connect(&form.chkAutenticacion, &CheckBox::click, this,
            &MainFormHandlers::chkAutenticacion_Click);
    form.compiledImage.watchChoices();
}

// Every list is cleared before it is filled, so a second call rebuilds the lists instead of adding
// the same items again.
void MainFormHandlers::FillPortLists() {
    for (ListControl* list : std::initializer_list<ListControl*>{
             &form_.cbId232, &form_.cbId485, &form_.cbBaudios232, &form_.cbBaudios485,
             &form_.lstBlockFree, &form_.lstUsed})
        list->clear();
    for (int k = 1; k <= limits::Ids; ++k) {
        form_.cbId232.addItem(QString::number(k));
        form_.cbId485.addItem(QString::number(k));
    }
    session_.allBlocks = allBlocksList();
    for (int p = 0; p < limits::Speeds; ++p) {
        // Each step doubles the speed, starting at 600: p = 0 gives 600, p = 1 gives 1200, p = 5
        // gives 19200.
        form_.cbBaudios232.addItem(QString::number(600 << p));
        form_.cbBaudios485.addItem(QString::number(600 << p));
    }
    form_.cbBaudios.clear();
    // Five PC speeds, 1200 << 0 up to 1200 << 4: 1200, 2400, 4800, 9600, 19200.
    for (int p = 0; p <= 4; ++p) form_.cbBaudios.addItem(QString::number(1200 << p));
    // The only place that fills it: position p always stands for port p + 1.
    form_.cbPSerie.clear();
    for (int n = 1; n <= limits::PcPorts; ++n)
        form_.cbPSerie.addItem(QStringLiteral("COM%1:").arg(n));
}

void MainFormHandlers::cbMinutosPopStartUp() {
    form_.cbMinutosPop.clear();
    // "PLC" is the last entry; `cbMinutosPop_Click` enables `frPopPLC` only at position
    // `limits::MinPopPlc`.
    for (const char* entry : {"Nunca", "3", "10", "30", "60", "90", "120", "240", "PLC"})
        form_.cbMinutosPop.addItem(QLatin1String(entry));
    form_.cbMinutosPop.setListIndex(0);
}

void MainFormHandlers::FillSoftVerList() {
    form_.cbSoftVer.clear();
    for (int position = 0; position < limits::SoftVersions; ++position)
        form_.cbSoftVer.addItem(softwareVersionText(position));
}

void MainFormHandlers::cbPSerie_Click() {
    const int port = form_.cbPSerie.listIndex() + 1;
    // Read before `setPcPort_`, which can change the port in use, so that `lbStatus` is cleared
    // only on a real change. Choosing COM3 while COM3 is in use keeps the error text.
    const int previous = pcPortInUse_();
    const ztklink::Result r = setPcPort_(port);
    // Returning here leaves the record, the settings file and `lbPortPC` on the previous port.
    if (!r.ok()) {
        refusePcPort(r);
        return;
    }
    session_.config.port = qint16(port);
    if (port != previous) form_.lbStatus.setCaption(QString());
    // During a load the file is not rewritten. A failed save only warns, and the driver keeps the
    // new port.
    if (!session_.loading) {
        const SaveResult saved = files_.CollectAndSaveSettings();
        if (!saved.ok)
            messages_.warning(QStringLiteral("Configuración"),
                              QStringLiteral("No se pudo guardar la configuración en \"%1\": %2.")
                                  .arg(session_.settingsPath(), saved.error));
    }
    // Updated last, from the list's text, for example "PC COM3:".
    form_.lbPortPC.setCaption(QStringLiteral("PC ") + form_.cbPSerie.text());
}

void MainFormHandlers::refusePcPort(const ztklink::Result& refusal) {
    // The text is built before the list moves back, while `cbPSerie.text()` still names the
    // refused port.
    QString text = QStringLiteral("%1 no se puede usar para programar: %2")
                       .arg(form_.cbPSerie.text(), refusal.description());
    // The window, the record and the settings file name the port that programming uses.
    const int inUse = pcPortInUse_();
    // A port outside 1..count, such as 0, is not in the list. Then the message gets no "still
    // using" line and the list stays on the refused entry.
    const bool listed = inUse >= 1 && inUse <= form_.cbPSerie.count();
    if (listed) text += QStringLiteral("\nSe sigue usando COM%1:.").arg(inUse);
    // A load reports it once the window is filled, with what else the load has to say.
    files_.warnAfterFill(QStringLiteral("Puerto serie"), text);
    if (listed) form_.cbPSerie.setListIndex(inUse - 1);
}

void MainFormHandlers::cbSoftVer_Click() {
    // Text that does not parse as a decimal gives 0.
    session_.softVer = float(parseDecimal(form_.cbSoftVer.text()).value_or(0.0));
    const int position = form_.cbSoftVer.listIndex();
    session_.config.softVer = qint16(position);
    // Whether or not the file is written, the window is asked to adapt to the node.
    if (!session_.savesSettings) {
        emit adaptToNodeRequested();
        return;
    }
    // The path is read from the session on every call.
    store_.selectFile(session_.settingsPath());
    QString error;
    if (!store_.writeValue(QStringLiteral("Sets"), QStringLiteral("SoftVer"),
                           QString::number(position), &error))
        qCWarning(lcConfig) << "SoftVer not saved:" << session_.settingsPath() << error;
    emit adaptToNodeRequested();
}

void MainFormHandlers::cbMinutosPop_Click() {
    const int position = form_.cbMinutosPop.listIndex();
    // Any position from 1 up enables the panel. Position 0 disables it only when authentication is
    // unchecked as well: position 0 with the box checked leaves it enabled.
    if (position >= 1)
        form_.pnlAutent.setEnabled(true);
    else if (form_.chkAutenticacion.value() == 0)
        form_.pnlAutent.setEnabled(false);
    form_.frPopPLC.setEnabled(position == limits::MinPopPlc);
}

void MainFormHandlers::chkAutenticacion_Click() {
    // Mirrors `cbMinutosPop_Click`: unchecking disables the panel only while the POP interval is
    // "Nunca" (position 0).
    if (form_.chkAutenticacion.value() != 0)
        form_.pnlAutent.setEnabled(true);
    else if (form_.cbMinutosPop.listIndex() == 0)
        form_.pnlAutent.setEnabled(false);
}

}  // namespace brisa
