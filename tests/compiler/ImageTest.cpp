/*
 * Checks how an ImageSnapshot becomes 16-byte transmit blocks. buildBlock writes one numbered
 * block into a TxArea that still holds the previous block. BlockTest seeds that area with A0 to
 * AF, so any byte a block leaves alone shows through. Text fields first go into a TextStream from
 * buildTextStream, and the stream blocks copy their slices from it; a stream taken earlier keeps
 * its bytes after the snapshot changes. buildImage yields the whole block list, and passwordBytes
 * gives a 16-bit mask per block of the bytes the two passwords take.
 */
#include <gtest/gtest.h>

#include <bit>

#include "QtPrinters.h"
#include "compiler/Image.h"

using namespace brisa::compiler;

namespace {
// Turns 32 hex digits into a 16-byte area. A wrong length is reported, bytes past 16 are dropped,
// and missing bytes stay zero.
TxArea hex(const char* text) {
    const QByteArray b = QByteArray::fromHex(QByteArray(text));
    TxArea a{};
    EXPECT_EQ(b.size(), 16) << text;
    for (int i = 0; i < 16 && i < b.size(); ++i) a[i] = static_cast<std::uint8_t>(b[i]);
    return a;
}
QByteArray toHex(const TxArea& a) {
    // Upper-case hex with spaces between bytes, the form the expected strings are written in.
    return QByteArray(reinterpret_cast<const char*>(a.data()), 16).toHex(' ').toUpper();
}

// Each block is built onto an area that still holds the previous block, as the link control
// keeps it; a dirty area shows which bytes a block leaves alone.
class BlockTest : public ::testing::Test {
  protected:
    ImageSnapshot s;
    // Distinct values A0 to AF let any byte a block does not write be recognised by its position.
    TxArea tx = hex("A0A1A2A3A4A5A6A7A8A9AAABACADAEAF");

    QByteArray build(int block, const TextStream* stream = nullptr) {
        // Every block built here must be an image block, since buildBlock returns false for any
        // other number.
        EXPECT_TRUE(buildBlock(block, s, stream, tx));
        return toHex(tx);
    }
};
}  // namespace

TEST_F(BlockTest, HeaderAssignsEveryByte) {
    s.priority1 = QStringLiteral("5");
    s.priority2 = QString();
    s.id485 = 7;
    s.id232 = 255;
    s.baud232 = 19200;
    s.baud485 = 9600;
    s.plcPort = PlcPort::A;
    s.scanList = QStringList(20, QStringLiteral("001"));
    // Bauds go low byte first: 19200 = 0x4B00 gives '00 4B' and 9600 = 0x2580 gives '80 25'. id232
    // 255 is FF, and the 20-entry scan list shows as 0x14 in byte 13. No A byte survives, so the
    // header writes all 16 bytes.
    EXPECT_EQ(build(HeaderBlock), "05 00 FF FF 07 FF 00 4B 80 25 00 00 00 14 00 00");

    s.priority1 = QStringLiteral("200");
    s.priority2 = QStringLiteral("000");
    s.baud232 = s.baud485 = 600;
    s.plcPort = PlcPort::B;
    s.scanList.clear();
    // 600 = 0x0258 gives '58 02'. PlcPort::B sets byte 10 to 01, and the empty scan list gives a
    // count of zero.
    EXPECT_EQ(build(HeaderBlock), "C8 00 00 00 07 FF 58 02 58 02 01 00 00 00 00 00");
}

