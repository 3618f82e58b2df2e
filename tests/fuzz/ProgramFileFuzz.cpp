// Program files loaded the way "Car&gar " loads them (ConfigFiles::loadProgram, after the
// file is read), on a configurator set up as the window's start-up leaves it. Whatever the
// file holds:
//  - a refused file leaves the record and the window as they were, and the user is told;
//  - a loaded file leaves every field of the record's description (ConfigFields) inside its
//    domain, every list selection inside its list, and the block program keeping its
//    invariant (BlockLists.h) with high memory on exactly when a high block is listed; every
//    value outside them is skipped and named in a message;
//  - the window, saved as "Salvar" saves it and loaded again, comes back the same and without
//    any message (texts as the code page holds them);
//  - compiling and building every block of the image from it never fails;
//  - the file cut short (at a place the input picks, a line end every other time) is refused
//    or, loaded on the same start, gives exactly the whole file's record: a cut file never
//    passes for another configuration (unless the cut changes how its bytes read: the bytes
//    alone tell UTF-8 from the code page).

// The input is the file itself; its length being odd picks the Ethernet node type. The core
// is built once and reset after every input that changed it (FuzzApp::reset); files stay in
// memory (reading one from disk is IniFile::load, which the ini_file target and the unit
// tests cover).
#include <QCoreApplication>
#include <algorithm>

#include "BlockLists.h"
#include "ConfigFields.h"
#include "ConfigFiles.h"
#include "FormSnapshot.h"
#include "FuzzApp.h"
#include "IniFile.h"
#include "NumberText.h"
#include "compiler/Image.h"
#include "form/FormFields.h"

