#include "ConfigFiles.h"

#include <QFile>
#include <QLoggingCategory>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "BlockLists.h"
#include "ConfigFields.h"
#include "FormFields.h"
#include "NumberText.h"

Q_LOGGING_CATEGORY(lcConfig, "brisa.config")

namespace brisa {

namespace {

const QString Sets = QStringLiteral("Sets");
const QString Net = QStringLiteral("Net");
const QString Prog = QStringLiteral("Prog");

// The list as the files hold it: every entry followed by ",".
QString joinList(const QStringList& items) {
    QString s;
    for (const QString& item : items) s += item + u',';
    return s;
}

// The entries of a block list: the pieces between commas. The files end every entry with a
// comma; an entry that lacks its comma is still an entry (never dropped without a word).
QStringList splitList(const QString& list) {
    QStringList pieces = list.split(u',');
    if (pieces.last().isEmpty()) pieces.removeLast();
    return pieces;
}

const QString NodeTypeKey = QStringLiteral("TipoNodo");
const QString NodeVersionKey = QStringLiteral("VerNodo");

// What the window shows of the node, for a load that kept it: its type, its software version
// or both.
QString nodeShown(const form::MainForm& f, bool type, bool version) {
    QStringList kept;
    if (type)
        kept << QStringLiteral("el tipo de nodo (%1)")
                    .arg(QString(f.opNodoEth.value() ? f.opNodoEth.caption()
                                                     : f.opNodo232x485.caption())
                             .remove(u'&'));
    if (version)
        kept << QStringLiteral("la versión de software %1").arg(f.cbSoftVer.text());
    return kept.join(QStringLiteral(" y "));
}

qint32 wideFieldNumber(const form::TextBox& t) {
    return qint32(std::clamp<qint64>(leadingNumber(t.text()), INT32_MIN, INT32_MAX));
}

// A whole number with too many digits for any field ("99999999999999999999").
bool hugeNumber(const QString& text) {
    const QString t = text.trimmed();
    const qsizetype from = t.startsWith(u'-') || t.startsWith(u'+') ? 1 : 0;
    if (t.size() == from) return false;
    for (qsizetype i = from; i < t.size(); ++i)
        if (t[i] < u'0' || t[i] > u'9') return false;
    return true;
}

// Reads every field of the table into the record; stops at the first value that is not valid.
class Reader {
  public:
    Reader(const IniFile& file, form::MainForm& form, ConfigFiles::Kind kind)
        : file_(file), form_(form), kind_(kind) {}

    QString badKey;
    bool failed() const { return !badKey.isEmpty(); }

    // Keys of entry fields whose number is outside the field's range, or whose text has
    // characters the field refuses.
    QStringList skipped;

