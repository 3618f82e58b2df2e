#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include "ConfigFields.h"
#include "FileTargets.h"
#include "ModelFixture.h"
#include "ProgramFiles.h"

using namespace brisa;

namespace {

class ConfigFilesTest : public ModelFixture {};

// The program file of a known record, byte for byte.
QByteArray knownFile() {
    QByteArray b =
        "[Sets]\r\nBaudios=4800\r\nPort=3\r\nTipoNodo=1\r\nVerNodo=1.50\r\n"
        "[Net]\r\n0IP=192\r\n0MASK=255\r\n0Gate=10\r\n1IP=168\r\n1MASK=255\r\n1Gate=0\r\n"
        "2IP=1\r\n2MASK=255\r\n2Gate=0\r\n3IP=20\r\n3MASK=0\r\n3Gate=1\r\n"
        "From=nodo@ejemplo.com\r\nPass=se\xf1"
        "a\x80\r\nPOP=pop.x\r\nSMTP=smtp.x\r\nUsser=Jos\xe9\r\n"
        "MinPop=8\r\nNodoPASS=Ab1Z\r\nMailRta=2\r\nAutenticar=1\r\nTcpPort=8080\r\n";
    for (int n = 0; n < 5; ++n) {
        const QByteArray d = QByteArray::number(n);
        b += d + "Msg=" + (n == 0 ? QByteArray("Alarma: \xe1rea 1") : QByteArray()) + "\r\n";
        b += d + "Dst=" + (n == 0 ? QByteArray("op@x") : QByteArray()) + "\r\n";
        b += d + "Subject=\r\n";
        b += d + "VrTr=" + (n == 0 ? "511" : "0") + "\r\n";
        b += d + "VlTr=" + (n == 0 ? "40000" : "0") + "\r\n";
        b += d + "VarAttch=0\r\n" + d + "Attch=" + (n == 0 ? "1" : "0") + "\r\n";
        b += d + "MBit=" + (n == 0 ? "False" : "True") + "\r\n";
        b += d + "MByte=False\r\n";
        b += d + "MWord=" + (n == 0 ? "True" : "False") + "\r\n";
        b += d + "Menor=False\r\n" + d + "Igual=True\r\n" + d + "Mayor=False\r\n";
    }
    b += "5MBit=True\r\n5MByte=False\r\n5MWord=False\r\n5Menor=True\r\n5Igual=False\r\n"
         "5Mayor=False\r\n5VrTr=7\r\n5VlTr=65535\r\n"
         "[Prog]\r\nBlockFree=000,001,\r\nBlockUsed=005,006,\r\nBlockF1=009\r\nBlockF2=\r\n"
         "Baud232=3\r\nBaud485=5\r\nPort232=-1\r\nId232=1\r\nId485=254\r\n";
    return b;
}

NodeConfig knownRecord() {
    NodeConfig c;
    c.port = 3;
    c.ip = {192, 168, 1, 20};
    c.mask = {255, 255, 255, 0};
    c.gate = {10, 0, 0, 1};
    c.from = "nodo@ejemplo.com";
    c.pass = "seña€";
    c.pop = "pop.x";
    c.smtp = "smtp.x";
    c.usser = "José";
    c.minPop = 8;
    c.nodoPass = "Ab1Z";
    c.mailRta = 2;
    c.autenticar = 1;
    c.tcpPort = 8080;
    c.mail[0] = {"Alarma: área 1", "op@x", "", 0, 1};
    c.trigger[0] = {511, 40000, false, false, true, false, true, false};
    c.trigger[5] = {7, 65535, true, false, false, true, false, false};
    c.blockFree = "000,001,";
    c.blockUsed = "005,006,";
    c.blockF1 = "009";
    c.baud232 = 3;
    c.baud485 = 5;
    c.port232 = -1;
    c.id232 = 1;
    c.id485 = 254;
    return c;
}

}  // namespace

TEST_F(ConfigFilesTest, SaveConfigWritesTheKnownFileByteForByte) {
    session.config = knownRecord();
    const QString path = filePath("conocido.nod");
    ASSERT_TRUE(files.SaveConfig(path).ok);
    EXPECT_EQ(read(path), knownFile());
}

TEST_F(ConfigFilesTest, LoadConfigReadsTheKnownFileIntoRecordAndWindow) {
    const QString path = filePath("conocido.nod");
    write(path, knownFile());
    const LoadResult r = files.LoadConfig(path);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.skipped.isEmpty());
    EXPECT_EQ(session.config, knownRecord());
    EXPECT_EQ(form.txtAutPass.text(), QStringLiteral("seña€"));
    EXPECT_EQ(form.txtAutUser.text(), QStringLiteral("José"));
    EXPECT_EQ(form.txtMensaje[0].text(), QStringLiteral("Alarma: área 1"));
    EXPECT_EQ(form.txtIP[0].text(), QStringLiteral("192"));
    EXPECT_EQ(form.txtMsk[3].text(), QStringLiteral("0"));
    EXPECT_EQ(form.txtPort.text(), QStringLiteral("8080"));
    EXPECT_EQ(form.txtValTriggerMail[0].text(), QStringLiteral("40000"));
    EXPECT_EQ(form.txtValTriggerMail[5].text(), QStringLiteral("65535"));
    EXPECT_TRUE(form.opVarTipoWord[0].value());
    EXPECT_FALSE(form.opVarTipoBit[0].value());
    EXPECT_TRUE(form.opValMenor[5].value());
    EXPECT_EQ(form.mailRtaGroup.selected(), 2);
    EXPECT_EQ(form.chkAttachVar[0].value(), 1);
    EXPECT_EQ(form.lstBlockFree.items(), QStringList({"000", "001"}));
    EXPECT_EQ(form.lstUsed.items(), QStringList({"005", "006"}));
    EXPECT_EQ(form.txtPri[0].text(), QStringLiteral("009"));
    EXPECT_EQ(form.cbBaudios232.text(), QStringLiteral("4800"));
    EXPECT_EQ(form.cbBaudios485.text(), QStringLiteral("19200"));
    EXPECT_TRUE(form.opPortPLC[0].value());
    EXPECT_EQ(form.cbId232.text(), QStringLiteral("2"));
    EXPECT_EQ(form.cbId485.text(), QStringLiteral("255"));
    EXPECT_EQ(form.cbSoftVer.text(), QStringLiteral("1.50"));
    EXPECT_EQ(form.cbPSerie.text(), QStringLiteral("COM3:"));
    EXPECT_EQ(form.lbPortPC.caption(), QStringLiteral("PC COM3:"));
    EXPECT_EQ(pcPorts.last(), 3);
    EXPECT_TRUE(form.frPopPLC.enabled());
    EXPECT_TRUE(form.pnlAutent.enabled());
    EXPECT_FLOAT_EQ(session.softVer, 1.5f);
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(ConfigFilesTest, FileWithoutKeysGivesTheDefaults) {
    form.txtPort.setText("502");
    ASSERT_TRUE(files.LoadConfig(filePath("vacio.nod")).ok());
    NodeConfig expected;
    expected.blockFree = allBlocksList();
    EXPECT_EQ(session.config, expected);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(form.txtMsk[i].text(), QStringLiteral("0"));
    for (int n = 0; n < TriggerSets; ++n) {
        EXPECT_TRUE(form.opVarTipoBit[n].value());
        EXPECT_TRUE(form.opValIgual[n].value());
    }
    EXPECT_EQ(form.lstBlockFree.count(), 32);
    EXPECT_EQ(form.lstUsed.count(), 0);
    EXPECT_EQ(form.cbBaudios232.text(), QStringLiteral("600"));
    EXPECT_TRUE(form.opPortPLC[1].value());
    EXPECT_EQ(form.cbId232.text(), QStringLiteral("2"));
    EXPECT_EQ(form.cbPSerie.text(), QStringLiteral("COM1:"));
    EXPECT_EQ(form.mailRtaGroup.selected(), 0);
}

