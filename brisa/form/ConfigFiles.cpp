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
#include "RecordFile.h"

Q_LOGGING_CATEGORY(lcConfig, "brisa.config")

namespace brisa {

namespace {

const QString Sets = QStringLiteral("Sets");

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
    if (version) kept << QStringLiteral("la versión de software %1").arg(f.cbSoftVer.text());
    return kept.join(QStringLiteral(" y "));
}

qint32 wideFieldNumber(const form::TextBox& t) {
    return qint32(std::clamp<qint64>(leadingNumber(t.text()), INT32_MIN, INT32_MAX));
}

// What the window shows for a field: the text of its entry field.
RecordReader::Shown shownIn(const form::MainForm& f) {
    return [&f](const ConfigField& field) -> std::optional<QString> {
        if (const form::TextBox* entry = form::entryOf(f, field)) return entry->text();
        return std::nullopt;
    };
}

}  // namespace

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
    RecordReader r(file, Kind::Program, shownIn(form_));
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
        const ConfigField* cut = unended && unended->contains(u'=')
                                     ? configField(unended->left(unended->indexOf(u'=')).trimmed())
                                     : nullptr;
        const auto& fields = configFields();
        const bool someOfIt =
            (cut && cut->saved) ||
            std::any_of(fields.begin(), fields.end(), [&file](const ConfigField& f) {
                return f.saved && file.value(f.section, f.key);
            });
        if (someOfIt) {
            result.defaulted = missingKeys(file, [](const ConfigField& f) { return f.saved; });
            // The version list writes SoftVer: with it, VerNodo is not needed.
            if (file.value(Sets, QStringLiteral("SoftVer")))
                result.defaulted.removeAll(NodeVersionKey);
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

    RecordReader r(file, kind, shownIn(form_));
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
    result.skipped = r.skipped + form::fillForm(form_, session_, before, r.skipped,
                                                fromFile.contains(NodeTypeKey));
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

void ConfigFiles::CollectSettings() { form::collectForm(form_, session_.config); }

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
            messages_.warning(title,
                              QStringLiteral("El archivo \"%1\" no es un programa de Brisa o "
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