    void read(const ConfigField& field, NodeConfig& c) {
        if (failed() || field.readApart) return;
        // A program file names its version in VerNodo; SoftVer belongs to the settings file,
        // whose version list writes it.
        if (!field.saved && kind_ == ConfigFiles::Kind::Program) return;
        const auto text = file_.value(field.section, field.key);
        if (!text) return;  // keeps the default already in the record
        switch (field.kind) {
            case ConfigField::Kind::Number:
            case ConfigField::Kind::Position: {
                // A position outside its list is the fill's to skip: the list knows its size.
                const auto n = parseInteger(*text);
                if (!n || *n < std::numeric_limits<qint16>::min() ||
                    *n > std::numeric_limits<qint16>::max()) {
                    badKey = field.key;
                    return;
                }
                field.setNumber(c, *n);
                return;
            }
            case ConfigField::Kind::Entry: {
                // The node is programmed from the entry field, so its number takes the field's
                // range. A number outside it is skipped and the record takes what the field
                // shows; text that is no number refuses the file.
                const auto n = parseInteger(*text);
                if (!n && !hugeNumber(*text)) {
                    badKey = field.key;
                    return;
                }
                if (!n || *n < field.min || *n > field.max) {
                    skipped << field.key;
                    field.setNumber(c, leadingNumber(form::entryOf(form_, field)->text()));
                    return;
                }
                field.setNumber(c, *n);
                return;
            }
            case ConfigField::Kind::Flag: {
                // "True" or "False" in any letter case, or a number (0 is false).
                const QString t = text->trimmed();
                if (t.compare(u"true", Qt::CaseInsensitive) == 0) {
                    field.setNumber(c, 1);
                } else if (t.compare(u"false", Qt::CaseInsensitive) == 0) {
                    field.setNumber(c, 0);
                } else if (const auto n = parseInteger(t)) {
                    field.setNumber(c, *n != 0);
                } else {
                    badKey = field.key;
                }
                return;
            }
            case ConfigField::Kind::Text:
                // A text its field cannot hold whole is skipped as a number outside its range
                // is, never cut: longer than the field takes, with characters the field
                // refuses (the node's password travels in a mail subject: letters and digits
                // only), or, from a UTF-8 file, with characters the node's code page lacks.
                if (form::entryOf(form_, field) && (!withinLimits(
                                        *text, field.maxLength, field.alphanumeric, std::nullopt) ||
                                    (file_.encoding() == IniFile::Encoding::Utf8 &&
                                     !IniFile::codePageHolds(*text)))) {
                    skipped << field.key;
                    field.setText(c, form::entryOf(form_, field)->text());
                    return;
                }
                field.setText(c, *text);
                return;
            case ConfigField::Kind::Blocks:
                field.setText(c, *text);
                return;
        }
    }

