/*
 * Checks what the compilar action builds from a block selection: the scan list in lstCompilado,
 * the report in lbCompilado, and whether cmdProgramar is shown. The first tests drive
 * ProgramWindow; later ones press App controls or work on an ExchangeFixture form. On that form,
 * missing network values or a password the node cannot use add a report line and keep Programar
 * hidden. The last suite checks that the reset button asks before discarding used or priority
 * blocks and keeps everything when the answer is no.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "App.h"
#include "ExchangeFixture.h"
#include "MessagePresenter.h"
#include "ProgramWindow.h"
#include "QtPrinters.h"
#include "compiler/ScanList.h"

using namespace brisa;

// Priority blocks lead the scan list and follow each full pair of used blocks. Priority 011 with
// five used blocks gives 011 000 001 011 002 003 011 004, with no copy after the lone 004. In 250
// 200 201 250, three of the four entries are high.
TEST(Compilar, ScanListWithPriorityRepeatsAndCounts) {
    struct Case {
        const char* pri1;
        const char* pri2;
        const char* used;
        bool memH;
        const char* scan;
        const char* counts;  // the report's lines with T and, with high memory, H
    };
    const Case cases[] = {
        {"", "", "000 001 002", false, "000 001 002", "Recorrido total bloques: 3\r\n"},
        {"010", "", "", false, "010", "Recorrido total bloques: 1\r\n"},
        {"010", "011", "000 001", false, "010 011 000 001 010 011",
         "Recorrido total bloques: 6\r\n"},
        // The repeated priority block counts once among the high-memory entries.
        {"250", "", "200 201", true, "250 200 201 250",
         "Recorrido total bloques: 4\r\n3 de memoria alta\r\n"},
        {"", "011", "000 001 002 003 004", false, "011 000 001 011 002 003 011 004",
         "Recorrido total bloques: 8\r\n"},
        {"", "", "", false, "", "Recorrido total bloques: 0\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pri1 << "|" << c.pri2 << "|" << c.used);
        ProgramWindow w;
        // The free list is left empty since only the compiled scan list and report matter here.
        w.load("", c.used, c.pri1, c.pri2);
        if (c.memH) w.act(QStringLiteral("memh"));
        w.act(QStringLiteral("compilar"));
        EXPECT_EQ(w.form.lstCompilado.items(), blockList(c.scan));
        // Only the leading count lines are compared; ReportText covers the lines after them.
        EXPECT_TRUE(w.form.lbCompilado.caption().startsWith(QString::fromLatin1(c.counts)))
            << w.form.lbCompilado.caption().toStdString();
        EXPECT_TRUE(w.form.cmdProgramar.visible());
    }
}

// In these cases the estimated scan time grows by a tenth of a second per entry: 11 entries give
// 1,1 and 10 give 1. The decimal mark comes from ProgramWindow::separator.
TEST(Compilar, ReportText) {
    struct Case {
        const char* name;
        const char* pri1;
        const char* pri2;
        const char* used;
        bool memH;
        const char* separator;
        const char* report;
    };
    const Case cases[] = {
        {"11 entries, comma locale", "010", "011", "000-004", false, ",",
         "Recorrido total bloques: 11\r\nTiempo estimado de scan: 1,1 seg.\r\n"
         "Bloques con prioridad: 2\r\n"},
        {"high memory on, no block above 191", "", "", "000-009", true, ".",
         "Recorrido total bloques: 10\r\n0 de memoria alta\r\nTiempo estimado de scan: 1 seg.\r\n"
         "Bloques con prioridad: 0\r\n"},
        {"empty selection", "", "", "", false, ",",
         "Recorrido total bloques: 0\r\nTiempo estimado de scan: 0 seg.\r\n"
         "Bloques con prioridad: 0\r\n"},
        // Left out of the scan list, yet counted as a priority block.
        {"priority field holding a space", " ", "", "", false, ",",
         "Recorrido total bloques: 0\r\nTiempo estimado de scan: 0 seg.\r\n"
         "Bloques con prioridad: 1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramWindow w;
        // Set before compiling so that the report is built with this decimal mark.
        w.separator = QString::fromLatin1(c.separator);
        w.load("", c.used, c.pri1, c.pri2);
        if (c.memH) w.act(QStringLiteral("memh"));
        w.act(QStringLiteral("compilar"));
        EXPECT_EQ(w.form.lbCompilado.caption(), QString::fromLatin1(c.report));
    }
}

// lstCompilado is seeded with 099 so that a result added to the old one would fail the list
// comparison; the programming caption, progress bar and node info labels must all be reset too.
TEST(Compilar, ReplacesTheLastResultAndClearsWhatIsStale) {
    ProgramWindow w;
    w.load("", "003 004");
    w.form.lstCompilado.addItem(QStringLiteral("099"));
    w.form.lbProgramado.setCaption(QStringLiteral("Programado!"));
    w.form.PgBar1.setValue(6);
    for (form::Label* label : w.form.nodeInfoLabels()) label->setCaption(QStringLiteral("x"));
    // Programar starts hidden, so its visibility afterwards can only come from this compile.
    ASSERT_FALSE(w.form.cmdProgramar.visible());

    w.act(QStringLiteral("compilar"));
    EXPECT_EQ(w.form.lstCompilado.items(), blockList("003 004"));
    EXPECT_TRUE(w.form.cmdProgramar.visible());
    EXPECT_EQ(w.form.lbProgramado.caption(), QString());
    EXPECT_EQ(w.form.PgBar1.value(), 0);
    for (form::Label* label : w.form.nodeInfoLabels())
        EXPECT_EQ(label->caption(), QString()) << label->objectName().toStdString();
}

// The node keeps only as many entries as its scan-list blocks hold, while its header would
// claim the whole list: such a list is reported and cannot be programmed.
TEST(Compilar, ScanListLongerThanTheNodeTakesHidesProgramar) {
    // The limit is 64 at software 1.0 and on hardware 4 at 1.5. Software 1.5 on hardware 1 takes
    // 65 entries, and 2.0 takes 192 but not 193.
    struct Case {
        float hardVer;
        float softVer;
        int used;
        int limit;  // 0: the node takes them all
    };
    const Case cases[] = {
        {1, 1.0f, 64, 0},    {1, 1.0f, 65, 64}, {1, 1.5f, 65, 0},  {1, 2.0f, 192, 0},
        {1, 2.0f, 193, 192}, {4, 1.5f, 64, 0},  {4, 1.5f, 65, 64},  // Ethernet nodes get no
                                                                    // blocks 7..14
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hardware " << c.hardVer << " software " << c.softVer
                                        << " used " << c.used);
        ProgramWindow w;
        w.session.hardVer = c.hardVer;
        w.session.softVer = c.softVer;
        for (int i = 0; i < c.used; ++i)
            w.form.lstUsed.addItem(exchange::BlockSelection::blockText(i % 192));
        w.act(QStringLiteral("compilar"));
        // The compiled list keeps every entry even when it is too long; only the report's last
        // line and the hidden button mark it.
        EXPECT_EQ(w.form.lstCompilado.count(), c.used);
        const QString tooLong =
            QStringLiteral("El recorrido supera el máximo de %1 bloques del nodo\r\n").arg(c.limit);
        if (c.limit == 0) {
            EXPECT_TRUE(w.form.cmdProgramar.visible());
            EXPECT_FALSE(w.form.lbCompilado.caption().contains(QStringLiteral("supera")));
        } else {
            EXPECT_FALSE(w.form.cmdProgramar.visible());
            EXPECT_TRUE(w.form.lbCompilado.caption().endsWith(tooLong))
                << w.form.lbCompilado.caption().toStdString();
        }
    }
}

namespace {
// A presenter that fails the test on any information or warning, so a test using it shows that no
// message was raised.
class NoMessages : public MessagePresenter {
  public:
    void information(const QString& title, const QString& text) override {
        ADD_FAILURE() << title.toStdString() << ": " << text.toStdString();
    }
    void warning(const QString& title, const QString& text) override {
        ADD_FAILURE() << title.toStdString() << ": " << text.toStdString();
    }
};
}  // namespace

// The window and brisa-cli drive the App: its controls reach the block selection.
TEST(Compilar, TheAppsControlsDriveTheBlockSelection) {
    NoMessages messages;
    App app(messages);
    // Starting from a reset, index 5 is 005. After cmdAdd moves 005, the same index holds 006,
    // which cmdAddPri1 makes the priority block. That gives the scan list 006 005: priority first,
    // with no full pair of used entries to repeat it after.
    app.form.cmdRstProg.press();
    app.form.lstBlockFree.setListIndex(5);
    app.form.cmdAdd.press();
    app.form.cmdAddPri1.press();
    app.form.cmdCompilar.press();
    EXPECT_EQ(app.form.lstCompilado.items(), QStringList({"006", "005"}));
    EXPECT_TRUE(app.form.cmdProgramar.visible());
    // choose acts on the menu as a click would, turning the session flag on.
    app.form.mnMemH.choose();
    EXPECT_TRUE(app.session.memH);
}

// A software version without high memory takes it away everywhere: menu, flag and lists.
TEST(Compilar, NodeWithoutHighMemoryLosesItsHighBlocks) {
    NoMessages messages;
    App app(messages);
    QTemporaryDir folder;
    app.startUp(folder.path(), App::Host::Headless);
    app.form.opNodo232x485.setValue(true);
    // Software 1.50 leaves mnMemH enabled after the reset below, which lets block 200 be chosen.
    ASSERT_TRUE(app.form.cbSoftVer.setListIndex(50));  // 1.50 takes high memory
    app.form.cmdRstProg.press();
    ASSERT_TRUE(app.form.mnMemH.enabled());
    app.form.mnMemH.choose();
    app.form.lstBlockFree.setListIndex(app.form.lstBlockFree.find(QStringLiteral("200")));
    app.form.cmdAdd.press();
    ASSERT_EQ(app.form.lstUsed.items(), QStringList({"200"}));

    // Dropping to 1.00 must uncheck the menu, clear the flag, take 200 out of the used list and
    // keep 192 out of the free list.
    ASSERT_TRUE(app.form.cbSoftVer.setListIndex(0));  // 1.00 does not
    EXPECT_FALSE(app.form.mnMemH.checked());
    EXPECT_FALSE(app.session.memH);
    EXPECT_TRUE(app.form.lstUsed.items().isEmpty());
    EXPECT_EQ(app.form.lstBlockFree.find(QStringLiteral("192")), -1);
}

namespace {

// An empty network field would be programmed as zeros (IP 0.168.1.50, TCP port 0) and the
// run would end "Programado!". The gateway may stay empty.
struct NetworkCase {
    const char* name;
    bool ethernet;
    std::function<void(form::MainForm&)> clear;
    QStringList lines;
};

// Each case's clear callback empties some fields after all have been filled, and lines lists the
// names expected in the missing-value lines, in order.
class NetworkFields : public ExchangeFixture, public ::testing::WithParamInterface<NetworkCase> {};

TEST_P(NetworkFields, EmptyOnesAreReportedAndProgramarStaysHidden) {
    const NetworkCase& c = GetParam();
    // Software 1.15 on an Ethernet or serial node, depending on the case.
    chooseNode(c.ethernet, QStringLiteral("1.15"));
    for (int i = 0; i < 4; ++i) {
        form.txtIP[i].setText(QStringLiteral("192"));
        form.txtMsk[i].setText(QStringLiteral("255"));
        form.txtGW[i].setText(QStringLiteral("1"));
    }
    form.txtPort.setText(QStringLiteral("502"));
    c.clear(form);

    form.cmdCompilar.press();

    QString missing;
    for (const QString& line : c.lines)
        missing += QStringLiteral("Falta el valor de ") + line + QStringLiteral("\r\n");
    // The missing-value lines must follow the priority count directly, one per name in the case's
    // order.
    EXPECT_TRUE(form.lbCompilado.caption().endsWith(QStringLiteral("Bloques con prioridad: 0\r\n") +
                                                    missing))
        << form.lbCompilado.caption().toStdString();
    // Programar is shown only when no value is missing.
    EXPECT_EQ(form.cmdProgramar.visible(), c.lines.isEmpty());
}

// A mask octet of two spaces counts as missing, as an empty one does. Emptying all four gateway
// octets adds no line, and clearing IP and port on a serial node adds none either.
INSTANTIATE_TEST_SUITE_P(
    Fields, NetworkFields,
    ::testing::Values(NetworkCase{"AllFilled", true, [](form::MainForm&) {}, {}},
                      NetworkCase{"FirstIpOctet",
                                  true,
                                  [](form::MainForm& f) { f.txtIP[0].setText({}); },
                                  {"Dirección IP"}},
                      NetworkCase{
                          "MaskOctetOfSpaces",
                          true,
                          [](form::MainForm& f) { f.txtMsk[3].setText(QStringLiteral("  ")); },
                          {"Máscara de red"}},
                      NetworkCase{"IpAndTcpPort",
                                  true,
                                  [](form::MainForm& f) {
                                      f.txtIP[3].setText({});
                                      f.txtPort.setText({});
                                  },
                                  {"Dirección IP", "Puerto Tcp/Ip"}},
                      NetworkCase{"GatewayMayBeEmpty",
                                  true,
                                  [](form::MainForm& f) {
                                      for (auto& octet : f.txtGW) octet.setText({});
                                  },
                                  {}},
                      NetworkCase{"SerialNodeHasNoNetwork",
                                  false,
                                  [](form::MainForm& f) {
                                      f.txtIP[0].setText({});
                                      f.txtPort.setText({});
                                  },
                                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A node that reads its mailbox recognises the mails meant for it by a password of exactly 4
// letters or digits; with any other it would ignore them all, while the run says
// "Programado!".
struct PasswordCase {
    const char* name;
    bool ethernet;
    const char* minutes;  // cbMinutosPop
    const char* password;
    // Whether the report must end with the password line, which also keeps Programar hidden.
    bool reported;
};

class NodePassword : public ExchangeFixture, public ::testing::WithParamInterface<PasswordCase> {};

// The line is expected when an Ethernet node reads mail, that is with any minutes choice here
// other than Nunca, and the password is not exactly four unaccented letters or digits. "abc" has
// three, "ab-1" has a hyphen and "añ12" an accented letter.
TEST_P(NodePassword, IsReportedWhenTheNodeReadsEMail) {
    const PasswordCase& c = GetParam();
    chooseNode(c.ethernet, QStringLiteral("1.15"));
    // ASSERT stops the case if the wanted minutes option cannot be selected.
    ASSERT_TRUE(form.cbMinutosPop.setListIndex(form.cbMinutosPop.find(QLatin1String(c.minutes))));
    form.txtNodoPASS.setText(QString::fromUtf8(c.password));  // as a file may bring it

    form.cmdCompilar.press();

    // The text comes from nodePasswordLine, so only its place at the end of the report is checked.
    const QString line = compiler::nodePasswordLine() + QStringLiteral("\r\n");
    EXPECT_EQ(form.lbCompilado.caption().endsWith(line), c.reported)
        << form.lbCompilado.caption().toStdString();
    EXPECT_EQ(form.cmdProgramar.visible(), !c.reported);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NodePassword,
    ::testing::Values(PasswordCase{"FourLettersAndDigits", true, "3", "ab12", false},
                      PasswordCase{"Empty", true, "10", "", true},
                      PasswordCase{"Short", true, "PLC", "abc", true},
                      PasswordCase{"NotALetter", true, "3", "ab-1", true},
                      PasswordCase{"Accented", true, "3", "añ12", true},
                      PasswordCase{"NeverReadsMail", true, "Nunca", "", false},
                      PasswordCase{"SerialNodeSendsNoMail", false, "3", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// "Borrar prog." asks before it clears a program with used or priority blocks, and keeps it
// unless the answer is yes; an empty program is cleared without a question.
struct ClearCase {
    const char* name;
    const char* used;      // blocks put in the used list
    const char* priority;  // priority field 1
    // answer is the reply to the question, asked whether one question is expected, and cleared
    // whether the program ends empty.
    bool answer;
    bool asked;
    bool cleared;
};

class BorrarProg : public ExchangeFixture, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(BorrarProg, AsksBeforeClearingBlocks) {
    const ClearCase& c = GetParam();
    form.cmdRstProg.press();  // a fresh program: 192 free blocks
    // find locates each block in the free list so that cmdAdd moves it to the used list in the
    // order given.
    for (const QString& block : blockList(c.used)) {
        form.lstBlockFree.setListIndex(form.lstBlockFree.find(block));
        form.cmdAdd.press();
    }
    form.txtPri[0].setText(QLatin1String(c.priority));
    // A marker caption that survives only if the reset is declined.
    form.lbCompilado.setCaption(QStringLiteral("informe"));
    const QStringList used = form.lstUsed.items();
    // Questions raised while building the program are discarded, so only those from the second
    // press are counted.
    messages.questions.clear();
    messages.answer = c.answer;

    form.cmdRstProg.press();
    // One question for a program with used or priority blocks, none for an empty one.
    ASSERT_EQ(messages.questions.size(), c.asked ? 1 : 0);
    if (c.asked) {
        EXPECT_EQ(messages.questions[0], QStringLiteral("El programa tiene bloques usados o de "
                                                        "prioridad. ¿Borrarlo e inicializar uno "
                                                        "nuevo?"));
    }
    // On no, the used list, the priority field and the report stay as they were; on yes, or with
    // no question asked, all three are cleared.
    EXPECT_EQ(form.lstUsed.items(), c.cleared ? QStringList() : used);
    EXPECT_EQ(form.txtPri[0].text(), c.cleared ? QString() : QLatin1String(c.priority));
    EXPECT_EQ(form.lbCompilado.caption(), c.cleared ? QString() : QStringLiteral("informe"));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, BorrarProg,
    ::testing::Values(ClearCase{"Empty", "", "", false, false, true},
                      ClearCase{"UsedKeptOnNo", "003 010", "", false, true, false},
                      ClearCase{"UsedClearedOnYes", "003 010", "", true, true, true},
                      ClearCase{"PriorityKeptOnNo", "", "007", false, true, false},
                      ClearCase{"PriorityClearedOnYes", "", "007", true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