TEST_F(ConfigFilesTest, ProgramFileRoundTripRestoresEveryWindowField) {
    fillEveryField();
    const QString path = filePath("todo.nod");
    ASSERT_TRUE(files.saveProgramFile(path));
    const QStringList saved = windowState();

    // Move every field elsewhere, then load the file back.
    ModelFixture::write(filePath("otro.nod"), "");
    ASSERT_TRUE(files.LoadConfig(filePath("otro.nod")).ok());
    form.txtPort.setText("1");
    ASSERT_NE(windowState(), saved);

    ASSERT_TRUE(files.loadProgramFile(path));
    QStringList expected = saved;
    // "Cargar" selects the first used block.
    const qsizetype used = expected.indexOf("lstUsed=-1:007|005|200");
    ASSERT_GE(used, 0);
    expected[used] = "lstUsed=0:007|005|200";
    const QStringList loaded = windowState();
    ASSERT_EQ(loaded.size(), expected.size());
    for (int i = 0; i < loaded.size(); ++i) EXPECT_EQ(loaded[i], expected[i]);
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(ConfigFilesTest, SavedFileKeepsWhatItDoesNotOwn) {
    const QString path = settingsPath();
    write(path, "; notas del instalador\n[Sets]\nSoftVer=73\nBaudios=9600\n[Extra]\nA=\"1\"\n");
    ASSERT_TRUE(files.LoadConfig(path).ok());
    ASSERT_TRUE(files.CollectAndSaveSettings().ok);
    const IniFile f = *IniFile::load(path);
    EXPECT_EQ(f.value("Sets", "SoftVer"), QStringLiteral("73"));
    EXPECT_EQ(f.value("Sets", "Baudios"), QStringLiteral("9600"));  // not from the window
    EXPECT_EQ(f.value("Extra", "A"), QStringLiteral("\"1\""));
    EXPECT_TRUE(read(path).startsWith("; notas del instalador\r\n[Sets]\r\n"));
}

// One row per kind of entry a list may hold: what the window shows after the load, and which
// entries the load skipped and named. Each block ends up in at most one place.
TEST_F(ConfigFilesTest, BlockListsOnLoad) {
    struct Case {
        const char* free;
        const char* used;
        const char* f1;
        const char* f2;
        QStringList freeItems;
        QStringList usedItems;
        const char* pri1;
        const char* pri2;
        QStringList skipped;
        bool memH;
    };
    const Case cases[] = {
        {"003,007,", "", "", "", {"003", "007"}, {}, "", "", {}, false},
        // A used block leaves the free list without a word: files have always meant that.
        {"003,007,", "007,", "", "", {"003"}, {"007"}, "", "", {}, false},
        // An entry is three digits, as the lists write it: anything else is named, never
        // dropped without a word nor taken for another block ("01" is not 001).
        {"3,7,", "", "", "", {}, {}, "", "", {"BlockFree 3", "BlockFree 7"}, false},
        {"000,001,",
         "00,01,1,",
         "",
         "",
         {"000", "001"},
         {},
         "",
         "",
         {"BlockUsed 00", "BlockUsed 01", "BlockUsed 1"},
         false},
        {"000,001,", "", "01", "", {"000", "001"}, {}, "", "", {"BlockF1 01"}, false},
        {"", "0005,005 ,", "", "", {}, {}, "", "", {"BlockUsed 0005", "BlockUsed 005"}, false},
        // The last entry without its comma is still an entry.
        {"000,001,002", "", "", "", {"000", "001", "002"}, {}, "", "", {}, false},
        {"007,003,010,", "", "", "", {"003", "007", "010"}, {}, "", "", {}, false},
        // Entries that are no block 0..255.
        {"",
         "005,999,abc,-3,,",
         "300",
         "",
         {},
         {"005"},
         "",
         "",
         {"BlockF1 300", "BlockUsed 999", "BlockUsed abc", "BlockUsed -3", "BlockUsed \"\""},
         false},
        // A block listed twice, or used and priority at once: the first claim keeps it.
        {"005,005,", "", "", "", {"005"}, {}, "", "", {"BlockFree 005"}, false},
        {"", "005,006,005,", "", "", {}, {"005", "006"}, "", "", {"BlockUsed 005"}, false},
        {"",
         "005,006,",
         "005",
         "006",
         {},
         {},
         "005",
         "006",
         {"BlockUsed 005", "BlockUsed 006"},
         false},
        {"", "", "009", "009", {}, {}, "009", "", {"BlockF2 009"}, false},
        // High blocks switch high memory on, where the node has it.
        {"031,200,005,", "", "", "", {"005", "031", "200"}, {}, "", "", {}, true},
        {"", "200,", "", "255", {}, {"200"}, "", "255", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.free << " / " << c.used << " / " << c.f1 << " / " << c.f2);
        write(filePath("b.nod"), QByteArray("[Prog]\nBlockFree=") + c.free + "\nBlockUsed=" +
                                     c.used + "\nBlockF1=" + c.f1 + "\nBlockF2=" + c.f2 + "\n");
        const LoadResult r = files.LoadConfig(filePath("b.nod"));
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(form.lstBlockFree.items(), c.freeItems);
        EXPECT_EQ(form.lstUsed.items(), c.usedItems);
        EXPECT_EQ(form.txtPri[0].text(), QString(c.pri1));
        EXPECT_EQ(form.txtPri[1].text(), QString(c.pri2));
        EXPECT_EQ(r.skipped, c.skipped);
        EXPECT_EQ(form.mnMemH.checked(), c.memH);
        EXPECT_EQ(session.memH, c.memH);
        // The record holds what the window shows: saving writes no skipped entry back.
        const NodeConfig loaded = session.config;
        files.CollectSettings();
        EXPECT_EQ(session.config.blockFree, loaded.blockFree);
        EXPECT_EQ(session.config.blockUsed, loaded.blockUsed);
        EXPECT_EQ(session.config.blockF1, loaded.blockF1);
        EXPECT_EQ(session.config.blockF2, loaded.blockF2);
    }
}

// A node without high memory (the menu disabled): high blocks are skipped and named.
TEST_F(ConfigFilesTest, HighBlocksOfANodeWithoutHighMemoryAreSkipped) {
    form.mnMemH.setEnabled(false);
    write(filePath("alta.nod"),
          programFile("[Prog]\nBlockFree=001,192,\nBlockUsed=200,002,\nBlockF1=255\n"));
    messages.messages.clear();
    ASSERT_TRUE(files.loadProgramFile(filePath("alta.nod")));
    EXPECT_EQ(form.lstBlockFree.items(), QStringList({"001"}));
    EXPECT_EQ(form.lstUsed.items(), QStringList({"002"}));
    EXPECT_EQ(form.txtPri[0].text(), QString());
    EXPECT_FALSE(form.mnMemH.checked());
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].text.endsWith(": BlockF1 255, BlockUsed 200, BlockFree 192."))
        << messages.messages[0].text.toStdString();
}