  private:
    const IniFile& file_;
    form::MainForm& form_;
    ConfigFiles::Kind kind_;
};

// What a file lacks of the keys `wanted` picks, in the order "Salvar" writes them; a section
// it lacks altogether is named once ("[Net]").
QStringList missingKeys(const IniFile& file,
                        const std::function<bool(const ConfigField&)>& wanted) {
    QStringList missing, sections;
    for (const ConfigField& field : configFields()) {
        if (!wanted(field) || file.value(field.section, field.key)) continue;
        if (sections.isEmpty()) sections = file.sections() << QString();  // looked at once
        const QString name = sections.contains(field.section, Qt::CaseInsensitive)
                                 ? field.key
                                 : u'[' + field.section + u']';
        if (!missing.contains(name)) missing << name;
    }
    return missing;
}

// The keys a whole program file holds and `file` lacks: every key the program before this one
// wrote, and, in a file that has any of the keys this one added, all of those too.
QStringList missingProgramKeys(const IniFile& file) {
    bool later = false;
    for (const ConfigField& field : configFields())
        if (field.laterKey && file.value(field.section, field.key)) later = true;
    return missingKeys(file,
                       [later](const ConfigField& f) { return f.saved && (later || !f.laterKey); });
}

// "a, b, c, …": the first few names, then an ellipsis for the rest.
QString someOf(const QStringList& names, int shown) {
    QString text = names.mid(0, shown).join(QStringLiteral(", "));
    if (names.size() > shown) text += QStringLiteral(", …");
    return text;
}

// A line of the file as a message quotes it: short, whole or with an ellipsis.
QString quotedLine(const QString& line) {
    constexpr int Shown = 40;
    const QString t = line.trimmed();
    return u'"' + (t.size() > Shown ? t.left(Shown) + QStringLiteral("…") : t) + u'"';
}

// Why the file cannot be one of `kind` whatever its values; `file` is `read` without a last line
// that lacks its end. Random bytes, an empty or a text file would load as an empty program, and
// programming it would wipe the node's scan list. Every line the program writes ends with a
// line end: a program file whose last line does not may have been cut short anywhere, its value
// too ("BlockUsed=000,001,002,00"); one cut where a line ends lacks the keys after the cut.
// Either is refused: the rest of the file is part of the truth.
std::optional<QString> structuralDamage(const IniFile& read, const IniFile& file,
                                        ConfigFiles::Kind kind) {
    std::optional<QString> damage = file.damage();
    if (damage || kind != ConfigFiles::Kind::Program) return damage;
    const QStringList sections = file.sections();
    const QString all[] = {Sets, Net, Prog};
    if (std::none_of(std::begin(all), std::end(all),
                     [&](const QString& s) { return sections.contains(s, Qt::CaseInsensitive); }))
        return QStringLiteral("le faltan las secciones [Sets], [Net] y [Prog]");
    if (const auto unended = read.unendedLastLine())
        return QStringLiteral("la última línea, %1, está incompleta: ¿el archivo está cortado?")
            .arg(quotedLine(*unended));
    if (const QStringList missing = missingProgramKeys(file); !missing.isEmpty())
        return QStringLiteral("falta %1: ¿el archivo está cortado?").arg(someOf(missing, 3));
    return std::nullopt;
}

void showTrigger(form::MainForm& f, int n, const TriggerSet& t) {
    f.opVarTipoBit[n].setValue(t.mBit);
    f.opVarTipoByte[n].setValue(t.mByte);
    f.opVarTipoWord[n].setValue(t.mWord);
    f.opValMenor[n].setValue(t.menor);
    f.opValIgual[n].setValue(t.igual);
    f.opValMayor[n].setValue(t.mayor);
}

// The trigger's options; its numbers are entry fields.
void collectTrigger(const form::MainForm& f, int n, TriggerSet& t) {
    t.mBit = f.opVarTipoBit[n].value();
    t.mByte = f.opVarTipoByte[n].value();
    t.mWord = f.opVarTipoWord[n].value();
    t.menor = f.opValMenor[n].value();
    t.igual = f.opValIgual[n].value();
    t.mayor = f.opValMayor[n].value();
}

}  // namespace

std::optional<qint16> versionPosition(const QString& text) {
    const auto v = parseDecimal(text.trimmed());
    if (!v) return std::nullopt;
    const long hundredths = std::lround(*v * 100);
    if (std::abs(*v * 100 - double(hundredths)) > 1e-6) return std::nullopt;
    const long position = hundredths - 100;
    if (position < 0 || position >= limits::SoftVersions) return std::nullopt;
    return qint16(position);
}

ConfigFiles::ConfigFiles(Session& session, form::MainForm& form, MessagePresenter& messages)
    : session_(session), form_(form), messages_(messages) {}

SaveResult ConfigFiles::SaveConfig(const QString& path) { return SaveConfig(path, Kind::Settings); }

SaveResult ConfigFiles::SaveConfig(const QString& path, Kind kind) {
    // A link of someone else's, a folder or a device in the way, a folder that takes no
    // writing, a file that is not ours: found before the file is read.
    if (const files::Error e = files::check(path, fileKind(kind)); e.failed())
        return SaveResult::of(e);
    const QString target = files::resolve(path).path;
    QString error;
    auto file = IniFile::load(target, &error);
    if (!file) return {false, error, files::Cause::Other, target};
    writeRecord(*file);
    if (!file->modified()) return {true, {}, files::Cause::None, target};
    files::Error e;
    if (!file->save(target, &error, &e)) return {false, error, e.cause, target};
    return {true, {}, files::Cause::None, target};
}

files::Kind ConfigFiles::fileKind(Kind kind) const {
    if (kind == Kind::Settings) return files::Kind{true, {}};
    // Keys written into a plan or a text would break it, and lines the loader refuses would be
    // kept and refuse the program the next time: only a file that is ours is merged into.
    return files::Kind{true, [this](const QString& path, qint64) -> std::optional<QString> {
                           const auto file = IniFile::load(path);
                           if (file && file->toBytes().trimmed().isEmpty()) return std::nullopt;
                           if (!file || programFault(*file))
                               return QStringLiteral("no es un programa de Brisa");
                           return std::nullopt;
                       }};
}

std::optional<QString> ConfigFiles::programFault(const IniFile& read) const {
    const bool unended = read.unendedLastLine().has_value();
    const IniFile cutOff = unended ? read.withoutUnendedLastLine() : IniFile();
    const IniFile& file = unended ? cutOff : read;
    if (auto damage = structuralDamage(read, file, Kind::Program)) return damage;
    NodeConfig scratch;
    Reader r(file, form_, Kind::Program);
    for (const ConfigField& field : configFields()) r.read(field, scratch);
    if (r.failed()) return QStringLiteral("el valor de la clave %1 no es válido").arg(r.badKey);
    return std::nullopt;
}

void ConfigFiles::writeRecord(IniFile& file) const {
    for (const ConfigField& field : configFields())
        if (field.saved) file.setValue(field.section, field.key, field.text(session_.config));
}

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

LoadResult ConfigFiles::loadFrom(const IniFile& whole, Kind kind) {
    LoadResult result;
    // A settings file takes the default for the value of a last line without its end, as for
    // any key it lacks; a program file is refused for it (structuralDamage).
    // (A copy only then: the file as read keeps the index of its keys built at the first look.)
    const std::optional<QString> unended = whole.unendedLastLine();
    const IniFile cutOff = unended ? whole.withoutUnendedLastLine() : IniFile();
    const IniFile& file = unended ? cutOff : whole;
    if (const std::optional<QString> damage = structuralDamage(whole, file, kind)) {
        result.status = LoadResult::Status::NotAProgram;
        result.error = *damage;
        return result;
    }
    if (kind == Kind::Settings) {
        // What the settings file lacks takes the defaults: said once, at start-up. A file with
        // none of the configuration (a new one, with only the port map) is a first start.
        const ConfigField* cut =
            unended && unended->contains(u'=')
                ? configField(unended->left(unended->indexOf(u'=')).trimmed())
                : nullptr;
        const auto& fields = configFields();
        const bool someOfIt = (cut && cut->saved) ||
                              std::any_of(fields.begin(), fields.end(), [&file](const ConfigField& f) {
                                  return f.saved && file.value(f.section, f.key);
                              });
        if (someOfIt) {
            result.defaulted = missingKeys(file, [](const ConfigField& f) { return f.saved; });
            // The version list writes SoftVer: with it, VerNodo is not needed.
            if (file.value(Sets, QStringLiteral("SoftVer"))) result.defaulted.removeAll(NodeVersionKey);
            if (cut && !result.defaulted.contains(cut->key) &&
                !result.defaulted.contains(u'[' + cut->section + u']'))
                result.defaulted << cut->key;
        }
    }

    const form::MainForm& f = form_;
    NodeConfig c;
    c.blockFree = session_.allBlocks;
    // Files older than TcpPort leave the port as the window has it.
    c.tcpPort = wideFieldNumber(f.txtPort);
    // Files that do not name their node leave the node the window shows.
    if (f.opNodoEth.value() || f.opNodo232x485.value()) c.nodeType = f.opNodoEth.value() ? 4 : 1;
    if (f.cbSoftVer.listIndex() >= 0) c.softVer = qint16(f.cbSoftVer.listIndex());

    Reader r(file, form_, kind);
    for (const ConfigField& field : configFields()) r.read(field, c);
    QStringList fromFile;  // the node keys the file has, and takes
    if (const auto type = file.value(Sets, NodeTypeKey)) {
        const auto n = parseInteger(*type);
        if (n && (*n == 1 || *n == 4)) {
            c.nodeType = qint16(*n);
            fromFile << NodeTypeKey;
        } else {
            r.skipped << NodeTypeKey;
        }
    }
    // The settings file's SoftVer is written the moment the version list changes, VerNodo only
    // when the window is saved: there SoftVer is the newer of the two.
    const bool versionBySoftVer =
        kind == Kind::Settings && file.value(Sets, QStringLiteral("SoftVer")).has_value();
    if (const auto version = versionBySoftVer ? std::nullopt : file.value(Sets, NodeVersionKey)) {
        if (const auto position = versionPosition(*version)) {
            c.softVer = *position;
            fromFile << NodeVersionKey;
        } else {
            r.skipped << NodeVersionKey;
        }
    }
    // A file that names no node (one older than these keys) keeps the one shown, and the user is
    // told; a node key whose value is skipped is named with the other skipped values.
    const bool keptType = !file.value(Sets, NodeTypeKey);
    const bool keptVersion =
        !file.value(Sets, NodeVersionKey) &&
        (kind == Kind::Program || !file.value(Sets, QStringLiteral("SoftVer")));
    if (r.failed()) {
        result.status = LoadResult::Status::BadValue;
        result.key = r.badKey;
        return result;
    }
    const NodeConfig before = session_.config;
    session_.config = c;
    const bool wasLoading = session_.loading;
    session_.loading = true;
    afterFill_.clear();
    filling_ = true;
    result.skipped = r.skipped + fillWindow(before, r.skipped, fromFile);
    filling_ = false;
    if (kind == Kind::Program && (keptType || keptVersion))
        result.keptNode = nodeShown(form_, keptType, keptVersion);
    result.warnings = std::exchange(afterFill_, {});
    session_.loading = wasLoading;
    return result;
}

void ConfigFiles::warnAfterFill(const QString& title, const QString& text) {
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
        const int position = c.*value - offset;
        if (position >= 0 && list.setListIndex(position)) return;
        skipped << QLatin1String(name);
        record.*value = list.listIndex() >= 0 ? qint16(list.listIndex() + offset) : before.*value;
        if (list.listIndex() >= 0) list.setListIndex(list.listIndex());
    };

