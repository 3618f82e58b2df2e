// "Recuperar configuración desde el nodo": the chain of reads, the window frmDwPrg, what a
// broken chain leaves, saving ".nd" files.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Frame.h"
#include "ReadBackFixture.h"

using namespace brisa;

namespace {

// Messages kept for the test to read.
class RecordingPresenter : public MessagePresenter {
  public:
    void information(const QString&, const QString& text) override { texts << text; }
    void warning(const QString& title, const QString& text) override {
        texts << title + ": " + text;
    }
    QStringList texts;
};

// Each test starts with the non-Ethernet node at software 2.00 and a node memory whose byte 229
// reads 4.
class ReadBackChain : public ReadBackFixture {
  protected:
    ReadBackChain() {
        chooseNode(false, QStringLiteral("2.00"));
        // Byte i holds i*7 cut to 8 bits (byte 3 is 21, byte 40 is 280-256 = 24). Byte 229 is then
        // set to 4 and decoded as the entry count, so the used blocks are bytes 0 to 3: 0, 7, 14,
        // 21.
        for (int i = 0; i < readback::NodeImageSize; ++i) memory[i] = std::uint8_t(i * 7);
        memory[229] = 4;
    }
    // Byte 1 of each written frame is its command and byte 2 its block number. This collects, in
    // the order sent, the blocks of every Read frame from index `from` on.
    QList<int> readsRequested(qsizetype from = 0) const {
        QList<int> blocks;
        for (qsizetype i = from; i < port->written.size(); ++i)
            if (quint8(port->written[i].at(1)) == ztklink::frame::Command::Read)
                blocks << quint8(port->written[i].at(2));
        return blocks;
    }
    // Value-initialised, so every byte is zero until the constructor fills it.
    readback::NodeImage memory{};
    readback::DwPrgForm& dw = app.dwPrg;
};

TEST_F(ReadBackChain, ReadsBlocks100To115IntoTheBufferAndDecodes) {
    // Choosing the menu opens the window, marks the pointer busy and disables the menu and
    // "Guardar" until the chain ends.
    form.nmRecupProg.choose();
    EXPECT_TRUE(dw.window.visible());
    EXPECT_TRUE(form.pointer.busy());
    EXPECT_FALSE(form.nmRecupProg.enabled());
    EXPECT_FALSE(dw.cmdSave.enabled());
    // 17 answers: block 0 first, then the 16 blocks from 100 to 115.
    EXPECT_EQ(answerAllReads(memory), 17);

    // Node block 0 first: the node's model and version come with its image.
    QList<int> expected{0};
    for (int b = 100; b <= 115; ++b) expected << b;
    EXPECT_EQ(readsRequested(), expected);
    const readback::ReadBackBuffer& buffer = app.readBack.buffer();
    EXPECT_TRUE(std::equal(memory.begin(), memory.end(), buffer.begin()));
    // The image's bytes come first in the buffer, and every byte from 256 up stays zero. The list
    // below shows all 301 buffer bytes, one row each.
    EXPECT_TRUE(std::all_of(buffer.begin() + 256, buffer.end(), [](auto b) { return b == 0; }));
    EXPECT_EQ(dw.lstPrg.count(), 301);
    EXPECT_EQ(dw.lstBloques.items(), QStringList({"0", "7", "14", "21"}));
    EXPECT_EQ(dw.lbBlUsed.caption(), "4");
    EXPECT_EQ(dw.Pg1.value(), dw.Pg1.max());
    EXPECT_EQ(app.readBack.confNodo().entryCount, 4);
    EXPECT_FALSE(form.pointer.busy());
    EXPECT_FALSE(app.exchange.running());
    EXPECT_TRUE(form.nmRecupProg.enabled());
    EXPECT_TRUE(dw.cmdSave.enabled());
    EXPECT_TRUE(dw.cmdDescompilar.enabled());
    EXPECT_EQ(
        dw.lbEstado.caption(),
        QStringLiteral("Programa recuperado (nodo Modbus <> TALVO (485 <> 232), software 2.00)"));

    // Choosing row 229 shows that index in lbIndex.
    dw.lstPrg.setListIndex(229);
    EXPECT_EQ(dw.lbIndex.caption(), "229");

    // "Cerrar" keeps the buffer and the record.
    dw.cmdExit.press();
    EXPECT_FALSE(dw.window.visible());
    EXPECT_EQ(app.readBack.buffer()[229], 4);
    EXPECT_EQ(app.readBack.confNodo().scanEntries[1], 7);
}

struct BreakCase {
    const char* name;
    std::function<void(ReadBackChain&)> breakChain;
};

// The break lambdas receive a ReadBackChain&, so they reach these helpers by a static_cast to this
// class.
class BrokenChains : public ReadBackChain, public ::testing::WithParamInterface<BreakCase> {
  public:
    // Moves the test clock, so watchdog timers fire at once.
    void advance(int ms) { clock.advance(ms); }
    bool reading() const { return app.exchange.running(); }
    // Feeds the port a node-1 Read reply for `block` with all-zero data, as if it came from the
    // node.
    void replyFor(int block) {
        const auto f = ztklink::frame::blockFrame(1, ztklink::frame::Command::Read,
                                                  std::uint8_t(block), ztklink::frame::Data{});
        port->receive(QByteArray(reinterpret_cast<const char*>(f.data()), 20));
    }
};

TEST_P(BrokenChains, KeepThePreviousImageOnShowAndOnOfferNothingHalfRead) {
    form.nmRecupProg.choose();
    // A whole first reading, so that an earlier image exists; `before` is a copy of its buffer.
    answerAllReads(memory);
    const readback::ReadBackBuffer before = app.readBack.buffer();

    readback::NodeImage other{};
    other.fill(0x55);
    form.nmRecupProg.choose();
    // Six answers cover block 0 and blocks 100 to 104, so block 105 is the read left waiting when
    // the chain breaks.
    for (int i = 0; i < 6; ++i) answerRead(other);  // block 0, then 100 to 104
    GetParam().breakChain(*this);

    EXPECT_FALSE(app.exchange.running());
    EXPECT_FALSE(form.pointer.busy());
    // Nothing from the broken `other` reading (all 0x55) reaches the buffer or the record; the
    // entry count is still 4.
    EXPECT_EQ(app.readBack.buffer(), before);
    EXPECT_EQ(app.readBack.confNodo().entryCount, 4);
    // The earlier image, shown again, said to be the earlier one, and offered as before.
    EXPECT_EQ(dw.lstPrg.count(), 301);
    EXPECT_EQ(dw.lstBloques.items(), QStringList({"0", "7", "14", "21"}));
    EXPECT_EQ(dw.lbBlUsed.caption(), "4");
    EXPECT_EQ(dw.lbEstado.caption(),
              "Error: la lectura no se completó (bloque 105). "
              "Se muestra la lectura completa anterior.");
    EXPECT_TRUE(dw.cmdSave.enabled());
    EXPECT_TRUE(dw.cmdDescompilar.enabled());
    bool asked = false;
    QObject::connect(&app.readBack, &readback::DwPrgHandlers::saveRequested, [&] { asked = true; });
    dw.cmdSave.press();
    EXPECT_TRUE(asked);
    QTemporaryDir dir;
    const QString path = dir.filePath("anterior.nd");
    // The saved file is the earlier buffer byte for byte.
    ASSERT_TRUE(app.readBack.saveTo(path));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(),
              QByteArray(reinterpret_cast<const char*>(before.data()), qsizetype(before.size())));
    dw.cmdDescompilar.press();
    // Descompilar takes the earlier image's entries 0, 7, 14 and 21 as three-digit block names.
    EXPECT_EQ(form.lstUsed.items(), QStringList({"000", "007", "014", "021"}));
    // A late reply changes nothing; choosing the menu again starts over.
    const qsizetype sent = port->written.size();
    // A reply after the break is ignored: no further frame is written.
    answerRead(other);
    EXPECT_EQ(port->written.size(), sent);
    form.nmRecupProg.choose();
    // Choosing again starts over at block 0, and a whole reading with `other` replaces the buffer.
    EXPECT_EQ(lastBlock(), 0);
    answerAllReads(other);
    EXPECT_EQ(app.readBack.buffer()[0], 0x55);
    EXPECT_TRUE(dw.cmdSave.enabled());
}

