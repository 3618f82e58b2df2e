// What --port names: a device path as given, or a port number through section Puertos.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "PortOption.h"
#include "QtPrinters.h"

namespace {

// One --port value with the choice it must resolve to. When port is empty, refusal holds the words
// the refusal message must contain.
struct PortCase {
    const char* value;
    std::optional<brisacli::PortChoice> port;
    // Refused: words the reason holds.
    QStringList refusal = {};
};
using P = brisacli::PortChoice;

class PortOption : public ::testing::TestWithParam<PortCase> {};

TEST_P(PortOption, ResolvesThroughTheSettingsFile) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("Brisa.ini");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The [Sets] section also maps COM3, to a path that must not be chosen. The header [puertos]
    // is lower case, the key com12 is lower case, and the lines end in CRLF.
    f.write(
        "[Sets]\r\nCOM3=/no/es/esta\r\n[puertos]\r\nCOM3=/dev/serial/by-id/usb-FTDI\r\n"
        "com12=/dev/ttyUSB1\r\n");
    f.close();
    // The settings file path is passed in directly, so the resolver reads only this temporary
    // file.
    const auto resolved = brisacli::resolvePort(QLatin1String(GetParam().value), ini);
    if (GetParam().port) {
        ASSERT_TRUE(std::holds_alternative<P>(resolved))
            << std::get<QString>(resolved).toStdString();
        EXPECT_EQ(std::get<P>(resolved), *GetParam().port);
        return;
    }
    ASSERT_TRUE(std::holds_alternative<QString>(resolved))
        << std::get<P>(resolved).device.toStdString();
    const QString reason = std::get<QString>(resolved);
    for (const QString& word : GetParam().refusal)
        EXPECT_TRUE(reason.contains(word)) << reason.toStdString();
    // A refusal is a single line, whatever it names.
    EXPECT_FALSE(reason.contains('\n')) << reason.toStdString();
}

// A bare number and COMn name the same port. A COMn with no entry in [puertos] becomes
// /dev/ttyS(n-1), so COM4 gives /dev/ttyS3. A path or an rfc2217 address is kept as given, with 1
// and true in the last two fields.
INSTANTIATE_TEST_SUITE_P(
    Values, PortOption,
    ::testing::Values(PortCase{"/dev/pts/7", P{"/dev/pts/7", 1, true}},
                      PortCase{"build/nodo/link", P{"build/nodo/link", 1, true}},
                      PortCase{"COM3", P{"/dev/serial/by-id/usb-FTDI", 3}},
                      PortCase{"3", P{"/dev/serial/by-id/usb-FTDI", 3}},
                      PortCase{"COM4", P{"/dev/ttyS3", 4}}, PortCase{"com8", P{"/dev/ttyS7", 8}},
                      // The window lists up to COM16; the driver opens COM1 to COM8 only, and
                      // the refusal says which device to give instead.
                      PortCase{
                          "com12", std::nullopt, {"COM12", "COM1 a COM8", "--port /dev/ttyUSB1"}},
                      PortCase{"9", std::nullopt, {"COM9", "COM1 a COM8", "--port /dev/ttyS8"}},
                      PortCase{"16", std::nullopt, {"COM16", "COM1 a COM8", "--port /dev/ttyS15"}},
                      PortCase{"COM0", std::nullopt, {"\"COM0\"", "COM1 a COM8"}},
                      PortCase{"COM17", std::nullopt, {"\"COM17\"", "COM1 a COM8"}},
                      PortCase{"ttyUSB0", std::nullopt, {"\"ttyUSB0\"", "/dev/ttyUSB0"}},
                      PortCase{"", std::nullopt, {"Puerto no válido"}},
                      // A server's address is checked whole before anything is opened.
                      PortCase{"rfc2217://gabinete3:4001", P{"rfc2217://gabinete3:4001", 1, true}},
                      PortCase{"tcp://gabinete3", std::nullopt, {"tcp://gabinete3"}},
                      PortCase{"tcp://gabinete3:4001?ca=/etc/ca.pem", std::nullopt, {"ca"}}));

}  // namespace