    // The node first: what it can take (high memory, for one) decides what the rest may hold.
    if (fromFile.contains(NodeTypeKey)) (c.nodeType == 4 ? f.opNodoEth : f.opNodo232x485).setValue(true);
    if (c.softVer >= 0 && c.softVer < f.cbSoftVer.count()) f.cbSoftVer.setListIndex(c.softVer);

    // Entry fields show the record; numbers the reading skipped leave their field as it is.
    for (const ConfigField& field : configFields())
        if (form::TextBox* entry = form::entryOf(f, field); entry && !keep.contains(field.key))
            entry->setText(field.text(c));
    select(f.cbPSerie, &NodeConfig::port, 1, "Port");
    select(f.cbMinutosPop, &NodeConfig::minPop, 0, "MinPop");
    f.chkAutenticacion.setValue(c.autenticar);
    for (int n = 0; n < MailAccounts; ++n) {
        f.chkAttachVar[n].setValue(c.mail[n].attch);
        showTrigger(f, n, c.trigger[n]);
    }
    showTrigger(f, PopTrigger, c.trigger[PopTrigger]);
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
    f.lstBlockFree.clear();
    for (const QString& block : freeBlocks) f.lstBlockFree.addItem(block);
    f.lstUsed.clear();
    for (const QString& block : blocks.lists.used) f.lstUsed.addItem(block);
    f.txtPri[0].setText(blocks.lists.priority1);
    f.txtPri[1].setText(blocks.lists.priority2);
    f.mnMemH.setChecked(blocks.highMemory);
    session_.memH = blocks.highMemory;
    // The record holds what the window shows, as for every other skipped value.
    record.blockFree = joinList(freeBlocks);
    record.blockUsed = joinList(blocks.lists.used);
    record.blockF1 = blocks.lists.priority1;
    record.blockF2 = blocks.lists.priority2;
    select(f.cbBaudios232, &NodeConfig::baud232, 0, "Baud232");
    select(f.cbBaudios485, &NodeConfig::baud485, 0, "Baud485");
    f.opPortPLC[1].setValue(true);
    if (c.port232 != 0) f.opPortPLC[0].setValue(true);
    select(f.cbId232, &NodeConfig::id232, 0, "Id232");
    select(f.cbId485, &NodeConfig::id485, 0, "Id485");
    select(f.cbSoftVer, &NodeConfig::softVer, 0, "SoftVer");
    // The node decides the PLC port where it has only one (an Ethernet node takes port B): the
    // record holds what the window shows, as "Salvar" and the image have it.
    record.port232 = f.opPortPLC[0].value() ? -1 : 0;
    return skipped;
}