// Both cases end when the reply watchdog expires. The second case first sends a stale reply for
// block 104, which must neither advance nor end the chain.
INSTANTIATE_TEST_SUITE_P(Breaks, BrokenChains,
                         ::testing::Values(BreakCase{"NoReply",
                                                     [](ReadBackChain& t) {
                                                         static_cast<BrokenChains&>(t).advance(
                                                             exchange::ReplyWatchdogMs);
                                                     }},
                                           BreakCase{"ReplyForAnotherBlockThenSilence",
                                                     [](ReadBackChain& t) {
                                                         // Block 105 was asked; a repeat of block
                                                         // 104's reply comes, which is no answer
                                                         // to it: the reading waits on.
                                                         auto& b = static_cast<BrokenChains&>(t);
                                                         b.replyFor(104);
                                                         EXPECT_TRUE(b.reading());
                                                         b.advance(exchange::ReplyWatchdogMs);
                                                     }}),
                         [](const auto& info) { return std::string(info.param.name); });

// With no whole image before it, a broken reading offers nothing and claims no earlier one.
TEST_F(ReadBackChain, AFirstReadingThatBreaksOffOffersNothing) {
    // Only blocks 100 to 102 arrive, so the wait on block 103 times out.
    form.nmRecupProg.choose();
    for (int i = 0; i < 4; ++i) answerRead(memory);  // block 0, then 100 to 102
    clock.advance(exchange::ReplyWatchdogMs);

    EXPECT_FALSE(app.exchange.running());
    EXPECT_FALSE(app.readBack.hasImage());
    EXPECT_FALSE(dw.cmdSave.enabled());
    EXPECT_FALSE(dw.cmdDescompilar.enabled());
    EXPECT_EQ(dw.lstPrg.count(), 0);
    // No complete image exists, so the status has no sentence about an earlier reading.
    EXPECT_EQ(dw.lbEstado.caption(), "Error: la lectura no se completó (bloque 103).");
}