TEST_F(ConfigFilesTest, FlagAndNumberFormatsOnLoad) {
    struct Case {
        const char* line;
        bool mBit;
    };
    for (const Case& c :
         {Case{"0MBit=TRUE", true}, Case{"0MBit=false", false}, Case{"0MBit=0", false},
          Case{"0MBit=-1", true}, Case{"0MBit= True ", true}, Case{"0mbit=FaLsE", false}}) {
        write(filePath("f.nod"), QByteArray("[net]\n") + c.line + "\n0VlTr=+40000\n");
        ASSERT_TRUE(files.LoadConfig(filePath("f.nod")).ok()) << c.line;
        EXPECT_EQ(session.config.trigger[0].mBit, c.mBit) << c.line;
        EXPECT_EQ(session.config.trigger[0].vlTr, 40000);
    }
}

TEST_F(ConfigFilesTest, DamagedProgramFileIsRefusedAndChangesNothing) {
    fillEveryField();
    files.CollectSettings();
    const NodeConfig before = session.config;
    const QStringList window = windowState();
    const QByteArray settings = read(settingsPath());
    struct Case {
        const char* file;
        const char* key;
    };
    const Case cases[] = {
        {"[Sets]\nPort=dos\n", "Port"},
        {"[Sets]\nPort=\n", "Port"},
        {"[Sets]\nPort=1.5\n", "Port"},
        {"[Net]\nTcpPort=5O2\n", "TcpPort"},  // a letter O: not a number at all
        {"[Net]\n4MWord=si\n", "4MWord"},
        {"[Net]\n5VlTr=1e3\n", "5VlTr"},
        {"[Prog]\nBlockUsed=001,\nId485=x\n", "Id485"},  // after a good value
    };
    for (const Case& c : cases) {
        const QString path = filePath("malo.nod");
        write(path, programFile(c.file));
        messages.messages.clear();
        EXPECT_FALSE(files.loadProgramFile(path)) << c.file;
        EXPECT_EQ(session.config, before) << c.file;
        EXPECT_EQ(windowState(), window) << c.file;
        ASSERT_EQ(messages.messages.size(), 1) << c.file;
        EXPECT_TRUE(messages.messages[0].text.contains(path));
        EXPECT_TRUE(messages.messages[0].text.contains(QString(" %1 ").arg(c.key)))
            << messages.messages[0].text.toStdString();
    }
    EXPECT_EQ(read(settingsPath()), settings);
}

// A settings file cut short anywhere still starts the program: every key whose line is there
// whole takes its value, and every other one (a last line without its end too: its value may
// be cut) takes its default and is named among the defaults.
TEST_F(ConfigFilesTest, ACutSettingsFileTakesWholeLinesAndNamesTheRestAsDefaults) {
    const QByteArray whole = knownFile();
    const NodeConfig known = knownRecord();
    NodeConfig defaults;
    defaults.blockFree = allBlocksList();
    const QString path = filePath("cortado.ini");
    for (int cut = 0; cut < whole.size(); cut += 5) {
        SCOPED_TRACE(cut);
        const QByteArray bytes = whole.left(cut);
        write(path, bytes);
        const LoadResult r = files.LoadConfig(path);
        ASSERT_TRUE(r.ok());
        const auto lineOf = [&](const ConfigField& field) {
            return "\n" + IniFile::encode(field.key + u'=' + field.text(known)) + "\r";
        };
        // A file with none of the configuration is a new one: nothing to say.
        const auto& fields = configFields();
        const QByteArray last = bytes.mid(bytes.lastIndexOf('\n') + 1);
        const ConfigField* lastField =
            last.contains('=') ? configField(QString::fromLatin1(last.left(last.indexOf('='))))
                               : nullptr;
        const bool someKey = (lastField && lastField->saved) ||
                             std::any_of(fields.begin(), fields.end(), [&](const ConfigField& f) {
                                 return f.saved && bytes.contains(lineOf(f));
                             });
        if (!someKey) {
            EXPECT_TRUE(r.defaulted.isEmpty());
        }
        for (const ConfigField& field : configFields()) {
            if (!field.saved) continue;
            if (bytes.contains(lineOf(field))) {
                EXPECT_EQ(field.text(session.config), field.text(known)) << field.key.toStdString();
            } else {
                // The node and the TCP port of an older file stay as the window has them.
                if (!field.laterKey) {
                    EXPECT_EQ(field.text(session.config), field.text(defaults))
                        << field.key.toStdString();
                }
                const QString section = u'[' + field.section + u']';
                if (someKey) {
                    EXPECT_TRUE(r.defaulted.contains(field.key) || r.defaulted.contains(section))
                        << field.key.toStdString()
                        << " not named: " << r.defaulted.join(' ').toStdString();
                }
            }
        }
    }
}