void ConfigFiles::CollectSettings() {
    NodeConfig& c = session_.config;
    const form::MainForm& f = form_;
    // A list with nothing selected (a host that never chose, a skipped value) leaves the
    // record's value as it is: -1 is no position that a file may hold.
    const auto position = [](const form::ListControl& list, qint16& value, int offset) {
        if (list.listIndex() >= 0) value = qint16(list.listIndex() + offset);
    };
    for (const ConfigField& field : configFields()) {
        const form::TextBox* entry = form::entryOf(form_, field);
        if (!entry) continue;
        const QString shown = entry->text();
        if (field.kind == ConfigField::Kind::Text)
            field.setText(c, shown);
        else
            field.setNumber(c, leadingNumber(shown));
    }
    position(f.cbPSerie, c.port, 1);
    position(f.cbMinutosPop, c.minPop, 0);
    c.autenticar = qint16(f.chkAutenticacion.value());
    for (int n = 0; n < MailAccounts; ++n) {
        c.mail[n].attch = qint16(f.chkAttachVar[n].value());
        collectTrigger(f, n, c.trigger[n]);
        // With no account chosen the previous choice stays.
        if (f.opMailRta[n].value()) c.mailRta = qint16(n);
    }
    collectTrigger(f, PopTrigger, c.trigger[PopTrigger]);
    c.blockFree = joinList(f.lstBlockFree.items());
    c.blockUsed = joinList(f.lstUsed.items());
    c.blockF1 = f.txtPri[0].text();
    c.blockF2 = f.txtPri[1].text();
    position(f.cbBaudios232, c.baud232, 0);
    position(f.cbBaudios485, c.baud485, 0);
    position(f.cbId232, c.id232, 0);
    position(f.cbId485, c.id485, 0);
    c.port232 = f.opPortPLC[0].value() ? -1 : 0;
    if (f.opNodoEth.value() || f.opNodo232x485.value()) c.nodeType = f.opNodoEth.value() ? 4 : 1;
    position(f.cbSoftVer, c.softVer, 0);
}