// "Descompilar" takes the program back for the node that holds it: the type and version it
// reported with its image, whatever the window showed. A model or version the window does not
// know leaves the window's node, and says so.
TEST_F(ReadBackChain, DescompilarChoosesTheNodeThatReportedTheImage) {
    // model, major and minor are what the node reports in block 0. ethernet and version are what
    // the window must show after Descompilar, and problem is the expected reportedNodeProblem
    // text, empty when the model and version are known.
    struct Case {
        const char* name;
        int model;
        std::uint8_t major, minor;
        bool ethernet;
        const char* version;
        const char* problem;
    };
    const Case cases[] = {
        {"Ethernet 1.15", 4, 1, 15, true, "1.15", ""},
        {"RS-232/485 2.00", 2, 2, 0, false, "2.00", ""},
        {"an unknown model", 9, 1, 50, false, "1.05",
         "el nodo informó un modelo que el programa no conoce (código 9)"},
        {"a version the list lacks", 1, 2, 10, false, "1.05",
         "el nodo informó una versión de software que el programa no conoce (2.10)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case resets the window to the non-Ethernet node at 1.05, so any change comes from
        // Descompilar. The two unknown cases expect the window to stay there.
        chooseNode(false, QStringLiteral("1.05"));
        // answerRead sends these fixture fields as the block 0 reply.
        model = c.model;
        softVersion[0] = c.major;
        softVersion[1] = c.minor;
        form.nmRecupProg.choose();
        ASSERT_EQ(answerAllReads(memory), 17);
        EXPECT_EQ(app.readBack.reportedNodeProblem(), QString::fromUtf8(c.problem));
        dw.cmdDescompilar.press();
        EXPECT_EQ(form.opNodoEth.value(), c.ethernet);
        EXPECT_EQ(form.cbSoftVer.text(), QString::fromLatin1(c.version));
        // Across these cases, hardVer is 4 for the Ethernet node and 1 otherwise.
        EXPECT_FLOAT_EQ(app.session.hardVer, c.ethernet ? 4.0f : 1.0f);
        EXPECT_EQ(form.lstUsed.items(), QStringList({"000", "007", "014", "021"}));
    }
}

TEST_F(ReadBackChain, DescompilarIsRefusedWhileAnExchangeRuns) {
    form.nmRecupProg.choose();
    answerAllReads(memory);
    compileSomeBlocks();
    // Programming starts and its writes stay unanswered, so the exchange is still running.
    form.cmdProgramar.press();
    EXPECT_FALSE(dw.cmdDescompilar.enabled());
    // Calling the handler directly is refused too: the compiled list keeps its 5 entries and is
    // not replaced.
    app.readBack.cmdDescompilar_Click();  // even called directly
    EXPECT_EQ(form.lstCompilado.count(), 5);
    acknowledgeAll();
    // Once every write is acknowledged, Descompilar is offered again.
    EXPECT_TRUE(dw.cmdDescompilar.enabled());
}

class SaveNd : public ::testing::Test {
  protected:
    SaveNd() { app.startUp(dir.path(), App::Host::Headless); }
    // Hands readBack a whole image directly, with no port: every byte is 0xA5 except the entry
    // count at 229.
    void readImage(std::uint8_t count) {
        readback::NodeImage m{};
        m.fill(0xA5);
        m[229] = count;
        app.readBack.takeImage(m);
    }
    // Members are built in declaration order, so dir and messages exist before app, which is given
    // messages and started in dir.
    QTemporaryDir dir;
    RecordingPresenter messages;
    App app{messages};
};

// The file holds exactly the buffer's 301 bytes, whatever an earlier image held; a file that is
// no image (another size) is not replaced, and the message says so.
TEST_F(SaveNd, WritesExactly301BytesOverAnEarlierImageOnly) {
    readImage(9);
    const QString path = dir.filePath("nodo.nd");
    // An existing file of 301 bytes counts as an earlier image and may be overwritten.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(301, 'x'));
    old.close();

    QStringList asked;
    QObject::connect(&app.readBack, &readback::DwPrgHandlers::saveRequested,
                     [&] { asked << "path"; });
    // Pressing the button only emits saveRequested, once; the test then calls saveTo with the path
    // itself.
    app.dwPrg.cmdSave.press();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(app.readBack.saveTo(path));

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_EQ(bytes.size(), 301);
    EXPECT_EQ(quint8(bytes[229]), 9);
    EXPECT_EQ(quint8(bytes[0]), 0xA5);
    // Bytes 256 to 300, 45 of them, are zero.
    EXPECT_EQ(bytes.mid(256), QByteArray(45, '\0'));
    EXPECT_TRUE(messages.texts.isEmpty());
    EXPECT_FALSE(app.form.pointer.busy());

    const QString other = dir.filePath("otro.nd");
    // A 1000-byte file is not an image. saveTo refuses it, gives one message naming the path, and
    // leaves the content as it was.
    QFile notAnImage(other);
    ASSERT_TRUE(notAnImage.open(QIODevice::WriteOnly));
    notAnImage.write(QByteArray(1000, 'x'));
    notAnImage.close();
    EXPECT_FALSE(app.readBack.saveTo(other));
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].contains("\"" + other +
                                           "\": no es una imagen de nodo (.nd, 301 bytes): no se "
                                           "sobrescribe"))
        << messages.texts[0].toStdString();
    ASSERT_TRUE(notAnImage.open(QIODevice::ReadOnly));
    EXPECT_EQ(notAnImage.readAll(), QByteArray(1000, 'x'));
}

TEST_F(SaveNd, AFailureNamesTheFileAndLeavesNoPartialFile) {
    readImage(1);
    // The directory does not exist, so the write fails. The message starts with the title and the
    // path, and no file is left behind.
    const QString path = dir.filePath("no-existe/nodo.nd");
    EXPECT_FALSE(app.readBack.saveTo(path));
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].startsWith(
        "Guardar configuración nodo: No se pudo guardar el archivo \"" + path + "\": "))
        << messages.texts[0].toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(SaveNd, NothingToSaveBeforeAWholeImage) {
    bool asked = false;
    QObject::connect(&app.readBack, &readback::DwPrgHandlers::saveRequested, [&] { asked = true; });
    // With no whole image held, the handler does not ask for a path.
    app.readBack.cmdSave_Click();
    EXPECT_FALSE(asked);
}

}  // namespace
