/*
 * Moves the node configuration record between ini files, session_.config and the main window.
 * SaveConfig writes every key of session_.config into a file opened through IniFile.
 * LoadConfig/loadFrom first check that the file is usable, then read all keys into a fresh
 * NodeConfig through Reader, which stops at the first invalid value. Only when everything reads
 * does loadFrom replace session_.config and call fillWindow, which shows the record, skips what
 * the window cannot show and writes back into the record what stays shown. CollectSettings runs
 * the other way, window to record. Warnings raised while filling are queued by warnAfterFill and
 * returned in the result; the public wrappers turn results into messages.
 */
#include "ConfigFiles.h"

#include <QFile>
#include <QLoggingCategory>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "BlockLists.h"
#include "NumberText.h"
#include "compiler/Text.h"

// Used for failures that are logged instead of shown to the user, such as a settings file that
// could not be saved.
Q_LOGGING_CATEGORY(lcConfig, "brisa.config")

namespace brisa {

namespace {

const QString Sets = QStringLiteral("Sets");
const QString Net = QStringLiteral("Net");
const QString Prog = QStringLiteral("Prog");

// key(3, "Msg") gives "3Msg", matching the keys that ConfigFields.cpp builds.
QString key(int digit, const char* name) { return QString::number(digit) + QLatin1String(name); }

// Reader::flag reads these back in any letter case.
QString flagText(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

// The list as the files hold it: every entry followed by ",".
QString joinList(const QStringList& items) {
    // {"3", "5"} gives "3,5,", and an empty list gives "".
    QString s;
    for (const QString& item : items) s += item + u',';
    return s;
}

// The entries of a block list: the pieces between commas, without the last one (the empty
// text after the final comma, or an entry that lacks its comma).
QStringList splitList(const QString& list) {
    // split returns at least one piece, so removeLast always has one to drop. "3,5," gives
    // ["3","5"], "3,5" gives ["3"], and "" gives [].
    QStringList pieces = list.split(u',');
    pieces.removeLast();
    return pieces;
}

// The software version's text from its position in the list (50: "1.50"), and back.
QString versionText(int position) {
    // SaveConfig writes VerNodo with this, so loading reads it back through versionPosition.
    const int v = 100 + position;
    return QStringLiteral("%1.%2").arg(v / 100).arg(v % 100, 2, 10, QLatin1Char('0'));
}
// The text must be a whole number of hundredths, to within 1e-6, and then lie in
// 0..SoftVersions-1. "1.50" gives 150, which is position 50. "1.505" gives 150.5 and is refused,
// and "0.99" gives -1 and is refused.
std::optional<qint16> versionPosition(const QString& text) {
    const auto v = parseDecimal(text.trimmed());
    if (!v) return std::nullopt;
    const long hundredths = std::lround(*v * 100);
    if (std::abs(*v * 100 - double(hundredths)) > 1e-6) return std::nullopt;
    const long position = hundredths - 100;
    if (position < 0 || position >= limits::SoftVersions) return std::nullopt;
    return qint16(position);
}

// These two keys are read apart from Reader, before the rest, because they decide which node the
// record is for.
const QString NodeTypeKey = QStringLiteral("TipoNodo");
const QString NodeVersionKey = QStringLiteral("VerNodo");

// What the window shows of the node, for a load that kept it: its type, its software version
// or both.
QString nodeShown(const form::MainForm& f, bool type, bool version) {
    QStringList kept;
    // Names the checked node option by its caption with the '&' accelerator marks removed. With
    // neither option checked, the 232x485 caption is used. Both parts are joined with " y ".
    if (type)
        kept << QStringLiteral("el tipo de nodo (%1)")
                    .arg(QString(f.opNodoEth.value() ? f.opNodoEth.caption()
                                                     : f.opNodo232x485.caption())
                             .remove(u'&'));
    if (version)
        kept << QStringLiteral("la versión de software %1").arg(f.cbSoftVer.text());
    return kept.join(QStringLiteral(" y "));
}

qint16 fieldNumber(const form::TextBox& t) {
    // Whatever leadingNumber gives for the text is clamped to the qint16 range, so a field holding
    // 70000 yields 32767.
    return qint16(std::clamp<qint64>(leadingNumber(t.text()), -32768, 32767));
}

qint32 wideFieldNumber(const form::TextBox& t) {
    // The qint32 counterpart, used for TcpPort and VlTr.
    return qint32(std::clamp<qint64>(leadingNumber(t.text()), INT32_MIN, INT32_MAX));
}

// A whole number with too many digits for any field ("99999999999999999999").
bool hugeNumber(const QString& text) {
    // True for any text made of an optional sign followed only by digits: "-123" is true, "+" and
    // "12a" are false. Reader::field asks only after parseInteger has refused the text, so there
    // it singles out digit strings too long to parse.
    const QString t = text.trimmed();
    const qsizetype from = t.startsWith(u'-') || t.startsWith(u'+') ? 1 : 0;
    if (t.size() == from) return false;
    for (qsizetype i = from; i < t.size(); ++i)
        if (t[i] < u'0' || t[i] > u'9') return false;
    return true;
}

// Reads keys in order into the record; stops at the first value that is not valid.
class Reader {
  public:
    // Keeps a reference to the file, so a Reader must not outlive it; loadFrom uses one only
    // locally.
    explicit Reader(const IniFile& file) : file_(file) {}

    // Holds the first key that failed. Every read method returns at once once it is set, so only
    // that first key is reported.
    QString badKey;
    bool failed() const { return !badKey.isEmpty(); }

    QStringList skipped;  // keys of entry fields whose number is outside the field's range

    // A missing key keeps the default already in out. Text that is no integer, or does not fit T,
    // fails the whole file: "40000" for a qint16 sets badKey.
    template <typename T>
    void number(const QString& section, const QString& key, T& out) {
        if (failed()) return;
        const auto text = file_.value(section, key);
        if (!text) return;  // keeps the default already in `out`
        const auto n = parseInteger(*text);
        if (!n || *n < std::numeric_limits<T>::min() || *n > std::numeric_limits<T>::max()) {
            badKey = key;
            return;
        }
        out = T(*n);
    }

    // A number shown in an entry field: it takes the field's range, because the node is
    // programmed from the field. A number outside it is skipped and `out` takes what the field
    // shows; text that is no number refuses the file.
    template <typename T>
    void field(const QString& section, const QString& key, T& out, const form::TextBox& box) {
        // Has three outcomes. A number within the box's range is stored. A number outside it, or a
        // digit string too long to parse, is added to skipped. Any other text sets badKey.
        if (failed()) return;
        const auto text = file_.value(section, key);
        if (!text) return;
        const auto n = parseInteger(*text);
        if (!n && !hugeNumber(*text)) {
            badKey = key;
            return;
        }
        // Uses the entry's own range when it has one, else T's range. With txtIP ranged 0..255,
        // "300" is skipped, "99999999999999999999" is skipped, and "abc" fails the file.
        const auto range = box.range();
        const qint64 min = range ? range->min : std::numeric_limits<T>::min();
        const qint64 max = range ? range->max : std::numeric_limits<T>::max();
        if (!n || *n < min || *n > max) {
            skipped << key;
            // A skipped key leaves out equal to what the box still shows, clamped to T, so the
            // record and the window agree and fillWindow leaves that box untouched.
            out = T(std::clamp<qint64>(leadingNumber(box.text()), std::numeric_limits<T>::min(),
                                       std::numeric_limits<T>::max()));
            return;
        }
        out = T(*n);
    }

    void text(const QString& section, const QString& key, QString& out) {
        if (failed()) return;
        // The current value is the default, so a missing key keeps it. Any text is accepted, so
        // this never fails the file.
        out = file_.value(section, key, out);
    }

    // "True" or "False" in any letter case, or a number (0 is false).
    void flag(const QString& section, const QString& key, bool& out) {
        // The value is trimmed first. "TRUE" and " false " are read as words, "2" gives true and
        // "0" false, and "yes" sets badKey.
        if (failed()) return;
        const auto text = file_.value(section, key);
        if (!text) return;
        const QString t = text->trimmed();
        if (t.compare(u"true", Qt::CaseInsensitive) == 0) {
            out = true;
        } else if (t.compare(u"false", Qt::CaseInsensitive) == 0) {
            out = false;
        } else if (const auto n = parseInteger(t)) {
            out = *n != 0;
        } else {
            badKey = key;
        }
    }

    // The same six keys, in the same order, as the flag fields of ConfigFields.cpp and SaveConfig.
    void triggerFlags(int n, TriggerSet& t) {
        flag(Net, key(n, "MBit"), t.mBit);
        flag(Net, key(n, "MByte"), t.mByte);
        flag(Net, key(n, "MWord"), t.mWord);
        flag(Net, key(n, "Menor"), t.menor);
        flag(Net, key(n, "Igual"), t.igual);
        flag(Net, key(n, "Mayor"), t.mayor);
    }

  private:
    const IniFile& file_;
};

void showTrigger(form::MainForm& f, int n, const TriggerSet& t) {
    // Shows the record's six flags on the option buttons of account or trigger n.
    f.opVarTipoBit[n].setValue(t.mBit);
    f.opVarTipoByte[n].setValue(t.mByte);
    f.opVarTipoWord[n].setValue(t.mWord);
    f.opValMenor[n].setValue(t.menor);
    f.opValIgual[n].setValue(t.igual);
    f.opValMayor[n].setValue(t.mayor);
}

void collectTrigger(const form::MainForm& f, int n, TriggerSet& t) {
    // The inverse of showTrigger plus the two numbers: VlTr is read with the qint32 range and VrTr
    // with the qint16 range.
    t.vlTr = wideFieldNumber(f.txtValTriggerMail[n]);
    t.vrTr = fieldNumber(f.txtTriggerMail[n]);
    t.mBit = f.opVarTipoBit[n].value();
    t.mByte = f.opVarTipoByte[n].value();
    t.mWord = f.opVarTipoWord[n].value();
    t.menor = f.opValMenor[n].value();
    t.igual = f.opValIgual[n].value();
    t.mayor = f.opValMayor[n].value();
}

}  // namespace

// Stores references only, so the session, the form and the presenter must outlive this object.
ConfigFiles::ConfigFiles(Session& session, form::MainForm& form, MessagePresenter& messages)
    : session_(session), form_(form), messages_(messages) {}

// Opens the existing file before writing. If that fails, nothing is written and the load error is
// returned.
SaveResult ConfigFiles::SaveConfig(const QString& path) {
    QString error;
    auto file = IniFile::load(path, &error);
    if (!file) return {false, error};
    const NodeConfig& c = session_.config;
    IniFile& f = *file;
    const auto num = [](qint64 v) { return QString::number(v); };

    // SoftVer is not written. The version goes out as VerNodo in version form, so position 50 is
    // written "1.50".
    f.setValue(Sets, QStringLiteral("Baudios"), num(c.baudios));
    f.setValue(Sets, QStringLiteral("Port"), num(c.port));
    f.setValue(Sets, NodeTypeKey, num(c.nodeType));
    f.setValue(Sets, NodeVersionKey, versionText(c.softVer));
    for (int i = 0; i < 4; ++i) {
        f.setValue(Net, key(i, "IP"), num(c.ip[i]));
        f.setValue(Net, key(i, "MASK"), num(c.mask[i]));
        f.setValue(Net, key(i, "Gate"), num(c.gate[i]));
    }
    f.setValue(Net, QStringLiteral("From"), c.from);
    f.setValue(Net, QStringLiteral("Pass"), c.pass);
    f.setValue(Net, QStringLiteral("POP"), c.pop);
    f.setValue(Net, QStringLiteral("SMTP"), c.smtp);
    f.setValue(Net, QStringLiteral("Usser"), c.usser);
    f.setValue(Net, QStringLiteral("MinPop"), num(c.minPop));
    f.setValue(Net, QStringLiteral("NodoPASS"), c.nodoPass);
    f.setValue(Net, QStringLiteral("MailRta"), num(c.mailRta));
    f.setValue(Net, QStringLiteral("Autenticar"), num(c.autenticar));
    f.setValue(Net, QStringLiteral("TcpPort"), num(c.tcpPort));
    // Per account the order is the field table's order: texts, VrTr, VlTr, VarAttch, Attch, then
    // the six flags.
    for (int n = 0; n < MailAccounts; ++n) {
        const MailAccount& m = c.mail[n];
        const TriggerSet& t = c.trigger[n];
        f.setValue(Net, key(n, "Msg"), m.msg);
        f.setValue(Net, key(n, "Dst"), m.dst);
        f.setValue(Net, key(n, "Subject"), m.subject);
        f.setValue(Net, key(n, "VrTr"), num(t.vrTr));
        f.setValue(Net, key(n, "VlTr"), num(t.vlTr));
        f.setValue(Net, key(n, "VarAttch"), num(m.varAttch));
        f.setValue(Net, key(n, "Attch"), num(m.attch));
        f.setValue(Net, key(n, "MBit"), flagText(t.mBit));
        f.setValue(Net, key(n, "MByte"), flagText(t.mByte));
        f.setValue(Net, key(n, "MWord"), flagText(t.mWord));
        f.setValue(Net, key(n, "Menor"), flagText(t.menor));
        f.setValue(Net, key(n, "Igual"), flagText(t.igual));
        f.setValue(Net, key(n, "Mayor"), flagText(t.mayor));
    }
    // The POP trigger gets its six flags and its two numbers only; it has no mail texts.
    const TriggerSet& pop = c.trigger[PopTrigger];
    f.setValue(Net, key(PopTrigger, "MBit"), flagText(pop.mBit));
    f.setValue(Net, key(PopTrigger, "MByte"), flagText(pop.mByte));
    f.setValue(Net, key(PopTrigger, "MWord"), flagText(pop.mWord));
    f.setValue(Net, key(PopTrigger, "Menor"), flagText(pop.menor));
    f.setValue(Net, key(PopTrigger, "Igual"), flagText(pop.igual));
    f.setValue(Net, key(PopTrigger, "Mayor"), flagText(pop.mayor));
    f.setValue(Net, key(PopTrigger, "VrTr"), num(pop.vrTr));
    f.setValue(Net, key(PopTrigger, "VlTr"), num(pop.vlTr));
    f.setValue(Prog, QStringLiteral("BlockFree"), c.blockFree);
    f.setValue(Prog, QStringLiteral("BlockUsed"), c.blockUsed);
    f.setValue(Prog, QStringLiteral("BlockF1"), c.blockF1);
    f.setValue(Prog, QStringLiteral("BlockF2"), c.blockF2);
    f.setValue(Prog, QStringLiteral("Baud232"), num(c.baud232));
    f.setValue(Prog, QStringLiteral("Baud485"), num(c.baud485));
    f.setValue(Prog, QStringLiteral("Port232"), num(c.port232));
    f.setValue(Prog, QStringLiteral("Id232"), num(c.id232));
    f.setValue(Prog, QStringLiteral("Id485"), num(c.id485));

    // On success it returns a default SaveResult, and callers test its ok.
    if (!f.save(path, &error)) return {false, error};
    return {};
}

// For a program, a missing path is reported as "no existe" without opening anything. Other kinds
// leave a missing file to IniFile::load.
LoadResult ConfigFiles::LoadConfig(const QString& path, Kind kind) {
    QString error;
    if (kind == Kind::Program && !QFile::exists(path)) error = QStringLiteral("no existe");
    const auto file = error.isEmpty() ? IniFile::load(path, &error) : std::nullopt;
    if (!file) {
        LoadResult r;
        r.status = LoadResult::Status::Unreadable;
        r.error = error;
        return r;
    }
    return loadFrom(*file, kind);
}

LoadResult ConfigFiles::loadFrom(const IniFile& file, Kind kind) {
    // Nothing in the session changes until every key has been read. Every early return below
    // leaves session_.config and the window as they were.
    LoadResult result;
    // Random bytes, an empty or a text file would load as an empty program, and programming it
    // would wipe the node's scan list.
    std::optional<QString> damage = file.damage();
    // Checks apply only to programs. Each of the three sections must exist (in any letter case);
    // with several missing, the message names the last one. Then BlockFree and BlockUsed must both
    // be present. Settings files skip this, so an empty one loads as defaults.
    if (!damage && kind == Kind::Program) {
        for (const QString& section : {Sets, Net, Prog})
            if (!file.sections().contains(section, Qt::CaseInsensitive))
                damage = QStringLiteral("le falta la sección [%1]").arg(section);
        for (const char* list : {"BlockFree", "BlockUsed"})
            if (!damage && !file.value(Prog, QLatin1String(list)))
                damage = QStringLiteral("le falta la lista %1").arg(QLatin1String(list));
    }
    if (damage) {
        result.status = LoadResult::Status::NotAProgram;
        result.error = *damage;
        return result;
    }

    // The record starts from NodeConfig's defaults. Its free list is every block, so a file
    // without BlockFree leaves all blocks free.
    const form::MainForm& f = form_;
    NodeConfig c;
    c.blockFree = session_.allBlocks;
    // Files older than TcpPort leave the port as the window has it.
    c.tcpPort = wideFieldNumber(f.txtPort);
    // Files that do not name their node leave the node the window shows.
    if (f.opNodoEth.value() || f.opNodo232x485.value()) c.nodeType = f.opNodoEth.value() ? 4 : 1;
    // A list with no selection (-1) leaves the record's default version.
    if (f.cbSoftVer.listIndex() >= 0) c.softVer = qint16(f.cbSoftVer.listIndex());

    Reader r(file);
    r.number(Sets, QStringLiteral("Baudios"), c.baudios);
    r.number(Sets, QStringLiteral("Port"), c.port);
    // SoftVer is the old position form. A valid VerNodo read next overrides it.
    r.number(Sets, QStringLiteral("SoftVer"), c.softVer);
    QStringList fromFile;  // the node keys the file has, and takes
    // Only 1 and 4 are taken. Any other value, or text that is no number, is skipped and named
    // instead of refusing the file.
    if (const auto type = file.value(Sets, NodeTypeKey)) {
        const auto n = parseInteger(*type);
        if (n && (*n == 1 || *n == 4)) {
            c.nodeType = qint16(*n);
            fromFile << NodeTypeKey;
        } else {
            r.skipped << NodeTypeKey;
        }
    }
    // An invalid VerNodo is skipped like an invalid TipoNodo, leaving the version from SoftVer or
    // the window.
    if (const auto version = file.value(Sets, NodeVersionKey)) {
        if (const auto position = versionPosition(*version)) {
            c.softVer = *position;
            fromFile << NodeVersionKey;
        } else {
            r.skipped << NodeVersionKey;
        }
    }
    // A settings file older than these keys names its version by position (SoftVer).
    const bool keptType = !fromFile.contains(NodeTypeKey);
    const bool keptVersion =
        !fromFile.contains(NodeVersionKey) && !file.value(Sets, QStringLiteral("SoftVer"));
    for (int i = 0; i < 4; ++i) {
        // Each octet is checked against its own entry box's range, and an out-of-range one keeps
        // what that box shows.
        r.field(Net, key(i, "IP"), c.ip[i], f.txtIP[i]);
        r.field(Net, key(i, "MASK"), c.mask[i], f.txtMsk[i]);
        r.field(Net, key(i, "Gate"), c.gate[i], f.txtGW[i]);
    }
    r.text(Net, QStringLiteral("From"), c.from);
    r.text(Net, QStringLiteral("Pass"), c.pass);
    r.text(Net, QStringLiteral("POP"), c.pop);
    r.text(Net, QStringLiteral("SMTP"), c.smtp);
    r.text(Net, QStringLiteral("Usser"), c.usser);
    r.number(Net, QStringLiteral("MinPop"), c.minPop);
    r.text(Net, QStringLiteral("NodoPASS"), c.nodoPass);
    r.number(Net, QStringLiteral("MailRta"), c.mailRta);
    r.number(Net, QStringLiteral("Autenticar"), c.autenticar);
    r.field(Net, QStringLiteral("TcpPort"), c.tcpPort, f.txtPort);
    // The read order follows the write order, but any order would give the same record, since each
    // key is looked up by name.
    for (int n = 0; n < MailAccounts; ++n) {
        MailAccount& m = c.mail[n];
        TriggerSet& t = c.trigger[n];
        r.text(Net, key(n, "Msg"), m.msg);
        r.text(Net, key(n, "Dst"), m.dst);
        r.text(Net, key(n, "Subject"), m.subject);
        r.field(Net, key(n, "VrTr"), t.vrTr, f.txtTriggerMail[n]);
        r.field(Net, key(n, "VlTr"), t.vlTr, f.txtValTriggerMail[n]);
        r.field(Net, key(n, "VarAttch"), m.varAttch, f.txtVarAttach[n]);
        r.number(Net, key(n, "Attch"), m.attch);
        r.triggerFlags(n, t);
    }
    r.field(Net, key(PopTrigger, "VrTr"), c.trigger[PopTrigger].vrTr, f.txtTriggerMail[PopTrigger]);
    r.field(Net, key(PopTrigger, "VlTr"), c.trigger[PopTrigger].vlTr,
            f.txtValTriggerMail[PopTrigger]);
    r.triggerFlags(PopTrigger, c.trigger[PopTrigger]);
    r.text(Prog, QStringLiteral("BlockFree"), c.blockFree);
    r.text(Prog, QStringLiteral("BlockUsed"), c.blockUsed);
    r.text(Prog, QStringLiteral("BlockF1"), c.blockF1);
    r.text(Prog, QStringLiteral("BlockF2"), c.blockF2);
    r.number(Prog, QStringLiteral("Baud232"), c.baud232);
    r.number(Prog, QStringLiteral("Baud485"), c.baud485);
    r.number(Prog, QStringLiteral("Port232"), c.port232);
    r.number(Prog, QStringLiteral("Id232"), c.id232);
    r.number(Prog, QStringLiteral("Id485"), c.id485);

    // A refused file drops c. The session and the window keep what they had, and only the bad key
    // is returned.
    if (r.failed()) {
        result.status = LoadResult::Status::BadValue;
        result.key = r.badKey;
        return result;
    }
    // before is kept so that a list with nothing selected can give back the record's previous
    // value when its loaded value is refused.
    const NodeConfig before = session_.config;
    // The record is replaced before filling so that handlers run by the fill see the new values.
    // loading is restored to its earlier value rather than to false, so an enclosing load keeps
    // its flag.
    session_.config = c;
    const bool wasLoading = session_.loading;
    session_.loading = true;
    // While filling_ is set, warnAfterFill queues warnings. std::exchange hands them to the result
    // and leaves afterFill_ empty for the next load.
    afterFill_.clear();
    filling_ = true;
    // Keys skipped by Reader come first, then those skipped by fillWindow.
    result.skipped = r.skipped + fillWindow(before, r.skipped, fromFile);
    filling_ = false;
    // Only a program reports a kept node; a settings file without these keys keeps it silently.
    if (kind == Kind::Program && (keptType || keptVersion))
        result.keptNode = nodeShown(form_, keptType, keptVersion);
    result.warnings = std::exchange(afterFill_, {});
    session_.loading = wasLoading;
    return result;
}

void ConfigFiles::warnAfterFill(const QString& title, const QString& text) {
    // Shows the warning at once outside a load. During a fill it is queued, so loadProgramFile and
    // loadSettingsAtStartUp show it after the load's own messages are decided.
    if (filling_)
        afterFill_.append({title, text});
    else
        messages_.warning(title, text);
}

QStringList ConfigFiles::fillWindow(const NodeConfig& before, const QStringList& keep,
                                    const QStringList& fromFile) {
    // Works on a copy: the handlers that the fill runs may write into the record.
    const NodeConfig c = session_.config;
    NodeConfig& record = session_.config;
    form::MainForm& f = form_;
    QStringList skipped;
    // A position outside the list skips the field. -1 would mean "no selection", which no
    // stored value stands for, so negative positions are skipped too. A skipped list keeps
    // what it showed and the record takes that back, so that saving does not store the
    // refused position (with nothing shown, the value the record had before the load).
    // The position kept is chosen again, so that its handler runs as it would for a loaded
    // position and the window stays adapted to what it shows (the software version decides,
    // for one, the PLC port of an Ethernet node).
    const auto select = [&](form::ListControl& list, qint16 NodeConfig::*value, int offset,
                            const char* name) {
        // Port 3 with offset 1 selects position 2. A position of -1 or below, or one that
        // setListIndex refuses, is skipped. For example, Port 0 while position 1 is shown names
        // "Port" and leaves record.port at 2.
        const int position = c.*value - offset;
        if (position >= 0 && list.setListIndex(position)) return;
        skipped << QLatin1String(name);
        record.*value = list.listIndex() >= 0 ? qint16(list.listIndex() + offset) : before.*value;
        // Selecting the kept position again runs its handler as a real selection would.
        if (list.listIndex() >= 0) list.setListIndex(list.listIndex());
    };
    // Numbers the reading skipped leave their field as it is.
    const auto show = [&keep](form::TextBox& field, qint64 value, const QString& name) {
        if (!keep.contains(name)) field.setText(QString::number(value));
    };

    // The node first: what it can take (high memory, for one) decides what the rest may hold.
    if (fromFile.contains(NodeTypeKey)) (c.nodeType == 4 ? f.opNodoEth : f.opNodo232x485).setValue(true);
    if (c.softVer >= 0 && c.softVer < f.cbSoftVer.count()) f.cbSoftVer.setListIndex(c.softVer);

    for (int i = 0; i < 4; ++i) {
        show(f.txtIP[i], c.ip[i], key(i, "IP"));
        show(f.txtMsk[i], c.mask[i], key(i, "MASK"));
        show(f.txtGW[i], c.gate[i], key(i, "Gate"));
    }
    show(f.txtPort, c.tcpPort, QStringLiteral("TcpPort"));
    // The serial port uses offset 1, the same as its Position field.
    select(f.cbPSerie, &NodeConfig::port, 1, "Port");
    f.txtAutPass.setText(c.pass);
    f.txtAutUser.setText(c.usser);
    f.txtPop.setText(c.pop);
    f.txtRemitente.setText(c.from);
    f.txtSMTP.setText(c.smtp);
    select(f.cbMinutosPop, &NodeConfig::minPop, 0, "MinPop");
    f.txtNodoPASS.setText(c.nodoPass);
    // The stored number goes straight to the check box's value.
    f.chkAutenticacion.setValue(c.autenticar);
    for (int n = 0; n < MailAccounts; ++n) {
        f.txtAsunto[n].setText(c.mail[n].subject);
        f.txtDestinatario[n].setText(c.mail[n].dst);
        f.txtMensaje[n].setText(c.mail[n].msg);
        show(f.txtTriggerMail[n], c.trigger[n].vrTr, key(n, "VrTr"));
        show(f.txtValTriggerMail[n], c.trigger[n].vlTr, key(n, "VlTr"));
        show(f.txtVarAttach[n], c.mail[n].varAttch, key(n, "VarAttch"));
        f.chkAttachVar[n].setValue(c.mail[n].attch);
        showTrigger(f, n, c.trigger[n]);
    }
    // The POP trigger has only its two numbers and its flags, like in the files.
    show(f.txtValTriggerMail[PopTrigger], c.trigger[PopTrigger].vlTr, key(PopTrigger, "VlTr"));
    show(f.txtTriggerMail[PopTrigger], c.trigger[PopTrigger].vrTr, key(PopTrigger, "VrTr"));
    showTrigger(f, PopTrigger, c.trigger[PopTrigger]);
    // Only 0..MailAccounts-1 selects an account option. Any other value is skipped, and the record
    // takes the group's current selection, or its previous value when none is selected.
    if (c.mailRta >= 0 && c.mailRta < MailAccounts) {
        f.opMailRta[c.mailRta].setValue(true);
    } else {
        skipped << QStringLiteral("MailRta");
        const int shown = f.mailRtaGroup.selected();
        record.mailRta = shown >= 0 ? qint16(shown) : before.mailRta;
    }

    // The block program keeps its invariant whatever the file holds: what would break it is
    // skipped and named. High memory follows the lists, where the node can have it.
    const BlockListCheck blocks = checkBlockLists(
        {splitList(c.blockFree), splitList(c.blockUsed), c.blockF1, c.blockF2},
        f.mnMemH.enabled());
    skipped << blocks.skipped;
    // The free list is always in ascending numeric order, whatever order the file has.
    QStringList freeBlocks = blocks.lists.freeList;
    std::sort(freeBlocks.begin(), freeBlocks.end());
    // Both list controls are emptied first, so no block from a previous load remains.
    f.lstBlockFree.clear();
    for (const QString& block : freeBlocks) f.lstBlockFree.addItem(block);
    f.lstUsed.clear();
    for (const QString& block : blocks.lists.used) f.lstUsed.addItem(block);
    f.txtPri[0].setText(blocks.lists.priority1);
    f.txtPri[1].setText(blocks.lists.priority2);
    // The menu check and session_.memH both follow what the block check decided.
    f.mnMemH.setChecked(blocks.highMemory);
    session_.memH = blocks.highMemory;
    // The record holds what the window shows, as for every other skipped value.
    record.blockFree = joinList(freeBlocks);
    record.blockUsed = joinList(blocks.lists.used);
    record.blockF1 = blocks.lists.priority1;
    record.blockF2 = blocks.lists.priority2;
    select(f.cbBaudios232, &NodeConfig::baud232, 0, "Baud232");
    select(f.cbBaudios485, &NodeConfig::baud485, 0, "Baud485");
    // [1] is set first and [0] only for a nonzero value. So 0 ends on [1], and -1, the value
    // CollectSettings writes for [0], ends on [0].
    f.opPortPLC[1].setValue(true);
    if (c.port232 != 0) f.opPortPLC[0].setValue(true);
    select(f.cbId232, &NodeConfig::id232, 0, "Id232");
    select(f.cbId485, &NodeConfig::id485, 0, "Id485");
    // The second selection of the version, the one that can skip it: a position outside cbSoftVer
    // is named and the record takes what the list shows.
    select(f.cbSoftVer, &NodeConfig::softVer, 0, "SoftVer");
    return skipped;
}

void ConfigFiles::CollectSettings() {
    // The inverse of fillWindow: every control is read into session_.config, so SaveConfig then
    // writes what the window shows.
    NodeConfig& c = session_.config;
    const form::MainForm& f = form_;
    // A list with nothing selected (a host that never chose, a skipped value) leaves the
    // record's value as it is: -1 is no position that a file may hold.
    const auto position = [](const form::ListControl& list, qint16& value, int offset) {
        // cbPSerie showing index 2 stores port 3; cbBaudios232 showing index 2 stores 2.
        if (list.listIndex() >= 0) value = qint16(list.listIndex() + offset);
    };
    for (int i = 0; i < 4; ++i) {
        // Boxes are read through leadingNumber and clamped to qint16, so whatever the box holds
        // yields some number.
        c.ip[i] = fieldNumber(f.txtIP[i]);
        c.mask[i] = fieldNumber(f.txtMsk[i]);
        c.gate[i] = fieldNumber(f.txtGW[i]);
    }
    c.tcpPort = wideFieldNumber(f.txtPort);
    position(f.cbPSerie, c.port, 1);
    c.pass = f.txtAutPass.text();
    c.usser = f.txtAutUser.text();
    c.pop = f.txtPop.text();
    c.from = f.txtRemitente.text();
    c.smtp = f.txtSMTP.text();
    position(f.cbMinutosPop, c.minPop, 0);
    c.nodoPass = f.txtNodoPASS.text();
    c.autenticar = qint16(f.chkAutenticacion.value());
    for (int n = 0; n < MailAccounts; ++n) {
        c.mail[n].msg = f.txtMensaje[n].text();
        c.mail[n].dst = f.txtDestinatario[n].text();
        c.mail[n].subject = f.txtAsunto[n].text();
        c.mail[n].varAttch = fieldNumber(f.txtVarAttach[n]);
        c.mail[n].attch = qint16(f.chkAttachVar[n].value());
        collectTrigger(f, n, c.trigger[n]);
        // With no account chosen the previous choice stays.
        if (f.opMailRta[n].value()) c.mailRta = qint16(n);
    }
    collectTrigger(f, PopTrigger, c.trigger[PopTrigger]);
    // Each list item gets a trailing comma, the form splitList expects when the file is loaded
    // back.
    c.blockFree = joinList(f.lstBlockFree.items());
    c.blockUsed = joinList(f.lstUsed.items());
    c.blockF1 = f.txtPri[0].text();
    c.blockF2 = f.txtPri[1].text();
    position(f.cbBaudios232, c.baud232, 0);
    position(f.cbBaudios485, c.baud485, 0);
    position(f.cbId232, c.id232, 0);
    position(f.cbId485, c.id485, 0);
    // -1 when the first PLC port option is chosen, else 0; fillWindow maps any nonzero value back
    // to [0].
    c.port232 = f.opPortPLC[0].value() ? -1 : 0;
    // The same mapping as loadFrom: Ethernet is 4, the other is 1, and neither leaves nodeType as
    // it was.
    if (f.opNodoEth.value() || f.opNodo232x485.value()) c.nodeType = f.opNodoEth.value() ? 4 : 1;
    position(f.cbSoftVer, c.softVer, 0);
}

SaveResult ConfigFiles::CollectAndSaveSettings() {
    // When the session does not save settings, it returns a default result and neither collects
    // nor writes, leaving the record as it is.
    if (!session_.savesSettings) return {};
    CollectSettings();
    return SaveConfig(session_.settingsPath());
}

void ConfigFiles::reportSkipped(const QString& title, const QString& path,
                                const QStringList& keys) {
    // Nothing is shown for an empty list. Otherwise one warning names every skipped key, separated
    // by ", ".
    if (keys.isEmpty()) return;
    messages_.warning(title, QStringLiteral("El archivo \"%1\" se cargó, pero estos valores están "
                                            "fuera de su lista o de su rango y no se cargaron "
                                            "(esos campos conservan lo que tenían): %2.")
                                 .arg(path, keys.join(QStringLiteral(", "))));
}

void ConfigFiles::reportLoaded(const QString& title, const QString& path, const LoadResult& r) {
    // Warnings queued during the fill are shown before the list of skipped keys.
    for (const LoadResult::Warning& w : r.warnings) messages_.warning(w.title, w.text);
    reportSkipped(title, path, r.skipped);
}

bool ConfigFiles::loadProgramFile(const QString& path, LoadResult* result) {
    const QString title = QStringLiteral("Cargar programa");
    const LoadResult r = LoadConfig(path, Kind::Program);
    // The result is copied out for every status, so a caller sees failures too.
    if (result) *result = r;
    // Each failure shows one warning and returns false. loadFrom changes the session only on
    // success, so the message's claim that the configuration did not change holds.
    switch (r.status) {
        case LoadResult::Status::NotAProgram:
            messages_.warning(title, QStringLiteral("El archivo \"%1\" no es un programa de Brisa o "
                                                    "está dañado (%2). La configuración no cambió.")
                                         .arg(path, r.error));
            return false;
        case LoadResult::Status::Unreadable:
            messages_.warning(title, QStringLiteral("No se pudo leer el archivo \"%1\": %2. "
                                                    "La configuración no cambió.")
                                         .arg(path, r.error));
            return false;
        case LoadResult::Status::BadValue:
            messages_.warning(title, QStringLiteral("El archivo \"%1\" no se cargó: el valor de "
                                                    "la clave %2 no es válido. La configuración "
                                                    "no cambió.")
                                         .arg(path, r.key));
            return false;
        case LoadResult::Status::Loaded:
            break;
    }
    reportLoaded(title, path, r);
    if (!r.keptNode.isEmpty())
        messages_.information(title, QStringLiteral("El archivo \"%1\" no indica para qué nodo es: "
                                                    "se mantiene %2.")
                                         .arg(path, r.keptNode));
    // After a successful load, the first entry of the used list is selected.
    form_.lstUsed.setListIndex(0);
    return true;
}

bool ConfigFiles::saveProgramFile(const QString& path) {
    const QString title = QStringLiteral("Salvar programa");
    // The settings file is saved first. Its failure is only logged, and the program file is still
    // written.
    const SaveResult settings = CollectAndSaveSettings();
    if (!settings.ok)
        qCWarning(lcConfig) << "settings file not saved:" << session_.settingsPath()
                            << settings.error;
    const SaveResult r = SaveConfig(path);
    if (!r.ok)
        messages_.warning(
            title, QStringLiteral("No se pudo guardar el archivo \"%1\": %2.").arg(path, r.error));
    // Only the program file's result decides the return value.
    return r.ok;
}

QString ConfigFiles::badCopyPath(const QString& path) {
    // Tries path.bad, then path.bad.1, path.bad.2 and so on, and returns the first name that does
    // not exist yet.
    QString bad = path + QStringLiteral(".bad");
    // An earlier damaged copy is evidence too: never replace it.
    for (int n = 1; QFile::exists(bad); ++n) bad = path + QStringLiteral(".bad.%1").arg(n);
    return bad;
}

void ConfigFiles::loadSettingsAtStartUp() {
    const QString title = QStringLiteral("Configuración");
    const QString path = session_.settingsPath();
    // The default Kind applies here, so none of the program checks run.
    LoadResult r = LoadConfig(path);
    if (!r.ok()) {
        const QString why = r.status == LoadResult::Status::BadValue
                                ? QStringLiteral("el valor de la clave %1 no es válido").arg(r.key)
                                : r.error;
        const QString bad = badCopyPath(path);
        QString text;
        // If the rename fails, the damaged file stays at its path, and the message says so.
        if (QFile::rename(path, bad))
            text = QStringLiteral(
                       "El archivo de configuración \"%1\" está dañado (%2). Se lo "
                       "guardó como \"%3\" y el programa comienza con la "
                       "configuración inicial.")
                       .arg(path, why, bad);
        else
            text = QStringLiteral(
                       "El archivo de configuración \"%1\" está dañado (%2) y no se "
                       "pudo apartar. El programa comienza con la configuración "
                       "inicial.")
                       .arg(path, why);
        messages_.warning(title, text);
        // Loads an empty file as settings, so the record takes the defaults loadFrom sets before
        // reading: all blocks free, plus the port, node and version the window shows.
        r = loadFrom(IniFile(), Kind::Settings);
    }
    // Reached in both branches, so the fallback load's warnings and skipped keys are reported too.
    reportLoaded(title, path, r);
}

bool ConfigFiles::saveSettingsAtShutdown() {
    const SaveResult r = CollectAndSaveSettings();
    // A failure is logged, not shown, and the result is returned for the caller to act on.
    if (!r.ok)
        qCWarning(lcConfig) << "settings file not saved at closing:" << session_.settingsPath()
                            << r.error;
    return r.ok;
}

}  // namespace brisa
