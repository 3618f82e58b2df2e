/*
 * Checks the table that turns a Message and its arguments into an error number and a Spanish text.
 * Chosen rows are checked word for word, and every enum value is checked for a known number and
 * fully filled places. The tests also cover filling in one pass, the grouping of numbers into
 * FailureKind, and how QtSerialPort names a port in its open error. failure() gives both number
 * and text, while messageText() gives the text alone; the two must agree.
 */
#include <gtest/gtest.h>

#include <QMetaEnum>
#include <QRegularExpression>

#include "CommZTK90.h"
#include "Failure.h"
#include "QtPrinters.h"
#include "QtSerialPort.h"

using namespace ztklink;

namespace {

// Rows from the start, the middle and the end of the table: a row out of step with the enum
// shows up as another text or number here.
TEST(FailureTable, EachMessageHasItsNumberAndText) {
    // One row of the table: the arguments fill %1, %2 and so on in order, and the number and text
    // are what failure must return for them.
    struct Case {
        Message message;
        QStringList args;
        int number;
        QString text;
    };
    const Case cases[] = {
        {Message::IdRange, {}, 6, QStringLiteral("El ID está fuera del rango 1 - 255")},
        {Message::BlockRange,
         {},
         6,
         QStringLiteral("El Bloque está fuera del rango 0 - 37; 256 - 511")},
        {Message::LineCorrupt, {}, 17, QStringLiteral("Corrupción en datos recibidos")},
        {Message::BadChecksum,
         {},
         93,
         QStringLiteral("Los datos recibidos no son validos (no da checksum)")},
        {Message::SettingsInvalid,
         {"4800,x"},
         380,
         QStringLiteral("Configuración del puerto no válida (\"4800,x\")")},
        {Message::PortNotOpen, {}, 8018, QStringLiteral("El puerto no está abierto")},
        {Message::DeviceMissing,
         {"COM2 (dispositivo /dev/ttyS1)"},
         8002,
         QStringLiteral("No existe el puerto COM2 (dispositivo /dev/ttyS1)")},
        {Message::DeviceRefused, {"Otro adaptador"}, 8010, QStringLiteral("Otro adaptador.")},
        {Message::WriteShort,
         {"/dev/ttyUSB0"},
         8021,
         QStringLiteral("No se pudo escribir en /dev/ttyUSB0")},
        // the same place twice
        {Message::ServerSpeaksTlsProbed,
         {"COM1 (tcp://a:1)", "a:1", "tcp"},
         8002,
         QStringLiteral("COM1 (tcp://a:1): el servidor a:1 habla TLS y cerró la conexión sin él: "
                        "escriba la dirección con +tls (tcp+tls://a:1?ca=ARCHIVO).")},
        {Message::ServerLost,
         {"P", "a:1", "Otra vez."},
         8020,
         QStringLiteral("P: se perdió la conexión con el servidor a:1 (¿servidor detenido o red "
                        "caída?). Otra vez.")},
        {Message::ServerOtherSettings,
         {"P", "4800 baudios", "a:1", "9600 baudios"},
         380,
         QStringLiteral("P: se pidió 4800 baudios y el servidor a:1 aplicó 9600 baudios. Revise la "
                        "configuración del servidor de puertos.")},
    };
    // Each row is checked through both failure and messageText, so an error's description and the
    // bare text cannot differ.
    for (const Case& c : cases) {
        const Error e = failure(c.message, c.args);
        EXPECT_EQ(e.number, c.number) << c.text.toStdString();
        EXPECT_EQ(e.description, c.text);
        EXPECT_EQ(messageText(c.message, c.args), c.text);
    }
    // The numbers hosts have always had under their old names.
    EXPECT_EQ(ErrArgument, 6);
    EXPECT_EQ(ErrLineCorrupt, 17);
    EXPECT_EQ(ErrBadChecksum, 93);
}

TEST(FailureTable, EveryMessageHasAKnownNumberAndFillsItsPlaces) {
    // Walks every key of Message through QMetaEnum, so an enum value without a table row is
    // caught. The number must also be a key of ErrorNumber.
    const QMetaEnum messages = QMetaEnum::fromType<Message>();
    const QMetaEnum numbers = QMetaEnum::fromType<ErrorNumber>();
    // Four arguments are more than any row here takes. After filling, a '%' followed by a digit
    // would be a place the row's text does not fill.
    const QStringList args{"«1»", "«2»", "«3»", "«4»"};
    const QRegularExpression place(QStringLiteral("%[0-9]"));
    for (int i = 0; i < messages.keyCount(); ++i) {
        const auto m = static_cast<Message>(messages.value(i));
        const int number = static_cast<int>(messageNumber(m));
        EXPECT_NE(number, 0) << messages.key(i);
        EXPECT_NE(numbers.valueToKey(number), nullptr) << messages.key(i);
        // Each number must belong to some kind; FailureKind::None is what 0 and unknown numbers
        // give, as GroupTheNumbers shows.
        EXPECT_NE(failureKind(number), FailureKind::None) << messages.key(i);
        const QString text = messageText(m, args);
        EXPECT_FALSE(text.isEmpty()) << messages.key(i);
        EXPECT_FALSE(text.contains(place)) << messages.key(i) << ": " << text.toStdString();
    }
}

// Filling is one pass: a "%2" inside the first argument is copied as text, not filled with the
// second argument.
TEST(FailureTable, FillsInOnePassAndLeavesMissingPlaces) {
    // A device or a server's words may hold "%2": they are shown as they are.
    EXPECT_EQ(messageText(Message::SettingsRefused, {"/dev/x%2", "9600,n,8,1"}),
              QStringLiteral("El puerto /dev/x%2 no admite la configuración \"9600,n,8,1\""));
    // With one argument for two places, the second place stays as a literal "%2" instead of
    // failing.
    EXPECT_EQ(messageText(Message::SettingsRefused, {"/dev/x"}),
              QStringLiteral("El puerto /dev/x no admite la configuración \"%2\""));
}

TEST(FailureKinds, GroupTheNumbers) {
    using K = FailureKind;
    // Numbers map to kinds by value. 380 and 8002 to 8018 mean the port is unavailable, and 8020
    // and 8021 mean it was lost. 0 and the unknown 12345 both give None.
    const std::pair<int, K> cases[] = {
        {0, K::None},
        {6, K::Argument},
        {17, K::LineError},
        {93, K::BadChecksum},
        {380, K::PortUnavailable},
        {8002, K::PortUnavailable},
        {8005, K::PortUnavailable},
        {8010, K::PortUnavailable},
        {8018, K::PortUnavailable},
        {8020, K::PortLost},
        {8021, K::PortLost},
        {12345, K::None},
    };
    for (const auto& [number, kind] : cases) EXPECT_EQ(failureKind(number), kind) << number;
}

// A device named directly is named alone in the port's messages; a port number with its device.
TEST(FailureTable, PortIsNamedByNumberOrByDevice) {
    const QString missing = QStringLiteral("/dev/ztk-no-such-device");
    // The same map entry is tried both ways. Named by device, the message holds the path alone;
    // named by number, it reads "COM3 (dispositivo /dev/...)".
    for (const bool byDevice : {false, true}) {
        QtSerialPort port;
        PortMap map;
        map.set(3, missing);
        map.setNamedByDevice(3, byDevice);
        port.setPortMap(map);
        // setCommPort(3) is accepted; the missing device shows up only when the port is opened, as
        // error 8002.
        ASSERT_TRUE(port.setCommPort(3));
        const Result r = port.setPortOpen(true);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.number(), 8002);
        EXPECT_EQ(r.description(),
                  byDevice
                      ? QStringLiteral("No existe el puerto %1").arg(missing)
                      : QStringLiteral("No existe el puerto COM3 (dispositivo %1)").arg(missing));
    }
}

}  // namespace
