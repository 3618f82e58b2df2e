/*
 * Fits the window to the chosen node type and software version. Each node type option enables its
 * own frames, stores a hardware version in the session, then re-reads the software version. That
 * re-read calls AdaptaAlNodo, so every adaptation sees both versions together. AdaptaAlNodo drops
 * the compiled image, sets the PC link speed, the high-memory menu and the mail frame, and fills
 * the description label from Hardware.dsc. The parsed file is cached until its path, modification
 * time or size changes.
 */
#include "NodeType.h"

#include <QFileInfo>

#include "NodeConfig.h"
#include "NumberText.h"
#include "SettingsStore.h"

namespace brisa::exchange {

namespace {
constexpr int Baud4800 = 2;  // positions in the PC link speed list
constexpr int Baud9600 = 3;
}  // namespace

NodeType::NodeType(form::MainForm& form, Session& session, ztklink::CommZTK90& link,
                   MainFormHandlers& handlers, QObject* parent)
    : QObject(parent), form_(form), session_(session), link_(link) {
    connect(&form.opNodo232x485, &form::OptionButton::click, this, &NodeType::opNodo232x485_Click);
    connect(&form.opNodoEth, &form::OptionButton::click, this, &NodeType::opNodoEth_Click);
    connect(&handlers, &MainFormHandlers::adaptToNodeRequested, this, &NodeType::AdaptaAlNodo);
    connect(&form.cbBaudios, &form::ListControl::click, this, &NodeType::cbBaudios_Click);
}

void NodeType::opNodo232x485_Click() {
    form_.fr485.setEnabled(true);
    form_.opPortPLC[0].setEnabled(true);
    form_.frEth.setEnabled(false);
    form_.frMail.setEnabled(false);
    form_.mnMemH.setEnabled(true);
    form_.cmdCompilar.setEnabled(true);
    form_.nmRecupProg.setEnabled(true);
    // Serial nodes are hardware version 1; cbSoftVer_Change then runs the adaptation with the
    // current software version.
    session_.hardVer = 1.0f;
    cbSoftVer_Change();
}

void NodeType::opNodoEth_Click() {
    form_.fr485.setEnabled(false);
    form_.opPortPLC[0].setEnabled(false);
    // Ethernet nodes cannot use port A, so B is chosen and A disabled.
    form_.opPortPLC[1].setValue(true);
    form_.frEth.setEnabled(true);
    // frMail: the adaptation decides from the software version.
    form_.mnMemH.setEnabled(false);
    form_.cmdCompilar.setEnabled(true);
    form_.nmRecupProg.setEnabled(false);
    session_.hardVer = 4.0f;
    cbSoftVer_Change();
}

void NodeType::cbSoftVer_Change() {
    // Text that does not parse gives software version 0, which lies outside every range tested in
    // AdaptaAlNodo.
    session_.softVer = float(parseDecimal(form_.cbSoftVer.text()).value_or(0.0));
    AdaptaAlNodo();
}

void NodeType::cbBaudios_Click() {
    // Text that is not an integer leaves the link speed as it was.
    if (const auto baud = parseInteger(form_.cbBaudios.text()))
        (void)link_.setBaudios(int(*baud));  // the list offers only speeds the driver takes
}

void NodeType::AdaptaAlNodo() {
    const float hw = session_.hardVer;
    const float sw = session_.softVer;
    // A compiled image was built for the node chosen before; it may not fit this one.
    form_.compiledImage.invalidate();
    // 4800 is the default for every adaptation; only an Ethernet node with mail-capable software
    // raises it to 9600.
    form_.cbBaudios.setListIndex(Baud4800);
    QString name;
    if (hw == 1.0f) {
        name = StrHardVer(hw);
        // High memory is allowed only with software 1.10 to 2.00; outside that, the menu is
        // unchecked, disabled, and removal of the high-memory part is requested.
        if (sw < 1.10f || sw > 2.00f) {
            form_.mnMemH.setChecked(false);
            form_.mnMemH.setEnabled(false);
            emit removeHighMemoryRequested();
        } else {
            form_.mnMemH.setEnabled(true);
        }
    } else if (hw == 3.0f || hw == 4.0f || hw == 5.0f || hw == 6.0f) {
        form_.opPortPLC[1].setValue(true);
        // Switched off as the user would, through the menu.
        if (form_.mnMemH.checked()) form_.mnMemH.choose();
        name = StrHardVer(hw);
        // For example, software 1.15 enables the mail frame and selects 9600; 1.21 disables the
        // frame and keeps 4800.
        if (sw < 1.11f || sw > 1.20f) {
            form_.frMail.setEnabled(false);
        } else {
            form_.frMail.setEnabled(true);
            form_.cbBaudios.setListIndex(Baud9600);
        }
    }
    form_.frMail.setDisabledTip(
        hw == 1.0f ? QStringLiteral("Sólo en nodos Ethernet ModBus con software 1.11 a 1.20")
                   : QStringLiteral("Requiere software 1.11 a 1.20"));
    const QString decimal = decimalSymbol();
    QString text = description(descriptionKey(hw, sw, decimal));
    // The file is written with points; a system with a decimal comma finds its keys there.
    if (text.isEmpty() && decimal != QLatin1String("."))
        text = description(descriptionKey(hw, sw, QStringLiteral(".")));
    form_.lbAboutVer.setCaption(name + QStringLiteral("\r\n") + text);
}

QString NodeType::description(const QString& key) {
    const QString path = session_.dataFolderPath() + QStringLiteral("Hardware.dsc");
    const QFileInfo info(path);
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    const qint64 size = info.exists() ? info.size() : -1;
    // The cached file is kept only while path, modification time and size all match; any
    // difference reloads it.
    if (path != descriptions_.path || modified != descriptions_.modified ||
        size != descriptions_.size) {
        auto file = IniFile::load(path);
        // A file that cannot be read describes nothing, as a missing one, and is tried again
        // next time.
        descriptions_ = {file ? path : QString(), modified, size, file.value_or(IniFile())};
    }
    // Descriptions live in section "Des"; an absent key gives an empty text.
    return descriptions_.file.value(QStringLiteral("Des"), key, QString());
}

QString NodeType::systemDecimalSymbol() { return SettingsStore::regionalSettings().decimalSymbol; }

// The key is the hardware version, an underscore and the software version with two decimals. For
// example, 4 and 1.1 with "," give "4_1,10".
QString NodeType::descriptionKey(float hardVer, float softVer, const QString& decimalSymbol) {
    QString version = QString::number(double(softVer), 'f', 2);
    version.replace(QLatin1Char('.'), decimalSymbol);
    return QString::number(double(hardVer)) + QLatin1Char('_') + version;
}

}  // namespace brisa::exchange
