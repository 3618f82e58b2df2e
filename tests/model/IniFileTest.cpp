#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>
#include <optional>
#include <tuple>

#include "IniFile.h"
#include "ModelFixture.h"

using namespace brisa;

TEST(IniFileTest, SectionsAndKeysIgnoreCaseAndValuesAreRaw) {
    const IniFile f = IniFile::fromBytes(
        "; comentario\r\n[PROG]\r\nblockfree=000,001,\r\nBlockUsed= 007 ,\r\n"
        "Quoted=\"x\"\r\nEq=a=b\r\nBlockFree=second\r\n[Prog]\r\nBlockF1=dup\r\n");
    EXPECT_EQ(f.value("Prog", "BlockFree"), QStringLiteral("000,001,"));
    EXPECT_EQ(f.value("prog", "BLOCKUSED"), QStringLiteral(" 007 ,"));
    EXPECT_EQ(f.value("Prog", "Quoted"), QStringLiteral("\"x\""));
    EXPECT_EQ(f.value("Prog", "Eq"), QStringLiteral("a=b"));
    // The first section and key of a name count.
    EXPECT_FALSE(f.value("Prog", "BlockF1").has_value());
    EXPECT_FALSE(f.value("Net", "BlockFree").has_value());
    EXPECT_EQ(f.value("Net", "x", QStringLiteral("def")), QStringLiteral("def"));
}

// Look-ups go through an index built at the first one: a change is found at once, in the
// first section of its name.
TEST(IniFileTest, AValueSetIsFoundAtOnce) {
    IniFile f = IniFile::fromBytes("[Prog]\r\nA=1\r\n[prog]\r\nB=2\r\n");
    EXPECT_EQ(f.value("Prog", "A"), QStringLiteral("1"));
    EXPECT_FALSE(f.value("Prog", "B").has_value());
    ASSERT_TRUE(f.setValue("PROG", "a", "3"));
    EXPECT_EQ(f.value("prog", "A"), QStringLiteral("3"));
    ASSERT_TRUE(f.setValue("Prog", "B", "4"));
    EXPECT_EQ(f.value("Prog", "b"), QStringLiteral("4"));
    ASSERT_TRUE(f.setValue("Net", "C", "5"));
    EXPECT_EQ(f.value("net", "c"), QStringLiteral("5"));
    EXPECT_EQ(f.toBytes(), QByteArray("[Prog]\r\nA=3\r\nB=4\r\n[prog]\r\nB=2\r\n[Net]\r\nC=5\r\n"));
}

TEST(IniFileTest, ListsSectionsAndTheKeysValueFinds) {
    const IniFile f = IniFile::fromBytes(
        "; comentario\r\nsuelta=1\r\n[PROG]\r\nblockfree=000,\r\nBlockUsed=7,\r\nBLOCKFREE=x\r\n"
        "[Net]\r\n0IP=10\r\n[Prog]\r\nBlockF1=dup\r\n");
    EXPECT_EQ(f.sections(), (QStringList{"PROG", "Net"}));
    EXPECT_EQ(f.keys("prog"), (QStringList{"blockfree", "BlockUsed"}));
    EXPECT_EQ(f.keys("Net"), QStringList{"0IP"});
    EXPECT_TRUE(f.keys("Sets").isEmpty());
}

TEST(IniFileTest, ReadsEveryLineEnd) {
    for (const QByteArray& bytes :
         {QByteArray("[S]\r\nA=1\r\nB=2\r\n"), QByteArray("[S]\nA=1\nB=2\n"),
          QByteArray("[S]\rA=1\rB=2"), QByteArray("[S]\nA=1\r\nB=2")}) {
        const IniFile f = IniFile::fromBytes(bytes);
        EXPECT_EQ(f.value("S", "A"), QStringLiteral("1")) << bytes.constData();
        EXPECT_EQ(f.value("S", "B"), QStringLiteral("2")) << bytes.constData();
    }
}

TEST(IniFileTest, WritesBackWhatItDoesNotKnowByteForByte) {
    // Unknown section, comment, blank line, a key spelled in other letter case, and a byte that
    // is no Windows-1252 character: all survive; lines are written with CR LF.
    const QByteArray in =
        "[Otro]\nclave = valor raro \x81\n; nota\n\n[net]\nfrom=viejo\nZ=1\n\n[Prog]\nBlockUsed=\n";
    IniFile f = IniFile::fromBytes(in);
    f.setValue("Net", "From", QStringLiteral("nuevo"));
    f.setValue("Net", "Pass", QStringLiteral("añadido"));
    f.setValue("Sets", "Port", QStringLiteral("3"));
    EXPECT_EQ(
        f.toBytes(),
        QByteArray("[Otro]\r\nclave = valor raro \x81\r\n; nota\r\n\r\n[net]\r\nfrom=nuevo\r\n"
                   "Z=1\r\nPass=a\xf1"
                   "adido\r\n\r\n[Prog]\r\nBlockUsed=\r\n[Sets]\r\nPort=3\r\n"));
}