// Every cut of a saved program file of either node type, at each line end and inside each
// line (the last value too), is refused, saying the file looks cut and changing nothing, or
// loads to exactly the whole file's configuration: only the cut of the last line end does.
TEST_F(ConfigFilesTest, EveryCutOfAProgramFileIsRefusedOrLoadsTheWholeFile) {
    // A file of the program before this one, and two that this one saved.
    const struct {
        const char* name;
        bool namesItsNode;  // an older file keeps the node and TCP port the window shows
    } saved[] = {{"serial.nod", false}, {"serial-alta.nod", true}, {"ethernet.nod", true}};
    for (const auto& [name, namesItsNode] : saved) {
        SCOPED_TRACE(name);
        const QByteArray whole = read(QStringLiteral(TEST_DATA_DIR "/") + QLatin1String(name));
        ASSERT_TRUE(whole.endsWith("\r\n"));
        LoadResult r;
        ASSERT_TRUE(files.loadProgram(IniFile::fromBytes(whole), name, &r));
        ASSERT_TRUE(r.skipped.isEmpty()) << r.skipped.join(' ').toStdString();
        const NodeConfig config = session.config;
        const QStringList window = windowState();
        QList<qsizetype> loaded;
        for (qsizetype cut = 0; cut < whole.size(); ++cut) {
            const QByteArray bytes = whole.left(cut);
            if (files.loadProgram(IniFile::fromBytes(bytes), name, &r)) {
                loaded << cut;
                EXPECT_TRUE(r.skipped.isEmpty()) << cut;
                EXPECT_EQ(session.config, config) << cut;
                EXPECT_EQ(windowState(), window) << cut;
                if (!namesItsNode) continue;
                // From another window, too.
                fillEveryField();
                ASSERT_TRUE(files.loadProgram(IniFile::fromBytes(bytes), name, &r));
                EXPECT_EQ(session.config, config) << cut;
                EXPECT_EQ(windowState(), window) << cut;
                continue;
            }
            EXPECT_EQ(r.status, LoadResult::Status::NotAProgram) << cut;
            if (bytes.contains('\n')) {
                EXPECT_TRUE(r.error.endsWith("¿el archivo está cortado?"))
                    << cut << ": " << r.error.toStdString();
            }
            EXPECT_EQ(session.config, config) << cut;
            if (cut % 64 == 0) {  // the dearer look
                EXPECT_EQ(windowState(), window) << cut;
            }
        }
        EXPECT_EQ(loaded, QList<qsizetype>{whole.size() - 1});
    }
    // What the message names.
    const QByteArray whole = read(QStringLiteral(TEST_DATA_DIR "/serial-alta.nod"));
    const struct {
        QByteArray bytes;
        const char* error;
    } named[] = {
        {whole.left(whole.indexOf("BlockF1=")),
         "falta BlockF1, BlockF2, Baud232, …: ¿el archivo está cortado?"},
        {whole.left(whole.indexOf("BlockUsed=") + 27),
         "la última línea, \"BlockUsed=010,011,012,020,0\", está incompleta: ¿el archivo está "
         "cortado?"},
        {whole.left(whole.indexOf("[Net]")), "falta [Net], [Prog]: ¿el archivo está cortado?"},
        {whole.left(whole.indexOf("Id485=")), "falta Id485: ¿el archivo está cortado?"},
    };
    for (const auto& c : named) {
        LoadResult r;
        EXPECT_FALSE(files.loadProgram(IniFile::fromBytes(c.bytes), "cortado.nod", &r));
        EXPECT_EQ(r.error, QString::fromUtf8(c.error));
    }
}

// A file that holds some but not all of the keys this program added (the node, the TCP port)
// was cut or edited: the older program wrote none of them, this one all.
TEST_F(ConfigFilesTest, TheKeysThisProgramAddedComeTogether) {
    const QByteArray old = testsupport::wholeProgramFile("", false);
    LoadResult r;
    EXPECT_TRUE(files.loadProgram(IniFile::fromBytes(old), "antiguo.nod", &r));
    QByteArray withType = old;
    withType.replace("Port=1\r\n", "Port=1\r\nTipoNodo=1\r\n");
    EXPECT_FALSE(files.loadProgram(IniFile::fromBytes(withType), "a.nod", &r));
    EXPECT_EQ(r.error, QStringLiteral("falta VerNodo, TcpPort: ¿el archivo está cortado?"));
}

TEST_F(ConfigFilesTest, OutOfRangeValuesSkipOnlyTheirFieldInOneMessage) {
    const QString path = filePath("fuera.nod");
    write(path,
          programFile("[Sets]\nPort=20\nVerNodo=2.01\n[Net]\n0IP=300\n1IP=10\nMailRta=7\nMinPop=9\n"
                      "TcpPort=70000\n0VlTr=70000\n"
                      "[Prog]\nBaud232=6\nId232=255\nId485=-1\nBaud485=2\nBlockF2=009\n"));
    messages.messages.clear();
    ASSERT_TRUE(files.loadProgramFile(path));
    // The rest is filled.
    EXPECT_EQ(form.txtIP[1].text(), QStringLiteral("10"));
    EXPECT_EQ(form.cbBaudios485.listIndex(), 2);
    EXPECT_EQ(form.txtPri[1].text(), QStringLiteral("009"));
    ASSERT_EQ(messages.messages.size(), 1);
    const QString text = messages.messages[0].text;
    EXPECT_TRUE(text.contains(path));
    EXPECT_TRUE(
        text.contains("0IP, TcpPort, 0VlTr, VerNodo, Port, MinPop, MailRta, Baud232, Id232, Id485"))
        << text.toStdString();
}