namespace {

fuzz::FuzzApp* core = nullptr;

void broken(const QString& what) { fuzz::broken("program file", what); }

QString asTheCodePageHoldsIt(const QString& text) {
    // Plain ASCII is held as it is: only the other texts go through the code page.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return text;
    return brisa::IniFile::decode(brisa::IniFile::encode(text));
}

fuzz::WindowState asTheCodePageHoldsIt(fuzz::WindowState state) {
    for (QVariant& v : state) {
        if (v.typeId() == QMetaType::QString) {
            v = asTheCodePageHoldsIt(v.toString());
        } else if (v.typeId() == QMetaType::QStringList) {
            QStringList items = v.toStringList();
            for (QString& item : items) item = asTheCodePageHoldsIt(item);
            v = items;
        }
    }
    return state;
}

// What breaks a field's domain or the block program's invariant in the window; empty when
// nothing does.
QString outsideTheDescription(brisa::App& app) {
    brisa::form::MainForm& form = app.form;
    for (const brisa::ConfigField& field : brisa::configFields()) {
        const brisa::form::TextBox* entry = brisa::form::entryOf(form, field);
        if (!entry) continue;
        const QString shown = entry->text();
        if (!field.accepts(shown)) return field.key + QStringLiteral(" shows ") + shown;
    }
    const brisa::BlockLists lists{form.lstBlockFree.items(), form.lstUsed.items(),
                                  form.txtPri[0].text(), form.txtPri[1].text()};
    if (app.session.memH != form.mnMemH.checked())
        return QStringLiteral("the high-memory flag and its menu differ");
    const QStringList faults = brisa::blockListFaults(lists, app.session.memH);
    if (!faults.isEmpty()) return faults.join(QStringLiteral("; "));
    const QStringList all =
        lists.freeList + lists.used + QStringList{lists.priority1, lists.priority2};
    const bool anyHigh = std::any_of(all.begin(), all.end(), [](const QString& e) {
        const auto n = brisa::blockNumber(e);
        return n && brisa::isHighBlock(*n);
    });
    if (app.session.memH && !anyHigh) return QStringLiteral("high memory on without a high block");
    return {};
}

// The keys of `file` whose value lies outside its list or its entry field's range: what a
// load must skip and name.
QStringList outOfRange(const brisa::IniFile& ini, const brisa::form::MainForm& form) {
    using brisa::form::ListControl;
    using brisa::form::TextBox;
    QStringList keys;
    const auto field = [&](const char* section, const QString& key, const TextBox& box) {
        const auto text = ini.value(QLatin1String(section), key);
        if (!text) return;
        const auto n = brisa::parseInteger(*text);  // not a number: a huge one, as it loaded
        const auto range = box.range();
        if (!n || (range && (*n < range->min || *n > range->max))) keys << key;
    };
    const auto position = [&](const char* section, const char* key, const ListControl& list,
                              int offset) {
        const auto text = ini.value(QLatin1String(section), QLatin1String(key));
        const auto n = text ? brisa::parseInteger(*text) : std::nullopt;
        if (n && (*n - offset < 0 || *n - offset >= list.count())) keys << QLatin1String(key);
    };
    for (int i = 0; i < 4; ++i) {
        field("Net", QStringLiteral("%1IP").arg(i), form.txtIP[i]);
        field("Net", QStringLiteral("%1MASK").arg(i), form.txtMsk[i]);
        field("Net", QStringLiteral("%1Gate").arg(i), form.txtGW[i]);
    }
    field("Net", QStringLiteral("TcpPort"), form.txtPort);
    for (int n = 0; n < brisa::TriggerSets; ++n) {
        field("Net", QStringLiteral("%1VrTr").arg(n), form.txtTriggerMail[n]);
        field("Net", QStringLiteral("%1VlTr").arg(n), form.txtValTriggerMail[n]);
        if (n < brisa::MailAccounts)
            field("Net", QStringLiteral("%1VarAttch").arg(n), form.txtVarAttach[n]);
    }
    position("Sets", "Port", form.cbPSerie, 1);
    // A program file names its version in "VerNodo"; "SoftVer" is the settings file's.
    const auto named = ini.value(QStringLiteral("Sets"), QStringLiteral("VerNodo"));
    if (named && !brisa::versionPosition(*named)) keys << QStringLiteral("VerNodo");
    position("Net", "MinPop", form.cbMinutosPop, 0);
    position("Prog", "Baud232", form.cbBaudios232, 0);
    position("Prog", "Baud485", form.cbBaudios485, 0);
    position("Prog", "Id232", form.cbId232, 0);
    position("Prog", "Id485", form.cbId485, 0);
    // A text its field cannot hold whole: too long, characters the field refuses, or (read as
    // UTF-8) characters the node's code page lacks.
    for (const brisa::ConfigField& f : brisa::configFields()) {
        if (f.kind != brisa::ConfigField::Kind::Text) continue;
        const auto text = ini.value(f.section, f.key);
        if (text && (!TextBox::withinLimits(*text, f.maxLength, f.alphanumeric, std::nullopt) ||
                     (ini.encoding() == brisa::IniFile::Encoding::Utf8 &&
                      !brisa::IniFile::codePageHolds(*text))))
            keys << f.key;
    }
    const auto rta = ini.value(QStringLiteral("Net"), QStringLiteral("MailRta"));
    const auto n = rta ? brisa::parseInteger(*rta) : std::nullopt;
    if (n && (*n < 0 || *n >= brisa::MailAccounts)) keys << QStringLiteral("MailRta");
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    core = new fuzz::FuzzApp;
    return 0;
}

namespace {

// Whether the input changed the core (a refused file leaves it as it was, and that is checked).
bool check(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzApp& f = *core;
    brisa::App& app = *f.app;
    brisa::form::MainForm& form = app.form;
    if (size % 2) form.opNodoEth.setValue(true);

    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const brisa::IniFile input = brisa::IniFile::fromBytes(bytes);
    const fuzz::WindowState window = fuzz::windowState(form);
    const brisa::NodeConfig record = app.session.config;
    if (!app.files.loadProgram(input, QStringLiteral("entrada.nod"))) {
        if (fuzz::windowState(form) != window)
            broken(QStringLiteral("a refused file changed the window"));
        if (!(app.session.config == record))
            broken(QStringLiteral("a refused file changed the record"));
        if (f.messages.shown.isEmpty())
            broken(QStringLiteral("a file was refused without a message"));
        f.messages.shown.clear();
        return size % 2 != 0;
    }
    const brisa::NodeConfig whole = app.session.config;
    if (const QString bad = fuzz::windowOutOfRange(form); !bad.isEmpty())
        broken(QStringLiteral("after a load the window shows ") + bad);
    if (const QString bad = outsideTheDescription(app); !bad.isEmpty())
        broken(QStringLiteral("after a load: ") + bad);
    const QString told = f.messages.shown.join(u'\n');
    for (const QString& key : outOfRange(input, form))
        if (!told.contains(QStringLiteral(" ") + key + u',') &&
            !told.contains(QStringLiteral(" ") + key + u'.'))
            broken(QStringLiteral("the value of ") + key +
                   QStringLiteral(" was skipped without a word: ") + told);

    // "Salvar" into a new file (the window into the record, the record into the file), then
    // "Cargar" of its bytes.
    const fuzz::WindowState loaded = asTheCodePageHoldsIt(fuzz::windowState(form, true));
    f.messages.shown.clear();
    app.files.CollectSettings();
    brisa::IniFile saved;
    app.files.writeRecord(saved);
    // A program file names its node: loading it back selects the same type and version. Texts
    // whose bytes in the code page happen to form UTF-8 ("Ã©") are read back as UTF-8: the
    // limit of telling the two apart by the bytes alone, not checked here.
    const brisa::IniFile back = brisa::IniFile::fromBytes(saved.toBytes());
    const bool readsBack = back.encoding() == brisa::IniFile::Encoding::Windows1252;
    if (!app.files.loadProgram(back, QStringLiteral("salvado.nod")) && readsBack)
        broken(QStringLiteral("what was saved is refused: ") + f.messages.shown.join(u' '));
    if (readsBack && !f.messages.shown.isEmpty())
        broken(QStringLiteral("loading what was saved is not quiet: ") +
               f.messages.shown.join(u' '));
    if (const fuzz::WindowState reloaded = fuzz::windowState(form, true);
        readsBack && reloaded != loaded)
        broken(QStringLiteral("the window does not come back the same: ") +
               fuzz::windowDiff(form, loaded, reloaded));

    // "Compilar", and every block "Programar" would send.
    form.cmdCompilar.press();
    const auto image = brisa::compiler::buildImage(app.session.hardVer, app.session.softVer,
                                                   brisa::exchange::imageSnapshot(form));
    if (image.isEmpty()) broken(QStringLiteral("no block to send"));

    // The same file cut short, loaded on the start the whole one was loaded on.
    std::size_t mix = size;
    for (std::size_t i = 0; i < size; ++i) mix = mix * 31 + data[i];
    qsizetype cut = qsizetype(mix % size);
    if (mix & 1) {
        const qsizetype end = bytes.indexOf('\n', cut);
        if (end >= 0) cut = end + 1;
    }
    if (cut < qsizetype(size)) {
        f.reset("program file");
        if (size % 2) form.opNodoEth.setValue(true);
        const brisa::IniFile part = brisa::IniFile::fromBytes(bytes.left(cut));
        if (app.files.loadProgram(part, QStringLiteral("cortado.nod")) &&
            part.encoding() == input.encoding() && !(app.session.config == whole))
            broken(
                QStringLiteral("a file cut at byte %1 loaded as another configuration").arg(cut));
    }
    return true;
}

}  // namespace

// The core goes back to its start-up state after every input that changed it, so that the
// next input finds it as the first one did, and so that what an input built is freed within
// its own run (else libFuzzer takes the growth for a leak and runs the input again to look
// for one).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (check(data, size)) core->reset("program file");
    return 0;
}