TEST(IniFileTest, Windows1252BothWays) {
    const QByteArray bytes("\xe1\xe9\xed\xf3\xfa\xf1\xd1\xbf\xa1\x80\x81\x8d\x8f\x90\x9d", 15);
    EXPECT_EQ(IniFile::decode(bytes), QStringLiteral("áéíóúñÑ¿¡€\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"));
    EXPECT_EQ(IniFile::encode(QStringLiteral("Contraseña €")), QByteArray("Contrase\xf1"
                                                                          "a \x80"));
    // Characters without a byte in the code page become "?", one per character.
    EXPECT_EQ(IniFile::encode(QStringLiteral("a中\U0001F600b\uFFFD\u0081")), QByteArray("a??b??"));
}

TEST(IniFileTest, FailedSaveLeavesTheOldFileWhole) {
    ReadOnlyFolder folder;
    const QString path = folder.path() + "/Brisa.ini";
    IniFile f;
    f.setValue("Sets", "Port", QStringLiteral("2"));
    QString error;
    EXPECT_FALSE(f.save(path, &error));
    EXPECT_FALSE(error.isEmpty());
    if (folder.hadFile()) {
        EXPECT_EQ(folder.fileBytes(), folder.originalBytes());
    }
}

TEST(IniFileTest, ALineBreakIsRefusedAndTheFileIsNotWritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Brisa.ini");
    const QByteArray original = "[Net]\r\nSMTP=smtp.x\r\nUsser=op\r\n";
    ModelFixture::write(path, original);
    for (const auto& [section, key, value] :
         {std::tuple{"Net", "SMTP", "smtp.x\n[Otra]"}, std::tuple{"Net", "SMTP", "a\rb"},
          std::tuple{"Net", "Nueva\r\n", "1"}, std::tuple{"Net\n", "SMTP", "1"}}) {
        IniFile f = *IniFile::load(path);
        EXPECT_FALSE(f.setValue(section, key, value)) << value;
        EXPECT_EQ(f.toBytes(), original) << value;
        // Good values after it do not make the file savable again.
        EXPECT_TRUE(f.setValue("Net", "Usser", "otro"));
        QString error;
        EXPECT_FALSE(f.save(path, &error)) << value;
        EXPECT_TRUE(error.contains(QLatin1String(key))) << error.toStdString();
        EXPECT_EQ(ModelFixture::read(path), original);
    }
}

TEST(IniFileTest, MissingFileIsEmptyAndUnreadableFileIsAnError) {
    QTemporaryDir dir;
    const auto missing = IniFile::load(dir.filePath("nada.ini"));
    ASSERT_TRUE(missing.has_value());
    EXPECT_TRUE(missing->toBytes().isEmpty());
    QString error;
    EXPECT_FALSE(IniFile::load(dir.path(), &error).has_value());  // a folder, not a file
    EXPECT_FALSE(error.isEmpty());
}

TEST(IniFileTest, AFileLargerThanAnyConfigurationIsRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath("grande.nod");
    QByteArray bytes = "[Sets]\r\nPort=2\r\n";
    bytes += QByteArray(IniFile::MaxFileSize - bytes.size(), ';');
    ModelFixture::write(path, bytes);
    const auto largest = IniFile::load(path);
    ASSERT_TRUE(largest.has_value());
    EXPECT_EQ(largest->value("Sets", "Port"), QStringLiteral("2"));

    ModelFixture::write(path, bytes + ";");
    QString error;
    EXPECT_FALSE(IniFile::load(path, &error).has_value());
    EXPECT_TRUE(error.contains(QStringLiteral("demasiado grande"))) << error.toStdString();
}