// Each value outside its list or its entry field's range: the file loads, the key is reported,
// and the field keeps what it showed, in the window and in what is saved from it.
TEST_F(ConfigFilesTest, OutOfRangeValueKeepsWhatItsFieldHad) {
    using Shown = std::function<QString(const form::MainForm&)>;
    const auto text = [](auto field) -> Shown {
        return [field](const form::MainForm& f) { return (f.*field).text(); };
    };
    const auto at = [](auto array, int i) -> Shown {
        return [array, i](const form::MainForm& f) { return (f.*array)[i].text(); };
    };
    const auto position = [](auto list) -> Shown {
        return [list](const form::MainForm& f) { return QString::number((f.*list).listIndex()); };
    };
    using F = form::MainForm;
    struct Case {
        const char* file;
        const char* key;  // nullptr: in range, the file's value is shown
        Shown shown;
    };
    const QByteArray text241 = "[Net]\n0Msg=" + QByteArray(241, 'm') + "\n";
    const QByteArray text240 = "[Net]\n0Msg=" + QByteArray(240, 'm') + "\n";
    const QByteArray smtp50 = "[Net]\nSMTP=" + QByteArray(45, 's') + ".com1\n";
    const QByteArray smtp49 = "[Net]\nSMTP=" + QByteArray(45, 's') + ".com\n";
    const Case cases[] = {
        {"[Net]\n0IP=300\n", "0IP", at(&F::txtIP, 0)},
        {"[Net]\n3MASK=256\n", "3MASK", at(&F::txtMsk, 3)},
        {"[Net]\n2Gate=-1\n", "2Gate", at(&F::txtGW, 2)},
        {"[Net]\n1IP=40000\n", "1IP", at(&F::txtIP, 1)},  // beyond a 16-bit number
        {"[Net]\n0IP=99999999999999999999\n", "0IP", at(&F::txtIP, 0)},
        {"[Net]\nTcpPort=70000\n", "TcpPort", text(&F::txtPort)},
        {"[Net]\nTcpPort=-1\n", "TcpPort", text(&F::txtPort)},
        {"[Net]\n0VlTr=70000\n", "0VlTr", at(&F::txtValTriggerMail, 0)},
        {"[Net]\n5VlTr=-5\n", "5VlTr", at(&F::txtValTriggerMail, 5)},
        {"[Net]\n0VrTr=600\n", "0VrTr", at(&F::txtTriggerMail, 0)},
        {"[Net]\n5VrTr=512\n", "5VrTr", at(&F::txtTriggerMail, 5)},
        {"[Net]\n4VarAttch=512\n", "4VarAttch", at(&F::txtVarAttach, 4)},
        {"[Sets]\nPort=20\n", "Port", position(&F::cbPSerie)},
        {"[Sets]\nPort=0\n", "Port", position(&F::cbPSerie)},
        {"[Sets]\nVerNodo=2.01\n", "VerNodo", position(&F::cbSoftVer)},
        {"[Net]\nMinPop=9\n", "MinPop", position(&F::cbMinutosPop)},
        {"[Net]\nMailRta=7\n", "MailRta",
         [](const F& f) { return QString::number(f.mailRtaGroup.selected()); }},
        {"[Prog]\nBaud232=6\n", "Baud232", position(&F::cbBaudios232)},
        {"[Prog]\nId485=-1\n", "Id485", position(&F::cbId485)},
        // The node's password takes ASCII letters and digits only (found by the fuzz target).
        {"[Net]\nNodoPASS=A\xa1"
         "12\n",
         "NodoPASS", text(&F::txtNodoPASS)},
        {"[Net]\nNodoPASS=AB'12\n", "NodoPASS", text(&F::txtNodoPASS)},
        {"[Net]\nNodoPASS=Ab 12\n", "NodoPASS", text(&F::txtNodoPASS)},
        {"[Net]\nNodoPASS=Ab12\n", nullptr, text(&F::txtNodoPASS)},
        // The limits themselves are in range.
        {"[Net]\n0IP=255\n", nullptr, at(&F::txtIP, 0)},
        {"[Net]\nTcpPort=65535\n", nullptr, text(&F::txtPort)},
        {"[Net]\nTcpPort=0\n", nullptr, text(&F::txtPort)},
        {"[Net]\n0VlTr=65535\n", nullptr, at(&F::txtValTriggerMail, 0)},
        {"[Net]\n4VarAttch=511\n", nullptr, at(&F::txtVarAttach, 4)},
        // A text longer than its field takes is skipped and named, never cut; one at the limit
        // loads.
        {text241.constData(), "0Msg", at(&F::txtMensaje, 0)},
        {text240.constData(), nullptr, at(&F::txtMensaje, 0)},
        {"[Net]\nPass=0123456789abcdef\n", "Pass", text(&F::txtAutPass)},
        {"[Net]\nPass=0123456789abcde\n", nullptr, text(&F::txtAutPass)},
        {smtp50.constData(), "SMTP", text(&F::txtSMTP)},
        {smtp49.constData(), nullptr, text(&F::txtSMTP)},
        {"[Net]\n3Dst=a234567890b234567890c234567890d234567890e234567890\n", "3Dst",
         at(&F::txtDestinatario, 3)},
        {"[Net]\nNodoPASS=Ab12C\n", "NodoPASS", text(&F::txtNodoPASS)},
        // From a UTF-8 file, a character the node's code page lacks is named too.
        {"[Net]\n1Subject=Presi\xc5\x91n\n", "1Subject", at(&F::txtAsunto, 1)},
        {"[Net]\n1Subject=Presi\xc3\xb3n \xe2\x82\xac\n", nullptr, at(&F::txtAsunto, 1)},
    };
    const QString path = filePath("fuera.nod");
    for (const Case& c : cases) {
        fillEveryField();
        const QString before = c.shown(form);
        write(path, programFile(c.file));
        messages.messages.clear();
        ASSERT_TRUE(files.loadProgramFile(path)) << c.file;
        if (!c.key) {
            EXPECT_EQ(c.shown(form), QString::fromUtf8(c.file).section('=', 1).trimmed()) << c.file;
            EXPECT_TRUE(messages.messages.isEmpty()) << c.file;
            continue;
        }
        EXPECT_EQ(c.shown(form), before) << c.file;
        // The record holds what the window shows: saving stores the kept value.
        const NodeConfig loaded = session.config;
        files.CollectSettings();
        EXPECT_EQ(session.config, loaded) << c.file;
        ASSERT_EQ(messages.messages.size(), 1) << c.file;
        EXPECT_TRUE(messages.messages[0].text.endsWith(QStringLiteral(": %1.").arg(c.key)))
            << messages.messages[0].text.toStdString();
    }
}

// A host that never selected a list position (brisa-cli) saves what the record holds, never
// the -1 of "no selection", which the next load would skip and report.
TEST_F(ConfigFilesTest, AListWithNothingSelectedSavesTheRecordsValue) {
    session.config.port = 3;
    session.config.minPop = 2;
    session.config.id485 = 7;
    for (form::ListControl* l : std::initializer_list<form::ListControl*>{
             &form.cbPSerie, &form.cbMinutosPop, &form.cbId485})
        ASSERT_TRUE(l->setListIndex(-1));
    files.CollectSettings();
    EXPECT_EQ(session.config.port, 3);
    EXPECT_EQ(session.config.minPop, 2);
    EXPECT_EQ(session.config.id485, 7);
    ASSERT_TRUE(files.SaveConfig(filePath("sin.nod")).ok);
    messages.messages.clear();
    ASSERT_TRUE(files.loadProgramFile(filePath("sin.nod")));
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(form.cbId485.listIndex(), 7);
}

TEST_F(ConfigFilesTest, PortTheDriverRefusesIsReportedAfterTheLoadAndThePortInUseStays) {
    form.cbPSerie.setListIndex(3);  // COM4:, taken by the driver
    const QByteArray settings = read(settingsPath());
    write(filePath("com12.nod"), programFile("[Sets]\nPort=12\n[Net]\n0IP=10\n"));
    messages.messages.clear();
    ASSERT_TRUE(files.loadProgramFile(filePath("com12.nod")));
    EXPECT_EQ(form.txtIP[0].text(), QStringLiteral("10"));
    EXPECT_EQ(driverPort, 4);
    EXPECT_EQ(form.cbPSerie.text(), QStringLiteral("COM4:"));
    EXPECT_EQ(form.lbPortPC.caption(), QStringLiteral("PC COM4:"));
    EXPECT_EQ(session.config.port, 4);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].title, QStringLiteral("Puerto serie"));
    EXPECT_EQ(messages.messages[0].text,
              QStringLiteral("COM12: no se puede usar para programar: El puerto serie puede ser "
                             "solo entre el 1 y el 8)\nSe sigue usando COM4:."));
    // Loading saves no more than before (only SoftVer).
    IniFile expected = IniFile::fromBytes(settings);
    expected.setValue("Sets", "SoftVer", "50");
    EXPECT_EQ(read(settingsPath()), expected.toBytes());
}