SaveResult ConfigFiles::CollectAndSaveSettings() {
    if (!session_.savesSettings) return {};
    CollectSettings();
    return SaveConfig(session_.settingsPath());
}

void ConfigFiles::reportSkipped(const QString& title, const QString& path,
                                const QStringList& keys) {
    if (keys.isEmpty()) return;
    messages_.warning(title, QStringLiteral("El archivo \"%1\" se cargó, pero estos valores están "
                                            "fuera de su lista, de su rango o de su largo y no "
                                            "se cargaron (esos campos conservan lo que tenían): "
                                            "%2.")
                                 .arg(path, keys.join(QStringLiteral(", "))));
}

void ConfigFiles::reportLoaded(const QString& title, const QString& path, const LoadResult& r) {
    for (const LoadResult::Warning& w : r.warnings) messages_.warning(w.title, w.text);
    reportSkipped(title, path, r.skipped);
}

bool ConfigFiles::loadProgramFile(const QString& path, LoadResult* result, bool tellKeptNode) {
    const LoadResult r = LoadConfig(path, Kind::Program);
    if (result) *result = r;
    return reportProgramLoad(path, r, tellKeptNode);
}

bool ConfigFiles::loadProgram(const IniFile& file, const QString& name, LoadResult* result,
                              bool tellKeptNode) {
    const LoadResult r = loadFrom(file, Kind::Program);
    if (result) *result = r;
    return reportProgramLoad(name, r, tellKeptNode);
}

