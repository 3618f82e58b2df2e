// Verifying a programming run: which node memory bytes the sent blocks fix, the comparison,
// and "Verificar" after "Programado".
#include "FormSnapshot.h"
#include "ReadBackFixture.h"
#include "readback/ImageVerification.h"

using namespace brisa;
using readback::ByteDifference;

namespace {

struct AlterCase {
    const char* name;
    const char* softVer;  // 1.00 sends scan-list blocks 1 to 4 only
    int offset;           // node memory byte changed after programming
    bool differs;         // whether verification must see it
};

class Verify : public ReadBackFixture, public ::testing::WithParamInterface<AlterCase> {
  protected:
    QList<compiler::ImageBlock> programmedImage(const QString& softVer) {
        chooseNode(false, softVer);
        form.txtPri[0].setText(QStringLiteral("5"));
        for (const char* b : {"5", "10", "11", "5", "12"})
            form.lstCompilado.addItem(QLatin1String(b));
        return compiler::buildImage(app.session.hardVer, app.session.softVer,
                                    exchange::imageSnapshot(form));
    }
};

TEST_P(Verify, OnlyTheBytesTheImageFixesAreCompared) {
    const AlterCase c = GetParam();
    const auto image = programmedImage(QLatin1String(c.softVer));
    readback::NodeImage memory = nodeMemoryOf(image);
    EXPECT_TRUE(readback::compareNodeImage(image, memory).isEmpty());

    const std::uint8_t was = memory[c.offset];
    memory[c.offset] = std::uint8_t(~was);
    const QList<ByteDifference> d = readback::compareNodeImage(image, memory);
    if (c.differs)
        EXPECT_EQ(d, QList<ByteDifference>({{c.offset, was, std::uint8_t(~was)}}));
    else
        EXPECT_TRUE(d.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Offsets, Verify,
                         ::testing::Values(AlterCase{"FirstScanEntry", "2.00", 0, true},
                                           AlterCase{"ZeroPastTheListEnd", "2.00", 63, true},
                                           AlterCase{"ScanBlock14", "2.00", 191, true},
                                           AlterCase{"ScanBlock7NotSent", "1.00", 64, false},
                                           AlterCase{"NoBlockLandsThere", "2.00", 200, false},
                                           AlterCase{"Priority1", "2.00", 216, true},
                                           AlterCase{"PlcPort", "2.00", 226, true},
                                           AlterCase{"HeaderByte11Unassigned", "2.00", 227, false},
                                           AlterCase{"EntryCount", "2.00", 229, true},
                                           AlterCase{"HeaderByte15", "2.00", 231, true},
                                           AlterCase{"IpFirstPart", "2.00", 232, true},
                                           AlterCase{"TcpPortLowByte", "2.00", 241, true},
                                           AlterCase{"NetworkBytes10To14NotAssigned", "2.00", 244,
                                                     false},
                                           AlterCase{"HighMemoryMark", "2.00", 247, true},
                                           AlterCase{"PastTheNetworkBlock", "2.00", 250, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VerificationText, ListsOffsetsWithExpectedAndActualBytes) {
    EXPECT_EQ(readback::verificationText({}), "Verificado");
    const QList<ByteDifference> d{{216, 0x05, 0xFA}, {229, 0x08, 0x00}, {240, 0x01, 0x00}};
    EXPECT_EQ(readback::verificationText(d),
              "No verificado: 3 bytes difieren\n216: esperado 05, leído FA\n229: esperado 08, "
              "leído 00\n240: esperado 01, leído 00");
    EXPECT_EQ(readback::verificationText(d, 1),
              "No verificado: 3 bytes difieren\n216: esperado 05, leído FA\n(y 2 más)");
}

// --- "Verificar" on the window ---

class Verificar : public ReadBackFixture {
  protected:
    // Programs the small block program and answers every write; the node memory it leaves.
    readback::NodeImage program(bool ethernet, const QString& softVer) {
        chooseNode(ethernet, softVer);
        compileSomeBlocks();
        form.cmdProgramar.press();
        acknowledgeAll();
        return nodeMemoryOf(app.programming.sentBlocks());
    }
};

TEST_F(Verificar, IsOfferedAfterProgrammingAndReadsTheImageBack) {
    EXPECT_FALSE(form.cmdVerificar.visible());
    readback::NodeImage memory = program(false, QStringLiteral("2.00"));
    EXPECT_EQ(form.lbProgramado.caption(), "Programado!");
    ASSERT_TRUE(form.cmdVerificar.visible());

    QList<QList<ByteDifference>> results;
    QObject::connect(&app.verification, &readback::Verification::verified,
                     [&](const QList<ByteDifference>& d) { results << d; });
    form.cmdVerificar.press();
    EXPECT_TRUE(app.exchange.running());
    EXPECT_EQ(answerAllReads(memory), 16);
    ASSERT_EQ(results.size(), 1);
    EXPECT_TRUE(results[0].isEmpty());
    EXPECT_EQ(form.lbProgramado.caption(), "Verificado");
    EXPECT_FALSE(app.dwPrg.window.visible());  // the read-back window is not involved

    memory[218] = 0x00;  // priority 2 (none: FF) altered in the node
    form.cmdVerificar.press();
    answerAllReads(memory);
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[1], QList<ByteDifference>({{218, 0xFF, 0x00}}));
    EXPECT_TRUE(form.lbProgramado.caption().startsWith("No verificado: 1 byte difiere\n218:"));
}

// The window changed while the run went on (each block is built when the previous one is
// acknowledged): the node holds what was sent, which is not what the user had when pressing
// "Programar", and verification says so.
TEST_F(Verificar, ComparesWithTheConfigurationAsItWasMeant) {
    chooseNode(false, QStringLiteral("2.00"));
    compileSomeBlocks();
    form.txtIP[0].setText(QStringLiteral("10"));
    form.cmdProgramar.press();
    acknowledge();                                // header 5 acknowledged: block 1 goes out
    form.txtIP[0].setText(QStringLiteral("11"));  // the network block is built later
    acknowledgeAll();
    ASSERT_EQ(form.lbProgramado.caption(), "Programado!");
    const readback::NodeImage memory = nodeMemoryOf(app.programming.sentBlocks());
    ASSERT_EQ(memory[232], 11);

    QList<QList<ByteDifference>> results;
    QObject::connect(&app.verification, &readback::Verification::verified,
                     [&](const QList<ByteDifference>& d) { results << d; });
    form.cmdVerificar.press();
    answerAllReads(memory);
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0], QList<ByteDifference>({{232, 10, 11}}));
    EXPECT_TRUE(form.lbProgramado.caption().startsWith("No verificado"))
        << form.lbProgramado.caption().toStdString();
}

TEST_F(Verificar, ARunThatFailsOrANewRunWithdrawsIt) {
    program(false, QStringLiteral("1.00"));
    EXPECT_EQ(form.lbProgramado.caption(), "Programado");
    EXPECT_TRUE(form.cmdVerificar.visible());
    form.cmdProgramar.press();
    EXPECT_FALSE(form.cmdVerificar.visible());
    clock.advance(exchange::ReplyWatchdogMs);
    EXPECT_FALSE(form.cmdVerificar.visible());
}

// Once the window no longer holds what was programmed, "Verificar" and its last result go:
// they would speak of another configuration. An edit that leaves the image as it was keeps
// them.
struct EditCase {
    const char* name;
    std::function<void(form::MainForm&)> edit;
    bool withdraws;
};

class VerificarAfterAnEdit : public Verificar, public ::testing::WithParamInterface<EditCase> {};

TEST_P(VerificarAfterAnEdit, WithdrawnOnlyWhenTheImageOrNodeChanged) {
    const EditCase& c = GetParam();
    const readback::NodeImage memory = program(false, QStringLiteral("2.00"));
    form.cmdVerificar.press();
    answerAllReads(memory);
    ASSERT_EQ(form.lbProgramado.caption(), "Verificado");
    ASSERT_EQ(form.lbStatus.caption(), "Verificado");

    c.edit(form);
    EXPECT_EQ(form.cmdVerificar.visible(), !c.withdraws);
    EXPECT_EQ(form.lbProgramado.caption(), c.withdraws ? QString() : QStringLiteral("Verificado"));
    EXPECT_EQ(form.lbStatus.caption(), c.withdraws ? QString() : QStringLiteral("Verificado"));
    const qsizetype sent = port->written.size();
    app.verification.cmdVerificar_Click();
    EXPECT_EQ(port->written.size(), sent + (c.withdraws ? 0 : 1));
}

INSTANTIATE_TEST_SUITE_P(
    Edits, VerificarAfterAnEdit,
    ::testing::Values(
        EditCase{"NodeType", [](form::MainForm& f) { f.opNodoEth.setValue(true); }, true},
        EditCase{"SoftwareVersion",
                 [](form::MainForm& f) { f.cbSoftVer.setListIndex(f.cbSoftVer.find("1.50")); },
                 true},
        EditCase{"UsedBlocks", [](form::MainForm& f) { f.lstUsed.addItem("007"); }, true},
        EditCase{"CompiledBlocks", [](form::MainForm& f) { f.lstCompilado.addItem("013"); }, true},
        EditCase{"Priority", [](form::MainForm& f) { f.txtPri[1].setText("010"); }, true},
        EditCase{"IpOctet", [](form::MainForm& f) { f.txtIP[0].setText("12"); }, true},
        EditCase{"PlcPort",
                 [](form::MainForm& f) {
                     (f.opPortPLC[0].value() ? f.opPortPLC[1] : f.opPortPLC[0]).setValue(true);
                 },
                 true},
        EditCase{"NodeIdOn485", [](form::MainForm& f) { f.cbId485.setListIndex(5); }, true},
        EditCase{"SameImage", [](form::MainForm& f) { f.txtPort.setText("0502"); }, false},
        EditCase{"NotInTheImage", [](form::MainForm& f) { f.txtDevice.setText("/dev/ttyUSB3"); },
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

// An edit made while the node is read back withdraws the result as soon as it is shown.
TEST_F(Verificar, AnEditDuringTheReadWithdrawsTheResult) {
    const readback::NodeImage memory = program(false, QStringLiteral("2.00"));
    form.cmdVerificar.press();
    form.txtIP[0].setText(QStringLiteral("12"));
    EXPECT_TRUE(app.exchange.running());
    QList<QList<ByteDifference>> results;
    QObject::connect(&app.verification, &readback::Verification::verified,
                     [&](const QList<ByteDifference>& d) { results << d; });
    answerAllReads(memory);
    ASSERT_EQ(results.size(), 1);
    EXPECT_TRUE(results[0].isEmpty());  // compared with what was sent, not with nothing
    EXPECT_FALSE(form.cmdVerificar.visible());
    EXPECT_EQ(form.lbProgramado.caption(), QString());
}

// Every node type's memory can be read (blocks 100 to 115), the Ethernet node's too: its run is
// verified as well, and what never lands in that memory (the e-mail data) is named as not
// compared.
TEST_F(Verificar, TheEthernetNodeIsVerifiedTooAndWhatItsMemoryLacksIsNamed) {
    readback::NodeImage memory = program(true, QStringLiteral("1.15"));
    EXPECT_EQ(form.lbProgramado.caption(), "Programado!");
    ASSERT_TRUE(form.cmdVerificar.visible());
    const QString notCompared = QStringLiteral(
        "(sin comparar: bloques 030 a 161 (132 bloques: datos de correo y otros que no quedan en "
        "la memoria que el nodo deja leer))");
    form.cmdVerificar.press();
    EXPECT_EQ(answerAllReads(memory), 16);
    EXPECT_EQ(form.lbProgramado.caption(), QStringLiteral("Verificado\n") + notCompared);
    EXPECT_EQ(form.lbStatus.caption(), QStringLiteral("Verificado"));

    memory[readback::Offset::Ip] ^= 0x10;  // a flipped bit in the node's address
    form.cmdVerificar.press();
    answerAllReads(memory);
    EXPECT_TRUE(form.lbProgramado.caption().startsWith("No verificado: 1 byte difiere\n232:"))
        << form.lbProgramado.caption().toStdString();
    EXPECT_TRUE(form.lbProgramado.caption().endsWith(notCompared));
}

}  // namespace