TEST_F(ConfigFilesTest, TcpPortIsKeptAndOldFilesLeaveItAlone) {
    form.txtPort.setText("1502");
    files.CollectSettings();
    ASSERT_TRUE(files.SaveConfig(filePath("con.nod")).ok);
    EXPECT_EQ(IniFile::load(filePath("con.nod"))->value("Net", "TcpPort"), QStringLiteral("1502"));

    form.txtPort.setText("502");
    ASSERT_TRUE(files.LoadConfig(filePath("con.nod")).ok());
    EXPECT_EQ(form.txtPort.text(), QStringLiteral("1502"));

    form.txtPort.setText("777");
    write(filePath("viejo.nod"), "[Net]\n0IP=1\n");
    ASSERT_TRUE(files.LoadConfig(filePath("viejo.nod")).ok());
    EXPECT_EQ(form.txtPort.text(), QStringLiteral("777"));
    EXPECT_EQ(session.config.tcpPort, 777);
}

TEST_F(ConfigFilesTest, ALineBreakCannotBreakTheFile) {
    // Pasted into a field, it becomes a space: the keys after it survive the next start.
    fillEveryField();
    form.txtSMTP.setText("smtp.x\n[Otra]");
    ASSERT_TRUE(files.CollectAndSaveSettings().ok);
    // The software version is not in the comparison: loading the other file writes its own.
    const auto state = [this] {
        return windowState().filter(QRegularExpression("^(?!cbSoftVer=)"));
    };
    const QStringList saved = state();
    ASSERT_TRUE(files.LoadConfig(filePath("otro.nod")).ok());
    ASSERT_NE(state(), saved);
    ASSERT_TRUE(files.LoadConfig(settingsPath()).ok());
    EXPECT_EQ(form.txtSMTP.text(), QStringLiteral("smtp.x [Otra]"));
    EXPECT_EQ(state(), saved);

    // Put into the record by any other way, it is refused with the reason, and the files stay.
    const QByteArray settings = read(settingsPath());
    session.config.mail[2].msg = "uno\r\ndos";
    const SaveResult r = files.SaveConfig(settingsPath());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("2Msg")) << r.error.toStdString();
    EXPECT_EQ(read(settingsPath()), settings);
}

TEST_F(ConfigFilesTest, NoAccountChosenKeepsThePreviousMailRta) {
    session.config.mailRta = 4;
    for (auto& o : form.opMailRta) o.setValue(false);
    files.CollectSettings();
    EXPECT_EQ(session.config.mailRta, 4);
    form.opMailRta[1].setValue(true);
    files.CollectSettings();
    EXPECT_EQ(session.config.mailRta, 1);
}

TEST_F(ConfigFilesTest, LoadingAProgramFileSavesOnlySoftVerIntoTheSettingsFile) {
    // Choosing the file's port inside the fill must not save the half-filled window.
    fillEveryField();
    ASSERT_TRUE(files.CollectAndSaveSettings().ok);
    const QByteArray before = read(settingsPath());
    write(filePath("p.nod"), programFile("[Sets]\nPort=5\n[Net]\nFrom=otro@x\n"));
    ASSERT_TRUE(files.loadProgramFile(filePath("p.nod")));
    EXPECT_EQ(pcPorts.last(), 5);
    EXPECT_FALSE(session.loading);
    IniFile expected = IniFile::fromBytes(before);
    expected.setValue("Sets", "SoftVer", "50");
    EXPECT_EQ(read(settingsPath()), expected.toBytes());
}

TEST_F(ConfigFilesTest, SavingIntoAReadOnlyFolderTellsTheUser) {
    ReadOnlyFolder folder;
    const QString path = folder.path() + "/Brisa.ini";
    fillEveryField();
    messages.messages.clear();
    EXPECT_FALSE(files.saveProgramFile(path));
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].title, QStringLiteral("Salvar programa"));
    EXPECT_TRUE(messages.messages[0].text.contains(path));
    if (folder.hadFile()) {
        EXPECT_EQ(folder.fileBytes(), folder.originalBytes());
    }
}

TEST_F(ConfigFilesTest, ClosingNeverAsksEvenWhenTheSettingsCannotBeSaved) {
    ReadOnlyFolder folder;
    session.appFolder = folder.path() + u'/';
    messages.messages.clear();
    EXPECT_FALSE(files.saveSettingsAtShutdown());
    EXPECT_TRUE(messages.messages.isEmpty());
    if (folder.hadFile()) {
        EXPECT_EQ(folder.fileBytes(), folder.originalBytes());
    }

    session.appFolder = dir.path() + u'/';
    EXPECT_TRUE(files.saveSettingsAtShutdown());
    EXPECT_TRUE(QFile::exists(settingsPath()));
}

TEST_F(ConfigFilesTest, DamagedSettingsFileIsSetAsideAtStartUp) {
    const QByteArray damaged = "[Sets]\nPort=3\n[Net]\n0IP=abc\n";
    write(settingsPath(), damaged);
    write(settingsPath() + ".bad", "anterior");
    files.loadSettingsAtStartUp();

    EXPECT_EQ(read(settingsPath() + ".bad"), QByteArray("anterior"));
    EXPECT_EQ(read(settingsPath() + ".bad.1"), damaged);
    NodeConfig defaults;
    defaults.blockFree = allBlocksList();
    EXPECT_EQ(session.config, defaults);
    EXPECT_EQ(form.cbPSerie.text(), QStringLiteral("COM1:"));
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].text.contains("0IP"));
    EXPECT_TRUE(messages.messages[0].text.contains(settingsPath() + ".bad.1"));
    // The next save creates a fresh settings file.
    ASSERT_TRUE(files.saveSettingsAtShutdown());
    EXPECT_TRUE(IniFile::load(settingsPath())->value("Net", "0IP").has_value());
}

TEST_F(ConfigFilesTest, StartUpWithoutSettingsFileIsQuiet) {
    files.loadSettingsAtStartUp();
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(session.config.port, 1);
    EXPECT_FALSE(QFile::exists(settingsPath() + ".bad"));
}

TEST_F(ConfigFilesTest, NumbersReadTheSameUnderAnyLocale) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    write(filePath("l.nod"), "[Net]\n0VlTr=40000\n");
    const bool ok = files.LoadConfig(filePath("l.nod")).ok();
    form.cbSoftVer.setListIndex(73);
    files.CollectSettings();
    ASSERT_TRUE(files.SaveConfig(filePath("l2.nod")).ok);
    QLocale::setDefault(previous);
    EXPECT_TRUE(ok);
    EXPECT_FLOAT_EQ(session.softVer, 1.73f);
    EXPECT_EQ(IniFile::load(filePath("l2.nod"))->value("Net", "0VlTr"), QStringLiteral("40000"));
}

