/*
 * Checks the 20-byte frame helpers: building requests, splitting a block number into a command and
 * a block byte, the XOR checksum in the last byte, moving analog reply data, and conversion to and
 * from QByteArray. Expected frames are written out byte by byte, so any change to the layout or
 * the checksum fails here.
 */
#include <gtest/gtest.h>

#include "Frame.h"

using namespace ztklink;

namespace {

// Copies the listed values into a zeroed frame from byte 0 on, so trailing bytes left out of the
// list stay zero.
frame::Bytes hex(std::initializer_list<int> bytes) {
    frame::Bytes f{};
    int i = 0;
    for (int b : bytes) f[i++] = static_cast<std::uint8_t>(b);
    return f;
}

// Data bytes 0x01 to 0x10, whose XOR is 0x10 because 1 to 15 XOR to zero; with 0x01 ^ 0x0A ^ 0x05
// = 0x0E this makes the write case's checksum 0x1E.
frame::Data counting() {
    frame::Data d{};
    for (int i = 0; i < 16; ++i) d[i] = static_cast<std::uint8_t>(i + 1);
    return d;
}

struct RequestCase {
    const char* name;
    frame::Bytes built;
    frame::Bytes expected;
};

TEST(Frame, RequestsAreBuiltByteForByte) {
    const auto read5 = frame::blockAddress(5, false);
    const auto read300 = frame::blockAddress(300, false);
    const auto write5 = frame::blockAddress(5, true);
    // The last byte is the XOR of the other nineteen: read block 5 gives 0x01 ^ 0x0B ^ 0x05 =
    // 0x0F, and block 300 gives 0x01 ^ 0x1B ^ 0x2C = 0x36.
    const RequestCase cases[] = {
        {"read block 5", frame::blockFrame(1, read5.command, read5.blockByte, {}),
         hex({0x01, 0x0B, 0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0F})},
        {"read block 300", frame::blockFrame(1, read300.command, read300.blockByte, {}),
         hex({0x01, 0x1B, 0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x36})},
        {"write block 5 with data 01..10",
         frame::blockFrame(1, write5.command, write5.blockByte, counting()),
         hex({0x01, 0x0A, 0x05, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
              0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x1E})},
        {"analog read", frame::analogFrame(1, frame::Command::AnalogRead, {}),
         hex({0x01, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x09})},
    };
    for (const auto& c : cases) EXPECT_EQ(c.built, c.expected) << c.name;
}

TEST(Frame, BlockAddressSplitsAt256) {
    struct Case {
        int block;
        bool write;
        std::uint8_t command;
        std::uint8_t byte;
    };
    // Blocks up to 255 use 0x0B to read and 0x0A to write, with the block itself as the byte; 256
    // to 511 add 0x10 to the command and keep the low eight bits, so 300 gives 0x1B or 0x1A with
    // 300 - 256 = 0x2C.
    const Case cases[] = {
        {37, false, 0x0B, 0x25}, {256, false, 0x1B, 0x00}, {255, false, 0x0B, 0xFF},
        {240, true, 0x0A, 0xF0}, {511, true, 0x1A, 0xFF},  {300, true, 0x1A, 0x2C},
    };
    for (const auto& c : cases) {
        const auto a = frame::blockAddress(c.block, c.write);
        EXPECT_EQ(a.command, c.command) << c.block;
        EXPECT_EQ(a.blockByte, c.byte) << c.block;
    }
}

TEST(Frame, ValidityIsTheXorOfAllTwentyBytes) {
    frame::Bytes zero{};
    EXPECT_TRUE(frame::isValid(zero));  // all zero: id 0, block 0, command 0

    // Id, command and block need not match any request: only the checksum counts.
    auto f = frame::blockFrame(7, 0x55, 0x99, counting());
    EXPECT_TRUE(frame::isValid(f));
    // Flipping one bit in any of the 20 bytes, the checksum included, must make the frame invalid.
    for (int i = 0; i < frame::Size; ++i) {
        auto broken = f;
        broken[i] ^= 0x01;
        EXPECT_FALSE(frame::isValid(broken)) << "byte " << i;
    }
}

TEST(Frame, AnalogReplyDataMovesUpOnePlace) {
    frame::Bytes f{};
    f[0] = 0x01;
    f[1] = 0x08;
    // An analog reply carries its 16 values from byte 2. unpackAnalog shifts them up one place so
    // dataOf reads them where block data sits, and byte 2 keeps the first value.
    for (int i = 0; i < 16; ++i) f[2 + i] = static_cast<std::uint8_t>(0xA0 + i);
    f[18] = 0;
    // seal writes the checksum byte so the frame passes isValid before it is unpacked.
    frame::seal(f);
    ASSERT_TRUE(frame::isValid(f));
    frame::unpackAnalog(f);
    const auto d = frame::dataOf(f);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(d[i], 0xA0 + i) << i;
    EXPECT_EQ(f[2], 0xA0);  // reported as the block byte

    // Other commands are left alone.
    auto block = frame::blockFrame(1, 0x0B, 3, counting());
    const auto before = block;
    frame::unpackAnalog(block);
    EXPECT_EQ(block, before);
}

TEST(Frame, ShortInputCountsMissingBytesAsZero) {
    // Three bytes come in and the other 17 read as zero; writing the frame back gives the full 20
    // bytes.
    const auto f = frame::fromByteArray(QByteArray::fromHex("010b05"));
    EXPECT_EQ(f[0], 1);
    EXPECT_EQ(f[2], 5);
    EXPECT_EQ(f[19], 0);
    EXPECT_EQ(frame::toByteArray(f).size(), 20);
}

}  // namespace