TEST_F(BlockTest, ScanListOfTwentyEntries) {
    for (int i = 0; i < 20; ++i)
        s.scanList << QStringLiteral("%1").arg(100 + i, 3, 10, QChar(u'0'));
    // Each entry takes one byte holding its number, so '100' to '115' become 0x64 to 0x73.
    EXPECT_EQ(build(1), "64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70 71 72 73");
    // Block 2 carries entries 16 to 19 and then zeros. Blocks 3 and 4 come out all zero over a
    // dirty area, so scan-list blocks write every byte.
    EXPECT_EQ(build(2), "74 75 76 77 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(build(3), "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(build(4), "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
}

TEST_F(BlockTest, LaterScanListBlocksCarryEntries64To191) {
    for (int i = 0; i < 192; ++i) s.scanList << QString::number(i);
    // Entry i holds value i, so block 4 shows entries 48 to 63 and block 7 resumes at 64. Blocks 7
    // to 14 give 8 × 16 = 128 entries, 64 to 191.
    EXPECT_EQ(build(4), "30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F");
    EXPECT_EQ(build(7), "40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F");
    EXPECT_EQ(build(14), "B0 B1 B2 B3 B4 B5 B6 B7 B8 B9 BA BB BC BD BE BF");
}

TEST_F(BlockTest, NetworkTcpPortHighByteFirstAndCarryOver) {
    struct Case {
        int port;
        bool highMemory;
        const char* bytes;
    };
    const Case cases[] = {
        {502, false, "C0 A8 00 0A FF FF 00 00 01 F6 AA AB AC AD AE 00"},
        {50000, true, "C0 A8 00 0A FF FF 00 00 C3 50 AA AB AC AD AE 48"},
        {65535, false, "C0 A8 00 0A FF FF 00 00 FF FF AA AB AC AD AE 00"},
    };
    s.ip = {192, 168, 0, 10};
    s.mask = {255, 255, 0, 0};
    for (const Case& c : cases) {
        // Each case resets the area, so every network block starts from the same dirty bytes.
        tx = hex("A0A1A2A3A4A5A6A7A8A9AAABACADAEAF");
        s.tcpPort = c.port;
        s.highMemory = c.highMemory;
        // The IP C0 A8 00 0A and mask FF FF 00 00 come first. The port follows high byte first:
        // 502 = 0x01F6 and 50000 = 0xC350. Bytes 10 to 14 keep AA to AE from the area, and byte 15
        // is 00 or 48 depending on highMemory.
        EXPECT_EQ(build(NetworkBlock), c.bytes) << c.port;
        // Block 30 assigns nothing: it goes out as the network block left the area.
        EXPECT_EQ(build(MailStartBlock), c.bytes);
    }
}

TEST_F(BlockTest, TriggerBlocks) {
    s.triggers[0].variable = 300;
    s.triggers[0].value = 40000;
    s.triggers[0].comparison = Comparison::Mayor;
    s.triggers[1].variable = -1;
    s.triggers[1].value = 65535;
    s.triggers[1].comparison = Comparison::Menor;
    s.triggers[PopTrigger].comparison = Comparison::Mayor;
    s.accounts[0].destination = QStringLiteral("a@b.c");
    s.accounts[2].destination = QStringLiteral("   ");  // blank: account unused
    // Variables are high byte first: 300 gives '01 2C', and the -1 of trigger 1 gives 'FF FF'.
    EXPECT_EQ(build(TriggersBlock), "01 2C FF FF 00 00 00 00 00 00 FF 00 00 00 00 02");
    // Values are high byte first too, with 40000 = 0x9C40. Byte 15 follows mailRta, becoming 04
    // and then 00 below.
    EXPECT_EQ(build(TriggerValuesBlock), "9C 40 FF FF 00 00 00 00 00 00 02 00 01 01 01 02");
    s.mailRta = 4;
    EXPECT_EQ(build(TriggerValuesBlock), "9C 40 FF FF 00 00 00 00 00 00 02 00 01 01 01 04");
    s.mailRta = 0;
    EXPECT_EQ(build(TriggerValuesBlock), "9C 40 FF FF 00 00 00 00 00 00 02 00 01 01 01 00");
}

TEST_F(BlockTest, NoReplyAccountLeavesByte15AsTheTriggersBlockSetIt) {
    s.triggers[PopTrigger].comparison = Comparison::Igual;
    // With the POP comparison set to Igual, the triggers block puts 01 in byte 15.
    build(TriggersBlock);
    EXPECT_EQ(tx[15], 0x01);
    s.mailRta.reset();
    // With mailRta empty, the values block skips byte 15 instead of writing anything there.
    build(TriggerValuesBlock);
    EXPECT_EQ(tx[15], 0x01);
}

TEST_F(BlockTest, MailSettingsAndAttachments) {
    s.gateway = {10, 0, 0, 1};
    s.accounts[1].attach = true;
    s.accounts[4].attach = true;
    s.triggers[0].type = VarType::Word;
    s.triggers[1].type = VarType::Byte;
    s.triggers[2].type = VarType::None;
    s.authentication = true;
    s.popMinutesIndex = 8;
    EXPECT_EQ(build(MailSettingsBlock), "0A 00 00 01 00 FF 00 00 FF 04 02 00 01 01 FF 08");

    s.accounts[0].attachVariable = 511;
    s.accounts[4].attachVariable = 300;
    s.nodePassword = QStringLiteral("Añ1Z");
    s.triggers[PopTrigger].variable = 258;
    // Attach variables are high byte first (511 = 0x01FF, 300 = 0x012C). The node password follows
    // at one byte per character, with ñ as F1.
    EXPECT_EQ(build(AttachBlock), "01 FF 00 00 00 00 00 00 01 2C 41 F1 31 5A 01 02");
    s.nodePassword = QStringLiteral("ab");
    // A shorter node password is padded with zeros up to its four bytes.
    EXPECT_EQ(build(AttachBlock), "01 FF 00 00 00 00 00 00 01 2C 61 62 00 00 01 02");
}

TEST(TextStream, SlotsPaddingAndCuts) {
    ImageSnapshot s;
    s.accounts[0].destination = QStringLiteral("  ana@x.es  ");
    s.accounts[1].subject = QStringLiteral("  Aviso");  // subjects keep their spaces
    s.accounts[2].subject = QString(60, u'S');          // cut to 50
    s.accounts[0].message = QString(300, u'm');         // cut to 254, then NUL
    s.accounts[1].message = QStringLiteral("Nº 2");
    s.authPassword = QStringLiteral("clave€");
    const TextStream st = buildTextStream(s);
    // The stream is TextStreamSize bytes long, and the slices below are read at fixed offsets.
    const QByteArray b(reinterpret_cast<const char*>(st.data()), TextStreamSize);

    // Destinations are trimmed and zero-padded to 50 bytes; account 1's empty destination is all
    // zeros.
    EXPECT_EQ(b.mid(0, 50), QByteArray("ana@x.es") + QByteArray(42, '\0'));
    EXPECT_EQ(b.mid(50, 50), QByteArray(50, '\0'));
    EXPECT_EQ(b.mid(300, 50), QByteArray("  Aviso") + QByteArray(43, '\0'));
    // The 60 S's are cut to fill all 50 bytes, leaving no terminator.
    EXPECT_EQ(b.mid(350, 50), QByteArray(50, 'S'));
    EXPECT_EQ(b.mid(400, 1), QByteArray(1, '\0'));
    // A message slot is 255 bytes: up to 254 characters, padded with spaces, then a NUL.
    EXPECT_EQ(b.mid(500, 255), QByteArray(254, 'm') + QByteArray(1, '\0'));
    // One byte per character, so º becomes 0xBA. The € in the password below becomes 0x80.
    EXPECT_EQ(b.mid(755, 255), QByteArray("N\xBA 2") + QByteArray(250, ' ') + QByteArray(1, '\0'));
    // An empty message still fills its slot with 254 spaces and a NUL.
    EXPECT_EQ(b.mid(1010, 255), QByteArray(254, ' ') + QByteArray(1, '\0'));
    EXPECT_EQ(b.mid(1775, 200), QByteArray(200, '\0'));
    EXPECT_EQ(b.mid(1975, 50), QByteArray("clave\x80") + QByteArray(44, '\0'));
}

TEST_F(BlockTest, StreamBlocksAndTheTailOfTheLast) {
    s.accounts[0].destination = QStringLiteral("0123456789abcdefXYZ");
    s.authPassword = QString(50, u'p');
    s.triggers[PopTrigger].type = VarType::Word;
    s.triggers[PopTrigger].value = 40000;
    const TextStream st = buildTextStream(s);
    // The first stream block holds stream bytes 0 to 15, and block 36 holds bytes 16 to 31. The
    // 19-character destination therefore spills 'XYZ' into block 36.
    EXPECT_EQ(build(FirstStreamBlock, &st), "30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66");
    EXPECT_EQ(build(36, &st), "58 59 5A 00 00 00 00 00 00 00 00 00 00 00 00 00");
    // The last block holds the final 9 of the password's 50 p's and then bytes from the snapshot.
    // The Word POP trigger value 40000 appears here as '40 9C', low byte first, unlike in the
    // trigger values block.
    EXPECT_EQ(build(LastStreamBlock, &st), "70 70 70 70 70 70 70 70 70 04 40 9C 04 05 06 07");

    // The stream taken earlier wins over later edits of the fields.
    s.authPassword.clear();
    // Given the stream, the block copies the stream's bytes and ignores the password cleared in
    // the snapshot.
    EXPECT_EQ(build(LastStreamBlock, &st), "70 70 70 70 70 70 70 70 70 04 40 9C 04 05 06 07");
    // Without a stream the text bytes are zero, while the tail still comes from the snapshot.
    EXPECT_EQ(build(LastStreamBlock), "00 00 00 00 00 00 00 00 00 04 40 9C 04 05 06 07");
}

TEST(Image, NotAnImageBlock) {
    ImageSnapshot s;
    TxArea before;
    before.fill(0x11);
    // Numbers outside the image, 0 among them, are refused, and the area is left byte for byte as
    // it was.
    for (int block : {0, 15, 29, 162, 240}) {
        TxArea tx = before;
        EXPECT_FALSE(buildBlock(block, s, nullptr, tx)) << block;
        EXPECT_EQ(tx, before) << block;
    }
}

// What the monitor and the traces hide is exactly where the two passwords go: two images that
// differ only in the passwords (every character different, each at its full length) differ
// in exactly the bytes passwordBytes names, block by block, the other texts filled too.
TEST(Image, PasswordBytesAreExactlyTheBytesThePasswordsTakeUp) {
    ImageSnapshot s;
    for (MailAccount& a : s.accounts) {
        a.destination = QString(50, u'd');
        a.subject = QString(50, u's');
        a.message = QString(254, u'm');
    }
    s.smtp = QString(50, u'S');
    s.pop = QString(50, u'P');
    s.sender = QString(50, u'F');
    s.authUser = QString(50, u'U');
    ImageSnapshot other = s;
    s.nodePassword = QStringLiteral("ab12");
    s.authPassword = QString(50, u'x');
    other.nodePassword = QStringLiteral("CD34");
    other.authPassword = QString(50, u'y');
    // The two images have the same number of blocks, so block i of one is compared with block i of
    // the other.
    const QList<ImageBlock> a = buildImage(4, 1.15, s), b = buildImage(4, 1.15, other);
    ASSERT_EQ(a.size(), 138);
    ASSERT_EQ(b.size(), a.size());
    int hidden = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        std::uint16_t differ = 0;
        for (int k = 0; k < 16; ++k)
            if (a[i].bytes[k] != b[i].bytes[k]) differ |= std::uint16_t(1u << k);
        EXPECT_EQ(passwordBytes(a[i].block), differ) << "block " << a[i].block;
        hidden += std::popcount(differ);
    }
    // The 4 node-password characters plus the 50 auth-password characters, each counted once.
    EXPECT_EQ(hidden, 4 + 50);
    // Blocks holding other texts or settings hide nothing, and neither do numbers outside the
    // image.
    for (int block : {0, 5, 6, 30, 31, 33, 100, 240}) EXPECT_EQ(passwordBytes(block), 0) << block;
}