// Files that are no program file: refused with the file named, record and window untouched.
TEST_F(ConfigFilesTest, FilesThatAreNoProgramAreRefused) {
    fillEveryField();
    files.CollectSettings();
    const NodeConfig before = session.config;
    const QStringList window = windowState();
    QByteArray withNul = programFile("[Net]\nFrom=a@b\n");
    withNul.insert(withNul.indexOf("a@b"), '\0');
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"text", "Lista de compras:\r\nleche\r\npan\r\n"},
        {"random bytes", QByteArray::fromHex("8f00ff3a10c2e4005b5d3d0d0a7f")},
        {"NUL inside a value", withNul},
        {"a stray line", programFile("[Net]\nFrom=a@b\nesto no es una clave\n")},
        {"a key without name", programFile("[Net]\n=5\n")},
        {"no [Sets]", "[Net]\r\n[Prog]\r\nBlockFree=\r\nBlockUsed=\r\n"},
        {"no [Net]", "[Sets]\r\n[Prog]\r\nBlockFree=\r\nBlockUsed=\r\n"},
        {"no [Prog]", "[Sets]\r\n[Net]\r\n"},
        {"no BlockUsed", "[Sets]\r\n[Net]\r\n[Prog]\r\nBlockFree=001,\r\n"},
        {"no BlockFree", "[Sets]\r\n[Net]\r\n[Prog]\r\nBlockUsed=001,\r\n"},
    };
    const QString path = filePath("no-programa.nod");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(path, c.bytes);
        messages.messages.clear();
        LoadResult r;
        EXPECT_FALSE(files.loadProgramFile(path, &r));
        EXPECT_EQ(r.status, LoadResult::Status::NotAProgram);
        EXPECT_EQ(session.config, before);
        EXPECT_EQ(windowState(), window);
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_TRUE(messages.messages[0].text.contains(
            QStringLiteral("El archivo \"%1\" no es un programa de Brisa o está dañado").arg(path)))
            << messages.messages[0].text.toStdString();
    }
    // A comment, blank lines and unknown sections and keys are a program file's own.
    write(path, programFile("; de la planta 2\r\n\r\n[Otra]\r\nX=1\r\n[Net]\r\nFrom=a@b\r\n"));
    EXPECT_TRUE(files.loadProgramFile(path));
}

// At start-up a settings file holding bytes no settings file holds is set aside, and one that
// merely lacks sections (a new one with only the port map) takes the defaults for them, saying
// which when it held part of a configuration.
TEST_F(ConfigFilesTest, StartUpSetsAsideOnlyADamagedSettingsFile) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool setAside;
        const char* defaulted;  // what the start-up says took the defaults; nullptr: nothing
        int port;
    };
    const Case cases[] = {
        {"random bytes", QByteArray::fromHex("00ff13fe7a0d0a00"), true, nullptr, 1},
        {"a text", "hola\r\nmundo\r\n", true, nullptr, 1},
        // A new settings file: a first start, nothing to say.
        {"only the port map", "[Puertos]\r\n1=/dev/ttyUSB0\r\n", false, nullptr, 1},
        {"empty", "", false, nullptr, 1},
        // Part of a configuration: the rest takes the defaults, and the start-up says which.
        {"cut after [Sets]", "[Sets]\r\nBaudios=4800\r\nPort=2\r\n", false,
         "TipoNodo, VerNodo, [Net], [Prog]", 2},
        // A value on a last line without its end may be cut: it takes its default too.
        {"cut inside a line", "[Sets]\r\nBaudios=4800\r\nPort=2", false,
         "Port, TipoNodo, VerNodo, [Net], [Prog]", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        write(settingsPath(), c.bytes);
        messages.messages.clear();
        files.loadSettingsAtStartUp();
        EXPECT_EQ(QFile::exists(settingsPath() + ".bad"), c.setAside);
        if (c.setAside) {
            EXPECT_EQ(read(settingsPath() + ".bad"), c.bytes);
            ASSERT_EQ(messages.messages.size(), 1);
            EXPECT_TRUE(messages.messages[0].text.contains(settingsPath() + ".bad"));
        } else if (c.defaulted) {
            ASSERT_EQ(messages.messages.size(), 1);
            EXPECT_EQ(
                messages.messages[0].text,
                QStringLiteral("El archivo de configuración \"%1\" no tiene todos los valores: "
                               "se tomaron los valores iniciales de %2.")
                    .arg(settingsPath(), QLatin1String(c.defaulted)));
        } else {
            EXPECT_TRUE(messages.messages.isEmpty());
        }
        if (!c.setAside) {
            EXPECT_TRUE(read(settingsPath()).startsWith(c.bytes));  // kept
        }
        EXPECT_EQ(form.lstBlockFree.count(), 32);
        EXPECT_EQ(session.config.port, c.port);
    }
}