// The files hold the e-mail account's password. A new one is its owner's alone whatever the
// process's umask; one that exists keeps the permissions its owner gave it; the umask is as
// it was afterwards.
TEST(IniFileTest, ANewFileIsReadableByItsOwnerOnlyAndAnOldOneKeepsItsPermissions) {
    QTemporaryDir dir;
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    const auto shared = ownerOnly | QFile::ReadGroup | QFile::ReadOther;
    const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                     QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                     QFile::ExeOther;
    const mode_t umaskBefore = ::umask(022);
    const struct {
        const char* name;
        std::optional<QFile::Permissions> existing;
        QFile::Permissions after;
    } cases[] = {
        {"Brisa.ini", std::nullopt, ownerOnly},
        {"programa.nod", std::nullopt, ownerOnly},
        {"compartido.nod", shared, shared},
        {"privado.nod", ownerOnly, ownerOnly},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QLatin1String(c.name));
        if (c.existing) {
            ModelFixture::write(path, "[Net]\r\nPOPPass=viejo\r\n");
            ASSERT_TRUE(QFile::setPermissions(path, *c.existing));
        }
        IniFile f = *IniFile::load(path);
        f.setValue("Net", "POPPass", QStringLiteral("secreto"));
        ASSERT_TRUE(f.save(path)) << c.name;
        EXPECT_EQ(QFile::permissions(path) & all, c.after) << c.name;
        EXPECT_EQ(IniFile::load(path)->value("Net", "POPPass"), QStringLiteral("secreto"))
            << c.name;
    }
    EXPECT_EQ(::umask(umaskBefore), mode_t(022));
}

// What a UTF-8 editor writes is read as UTF-8, with its mark or without: every byte above 127
// in a UTF-8 sequence, and at least one. Anything else is Windows-1252, as the program writes
// it; a file read as UTF-8 is written back in Windows-1252, whole, without the mark.
TEST(IniFileTest, AFileAUtf8EditorWroteIsReadAsUtf8AndWrittenInTheCodePage) {
    struct Case {
        const char* name;
        QByteArray bytes;
        IniFile::Encoding encoding;
        QString value;
    };
    const Case cases[] = {
        {"UTF-8", "[Net]\r\n0Msg=presi\xc3\xb3n \xe2\x82\xac\r\n", IniFile::Encoding::Utf8,
         QStringLiteral("presión €")},
        {"UTF-8 with its mark", "\xef\xbb\xbf[Net]\r\n0Msg=presi\xc3\xb3n\r\n",
         IniFile::Encoding::Utf8, QStringLiteral("presión")},
        {"the mark alone", "\xef\xbb\xbf[Net]\r\n0Msg=x\r\n", IniFile::Encoding::Utf8,
         QStringLiteral("x")},
        {"Windows-1252", "[Net]\r\n0Msg=presi\xf3n \x80\r\n", IniFile::Encoding::Windows1252,
         QStringLiteral("presión €")},
        // "Ã³" in Windows-1252 is a UTF-8 sequence; "Ã" followed by a space is not.
        {"Windows-1252 that only looks like UTF-8 in part", "[Net]\r\n0Msg=\xc3\xb3 \xc3 \r\n",
         IniFile::Encoding::Windows1252, QStringLiteral("Ã³ Ã ")},
        {"an overlong form is no UTF-8", "[Net]\r\n0Msg=\xc0\xaf\r\n",
         IniFile::Encoding::Windows1252, QStringLiteral("À¯")},
        {"ASCII", "[Net]\r\n0Msg=plain\r\n", IniFile::Encoding::Windows1252,
         QStringLiteral("plain")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IniFile f = IniFile::fromBytes(c.bytes);
        EXPECT_EQ(f.encoding(), c.encoding);
        EXPECT_EQ(f.value("Net", "0Msg"), c.value);
        EXPECT_FALSE(f.damage().has_value());
        const IniFile again = IniFile::fromBytes(f.toBytes());
        EXPECT_EQ(again.encoding(), IniFile::Encoding::Windows1252);
        if (c.encoding == IniFile::Encoding::Utf8) {
            EXPECT_FALSE(f.toBytes().startsWith("\xef\xbb\xbf"));
            EXPECT_EQ(again.value("Net", "0Msg"), c.value);
        }
    }
}

// Every line the program writes ends with a line end: a last line without one is told apart.
TEST(IniFileTest, ALastLineWithoutItsEndIsToldApart) {
    const struct {
        QByteArray bytes;
        std::optional<QString> unended;
    } cases[] = {
        {"[Prog]\r\nBlockUsed=000,001,00", QStringLiteral("BlockUsed=000,001,00")},
        {"[Prog]\r\nBlockUsed=000,\r", std::nullopt},
        {"[Prog]\r\nBlockUsed=000,\n", std::nullopt},
        {"[Prog]\r\n   ", std::nullopt},  // nothing that a cut could have shortened
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const IniFile f = IniFile::fromBytes(c.bytes);
        EXPECT_EQ(f.unendedLastLine(), c.unended) << c.bytes.constData();
        const IniFile rest = f.withoutUnendedLastLine();
        EXPECT_FALSE(rest.unendedLastLine().has_value());
        EXPECT_EQ(rest.value("Prog", "BlockUsed").has_value(),
                  !c.unended && c.bytes.contains("BlockUsed"));
    }
}