bool ConfigFiles::reportProgramLoad(const QString& path, const LoadResult& r, bool tellKeptNode) {
    const QString title = QStringLiteral("Cargar programa");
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
    if (tellKeptNode && !r.keptNode.isEmpty())
        messages_.information(title, QStringLiteral("El archivo \"%1\" no indica para qué nodo es: "
                                                    "se mantiene %2.")
                                         .arg(path, r.keptNode));
    form_.lstUsed.setListIndex(0);
    return true;
}

bool ConfigFiles::saveProgramFile(const QString& path) {
    const QString title = QStringLiteral("Salvar programa");
    const auto refuse = [&](const SaveResult& r) {
        const QString shown = r.path.isEmpty() ? path : r.path;
        messages_.warning(
            title,
            r.cause == files::Cause::NotOurs
                ? QStringLiteral("El archivo \"%1\" %2. No se guardó nada.").arg(shown, r.error)
                : QStringLiteral("No se pudo guardar el archivo \"%1\": %2.").arg(shown, r.error));
        return false;
    };
    // What would refuse the program refuses it before anything is written, the settings file
    // included.
    if (const files::Error e = files::check(path, fileKind(Kind::Program)); e.failed())
        return refuse(SaveResult::of(e));
    const SaveResult settings = CollectAndSaveSettings();
    if (!settings.ok)
        qCWarning(lcConfig) << "settings file not saved:" << session_.settingsPath()
                            << settings.error;
    const SaveResult r = SaveConfig(path, Kind::Program);
    return r.ok || refuse(r);
}

QString ConfigFiles::badCopyPath(const QString& path) {
    QString bad = path + QStringLiteral(".bad");
    // An earlier damaged copy is evidence too: never replace it.
    for (int n = 1; QFile::exists(bad); ++n) bad = path + QStringLiteral(".bad.%1").arg(n);
    return bad;
}

void ConfigFiles::loadSettingsAtStartUp() {
    const QString title = QStringLiteral("Configuración");
    const QString path = session_.settingsPath();
    // A first start has no settings file: every value is a default, and nothing to say.
    const bool existed = QFile::exists(path);
    LoadResult r = LoadConfig(path);
    if (!r.ok()) {
        const QString why = r.status == LoadResult::Status::BadValue
                                ? QStringLiteral("el valor de la clave %1 no es válido").arg(r.key)
                                : r.error;
        const QString bad = badCopyPath(path);
        QString text;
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
        r = loadFrom(IniFile(), Kind::Settings);
    } else if (existed && !r.defaulted.isEmpty()) {
        constexpr int Named = 8;
        QString which = r.defaulted.mid(0, Named).join(QStringLiteral(", "));
        if (r.defaulted.size() > Named)
            which += QStringLiteral(" y %1 más").arg(r.defaulted.size() - Named);
        messages_.information(title, QStringLiteral("El archivo de configuración \"%1\" no tiene "
                                                    "todos los valores: se tomaron los valores "
                                                    "iniciales de %2.")
                                         .arg(path, which));
    }
    reportLoaded(title, path, r);
}

void ConfigFiles::loadDefaults() {
    reportLoaded(QStringLiteral("Configuración"), QString(), loadFrom(IniFile(), Kind::Settings));
}

bool ConfigFiles::saveSettingsAtShutdown() {
    const SaveResult r = CollectAndSaveSettings();
    if (!r.ok)
        qCWarning(lcConfig) << "settings file not saved at closing:" << session_.settingsPath()
                            << r.error;
    return r.ok;
}

}  // namespace brisa