// The node travels with the program: a program file written now names its type and version,
// loading it restores both; a file without them keeps what the window shows and says so.
TEST_F(ConfigFilesTest, ProgramFilesRememberTheirNode) {
    form.opNodoEth.setValue(true);
    form.cbSoftVer.setListIndex(15);
    files.CollectSettings();
    ASSERT_TRUE(files.SaveConfig(filePath("eth.nod")).ok);
    const IniFile saved = *IniFile::load(filePath("eth.nod"));
    EXPECT_EQ(saved.value("Sets", "TipoNodo"), QStringLiteral("4"));
    EXPECT_EQ(saved.value("Sets", "VerNodo"), QStringLiteral("1.15"));
    // An older reader finds no key it knows changed: SoftVer stays the settings file's own.
    EXPECT_FALSE(saved.value("Sets", "SoftVer").has_value());

    struct Case {
        const char* name;
        QByteArray file;
        bool ethernet;
        const char* version;
        const char* kept;  // what the message says was kept or skipped; nullptr: no message
    };
    const Case cases[] = {
        {"saved for Ethernet 1.15", read(filePath("eth.nod")), true, "1.15", nullptr},
        // A whole file of the program before this one, which wrote none of the node's keys.
        {"no node keys", testsupport::wholeProgramFile("", false), false, "1.73",
         "el tipo de nodo (Tipo 232 <> 485) y la versión de software 1.73"},
        // A program file names its version in VerNodo: a SoftVer there is the settings file's
        // key, carried over by a save over it, and is not read. A version the list lacks is
        // skipped and named, as any value outside its list.
        {"a version the list lacks",
         programFile("[Sets]\r\nTipoNodo=4\r\nVerNodo=2.75\r\nSoftVer=20\r\n"), true, "1.73",
         "no se cargaron (esos campos conservan lo que tenían): VerNodo."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.opNodo232x485.setValue(true);
        form.cbSoftVer.setListIndex(73);
        write(filePath("p.nod"), c.file);
        messages.messages.clear();
        ASSERT_TRUE(files.loadProgramFile(filePath("p.nod")));
        EXPECT_EQ(form.opNodoEth.value(), c.ethernet);
        EXPECT_EQ(form.cbSoftVer.text(), QString(c.version));
        EXPECT_EQ(session.config.nodeType, c.ethernet ? 4 : 1);
        if (!c.kept) {
            EXPECT_TRUE(messages.messages.isEmpty());
        } else {
            ASSERT_FALSE(messages.messages.isEmpty());
            EXPECT_TRUE(messages.messages.last().text.contains(QString::fromUtf8(c.kept)))
                << messages.messages.last().text.toStdString();
        }
    }

    // A file with both versions: a program file (saved over an older one that kept its
    // SoftVer) takes VerNodo; the settings file takes SoftVer, which the version list writes
    // at once.
    const QByteArray both = programFile("[Sets]\r\nSoftVer=73\r\nVerNodo=1.15\r\n");
    write(filePath("ambas.nod"), both);
    ASSERT_TRUE(files.loadProgramFile(filePath("ambas.nod")));
    EXPECT_EQ(form.cbSoftVer.text(), QStringLiteral("1.15"));
    ASSERT_TRUE(files.LoadConfig(filePath("ambas.nod"), ConfigFiles::Kind::Settings).ok());
    EXPECT_EQ(form.cbSoftVer.text(), QStringLiteral("1.73"));

    // The settings file keeps the node too.
    form.opNodoEth.setValue(true);
    ASSERT_TRUE(files.CollectAndSaveSettings().ok);
    form.opNodo232x485.setValue(true);
    ASSERT_TRUE(files.LoadConfig(settingsPath()).ok());
    EXPECT_TRUE(form.opNodoEth.value());
}

// --- what "Salvar" may replace ---

struct SalvarTarget {
    testsupport::TargetKind kind;
    bool written;
    const char* why;  // in the message of a refusal
};

class SalvarTargets : public ModelFixture, public ::testing::WithParamInterface<SalvarTarget> {};

// A program file replaces only a program file (or an empty file): keys merged into a plan or
// notes would break them, and a line the loader refuses, kept, would refuse the program the
// next time. A refusal names the file and says why, and nothing is written, the settings file
// neither; a link of somebody else's is not followed, one of our own is.
TEST_P(SalvarTargets, AreWrittenOrRefusedNamingTheFile) {
    const SalvarTarget& c = GetParam();
    testsupport::FileTargets targets(knownFile());
    const testsupport::MadeTarget t = targets.make(c.kind);
    if (!t.skipReason.isEmpty()) GTEST_SKIP() << t.skipReason.toStdString();
    fillEveryField();
    messages.messages.clear();
    const QByteArray settings = read(settingsPath());

    EXPECT_EQ(files.saveProgramFile(t.path), c.written);
    if (c.written) {
        EXPECT_TRUE(messages.messages.isEmpty());
        ASSERT_TRUE(files.loadProgramFile(t.path));
        EXPECT_TRUE(QFileInfo(t.path).isSymLink());
        EXPECT_NE(testsupport::FileTargets::bytesOf(t.resolved), t.before);
        return;
    }
    ASSERT_EQ(messages.messages.size(), 1);
    const QString text = messages.messages[0].text;
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.why))) << text.toStdString();
    EXPECT_TRUE(text.contains(c.kind == testsupport::TargetKind::ForeignLink ? t.path : t.resolved))
        << text.toStdString();
    EXPECT_EQ(testsupport::FileTargets::bytesOf(t.resolved), t.before);
    EXPECT_EQ(read(settingsPath()), settings);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SalvarTargets,
    ::testing::Values(SalvarTarget{testsupport::TargetKind::Plan, false,
                                   "no es un programa de Brisa: no se sobrescribe"},
                      SalvarTarget{testsupport::TargetKind::Text, false,
                                   "no es un programa de Brisa: no se sobrescribe"},
                      SalvarTarget{testsupport::TargetKind::JunkProgram, false,
                                   "no es un programa de Brisa: no se sobrescribe"},
                      SalvarTarget{testsupport::TargetKind::Folder, false, "es una carpeta"},
                      SalvarTarget{testsupport::TargetKind::ReadOnlyFolder, false,
                                   "carpeta de solo lectura"},
                      SalvarTarget{testsupport::TargetKind::ForeignLink, false,
                                   "enlace simbólico de otro usuario"},
                      SalvarTarget{testsupport::TargetKind::OwnLink, true, ""}),
    [](const auto& info) { return std::string(testsupport::targetKindName(info.param.kind)); });

// Saved over a program file that holds more than "Salvar" writes (a key of a newer version, a
// value the load skipped, a key repeated further down, which loading never reads), the file
// loads back to exactly the configuration saved, quietly; an empty file is taken as new.
TEST_F(ConfigFilesTest, WhatIsSavedOverAProgramFileLoadsBackAsSaved) {
    for (const QByteArray& before :
         {knownFile() + "[Futuro]\r\nClave=1\r\n",
          knownFile().replace("Id232=1", "Id232=999") + "Id232=7\r\n", QByteArray()}) {
        const QString path = filePath("sobre.nod");
        write(path, before);
        fillEveryField();
        files.CollectSettings();
        const NodeConfig saved = session.config;
        const QStringList shown = windowState();
        messages.messages.clear();
        ASSERT_TRUE(files.saveProgramFile(path));

        ModelFixture::write(filePath("otro.nod"), "");
        ASSERT_TRUE(files.LoadConfig(filePath("otro.nod")).ok());
        ASSERT_TRUE(files.loadProgramFile(path));
        EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.value(0).text.toStdString();
        files.CollectSettings();
        EXPECT_TRUE(session.config == saved) << before.left(40).toStdString();
        if (before.contains("[Futuro]")) {
            EXPECT_EQ(IniFile::load(path)->value("Futuro", "Clave"), QStringLiteral("1"));
        }
    }
}

// A file that would hold what it holds already is not written again: it stays the very same
// file, not a copy put in its place.
TEST_F(ConfigFilesTest, AFileThatWouldNotChangeIsNotWrittenAgain) {
    fillEveryField();
    const QString path = filePath("igual.nod");
    ASSERT_TRUE(files.saveProgramFile(path));
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    ASSERT_TRUE(files.saveProgramFile(path));
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);  // a rewrite would be a new file in its place
}

// "Salvar" on a full disk: the program file there keeps every byte, the message names it and
// says "disco lleno".
TEST_F(ConfigFilesTest, SalvarOnAFullDiskKeepsTheOldProgramAndSaysWhy) {
    testsupport::SmallDisk disk(64);
    if (!disk.mounted()) GTEST_SKIP() << disk.skipReason().toStdString();
    const QString path = disk.filePath(QStringLiteral("planta.nod"));
    write(path, knownFile());
    ASSERT_TRUE(disk.fill());
    fillEveryField();
    messages.messages.clear();
    EXPECT_FALSE(files.saveProgramFile(path));
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text,
              QStringLiteral("No se pudo guardar el archivo \"%1\": disco lleno.").arg(path));
    EXPECT_EQ(read(path), knownFile());
}
