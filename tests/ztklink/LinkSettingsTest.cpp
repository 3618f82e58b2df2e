/*
 * Tests CommZTK90's link settings. It covers zero values before loading, the defaults from an
 * empty store, and range checks that return error 6 and keep the old value. It also checks,
 * through the fake port's call log, how a new baud rate, port model or COMM number acts on an open
 * port. Further tests cover change announcements, which keys are saved and read back, and which
 * settings controls on one thread share.
 */
#include <QDir>
#include <type_traits>

#include "DriverFixture.h"

using namespace ztklink;
using testsupport::FakeSerialPort;

namespace {

// A control never given a property store reports zero or false for every setting; the defaults
// only arrive through readProperties.
TEST(LinkSettingsCreation, EverySettingIsZeroUntilLoaded) {
    testsupport::ManualClock clock;
    CommZTK90 ztk(std::make_unique<FakeSerialPort>(), clock);
    EXPECT_EQ(ztk.Baudios(), 0);
    EXPECT_EQ(ztk.PuertoPLC(), 0);
    EXPECT_EQ(ztk.COMM(), 0);
    EXPECT_EQ(ztk.Id(), 0);
    EXPECT_EQ(ztk.WatchDogTime(), 0);
    EXPECT_FALSE(ztk.WatchDogAuto());
    EXPECT_FALSE(ztk.ModoSniffer());
}

using LinkSettings = DriverFixture;

TEST_F(LinkSettings, EmptyStoreGivesDefaultsAndFirstRequestOpensWithThem) {
    EXPECT_EQ(ztk->Baudios(), 4800);
    EXPECT_EQ(ztk->PuertoPLC(), A);
    EXPECT_EQ(ztk->COMM(), 1);
    EXPECT_EQ(ztk->Id(), 1);
    EXPECT_EQ(ztk->WatchDogTime(), 1000);
    EXPECT_FALSE(ztk->WatchDogAuto());
    EXPECT_FALSE(ztk->ModoSniffer());
    // Port model A frames the line with even parity, 8 data bits and 2 stop bits.
    EXPECT_EQ(ztk->settingsText(), QStringLiteral("4800,e,8,2"));

    EXPECT_TRUE(port->log.isEmpty()) << "loading must not touch the port";
    EXPECT_TRUE(ztk->RecibirPLC(1, 5));
    // Loading only stores values. The first request applies the settings, turns DTR off and then
    // opens, in that order.
    EXPECT_EQ(port->log.mid(0, 3), QStringList({"settings 4800,e,8,2", "dtr 0", "open"}));
    EXPECT_EQ(port->commPort(), 1);  // the port's own number: COMM was never set
}

TEST_F(LinkSettings, RefusedValuesCarryNumberAndMessageAndChangeNothing) {
    struct Case {
        const char* what;
        std::function<Result()> set;
        const char* message;
    };
    // Baud rates from 110 to 32767, COMM from 1 to 8 and Id up to 255 are accepted. Every refusal
    // carries number 6, and the messages are compared verbatim, so their text must stay exactly as
    // written.
    const Case cases[] = {
        {"Baudios 109", [&] { return ztk->setBaudios(109); },
         "Los baudios están fuera de rango (109)"},
        {"Baudios 100", [&] { return ztk->setBaudios(100); },
         "Los baudios están fuera de rango (100)"},
        {"Baudios 40000", [&] { return ztk->setBaudios(40000); },
         "Los baudios están fuera de rango (40000)"},
        {"COMM 0", [&] { return ztk->setCOMM(0); },
         "El puerto serie puede ser solo entre el 1 y el 8)"},
        {"COMM 9", [&] { return ztk->setCOMM(9); },
         "El puerto serie puede ser solo entre el 1 y el 8)"},
        {"Id 0", [&] { return ztk->setId(0); }, "El Dato está fuera del rango 0 - 255"},
        {"Id 256", [&] { return ztk->setId(256); }, "El Dato está fuera del rango 0 - 255"},
    };
    for (const auto& c : cases) {
        const Result r = c.set();
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.number(), 6) << c.what;
        EXPECT_EQ(r.description(), QString::fromUtf8(c.message)) << c.what;
    }
    // Refused values leave the loaded ones in place and never reach the port.
    EXPECT_EQ(ztk->Baudios(), 4800);
    EXPECT_EQ(ztk->COMM(), 1);
    EXPECT_EQ(ztk->Id(), 1);
    EXPECT_TRUE(port->log.isEmpty());
}

TEST_F(LinkSettings, LimitValuesAreAccepted) {
    // The bounds themselves pass: 110 and 32767 baud, COMM 8 and Id 255.
    EXPECT_TRUE(ztk->setBaudios(110).ok());
    EXPECT_TRUE(ztk->setBaudios(32767).ok());
    EXPECT_TRUE(ztk->setCOMM(8).ok());
    EXPECT_TRUE(ztk->setId(255).ok());
    EXPECT_EQ(ztk->Baudios(), 32767);
    EXPECT_EQ(ztk->COMM(), 8);
    EXPECT_EQ(ztk->Id(), 255);
}

TEST_F(LinkSettings, BaudiosWhileOpenClosesAndTheNextRequestReopensAtTheNewRate) {
    ASSERT_TRUE(ztk->RecibirPLC(1, 5));
    ASSERT_TRUE(port->portOpen());
    port->log.clear();
    // A new rate on an open port closes it, applies the settings and DTR off, and leaves it closed
    // until the next request reopens it.
    ASSERT_TRUE(ztk->setBaudios(9600).ok());
    EXPECT_FALSE(port->portOpen());
    EXPECT_EQ(port->log, QStringList({"close", "settings 9600,e,8,2", "dtr 0"}));
    port->log.clear();
    ASSERT_TRUE(ztk->RecibirPLC(1, 5));
    EXPECT_EQ(port->log.mid(0, 3), QStringList({"settings 9600,e,8,2", "dtr 0", "open"}));
}

TEST_F(LinkSettings, BaudiosRefusedByThePortKeepsTheOldRate) {
    // When the port refuses the new settings, its own error number comes back and Baudios keeps
    // 4800.
    port->failOn(FakeSerialPort::Member::Settings, {380, QStringLiteral("no")});
    const Result r = ztk->setBaudios(9600);
    EXPECT_EQ(r.number(), 380);
    EXPECT_EQ(ztk->Baudios(), 4800);
}

TEST_F(LinkSettings, PuertoPLCOtherThanAOrBIsKeptWithoutTouchingThePort) {
    ASSERT_TRUE(ztk->RecibirPLC(1, 5));
    port->log.clear();
    // A model value that is neither A nor B is stored, but the open port is not reconfigured.
    ztk->setPuertoPLC(2);
    EXPECT_EQ(ztk->PuertoPLC(), 2);
    EXPECT_TRUE(port->log.isEmpty());
    EXPECT_TRUE(port->portOpen());
    (void)port->setPortOpen(false);
    port->log.clear();
    ASSERT_TRUE(ztk->RecibirPLC(1, 5));
    // Only the next open uses the value 2, with no parity, 8 data bits and 1 stop bit.
    EXPECT_EQ(port->log.first(), QStringLiteral("settings 4800,n,8,1"));
}

// Hosts may name the port model type either way.
static_assert(std::is_same_v<Modelo_puerto_PLC, ModeloPuertoPLC>);

TEST_F(LinkSettings, PuertoPLCReopensAnOpenPortWithTheNewFraming) {
    ASSERT_TRUE(ztk->RecibirPLC(1, 5));
    port->log.clear();
    ztk->setPuertoPLC(Modelo_puerto_PLC::B);
    // Unlike a rate change, a new model closes, applies the new framing and reopens at once, with
    // no DTR call in between.
    EXPECT_EQ(port->log, QStringList({"close", "settings 4800,n,8,1", "open"}));
    EXPECT_TRUE(port->portOpen());
}

TEST_F(LinkSettings, COMMToAMissingPortWhileOpenSucceedsAndLeavesThePortClosed) {
    ASSERT_TRUE(ztk->RecibirPLC(1, 5));
    // Opening the new port number fails with 8002, yet setCOMM succeeds: the port takes number 4
    // and stays closed.
    port->failOn(FakeSerialPort::Member::Open, {8002, QStringLiteral("No existe el puerto")});
    EXPECT_TRUE(ztk->setCOMM(4).ok());
    EXPECT_EQ(ztk->COMM(), 4);
    EXPECT_EQ(port->commPort(), 4);
    EXPECT_FALSE(port->portOpen());
}

TEST_F(LinkSettings, AppPathEndsInExactlyOneSeparator) {
    const QString sep = QDir::separator();
    ztk->AppPath(QStringLiteral("/opt/brisa"));
    EXPECT_EQ(ztk->appPath(), QStringLiteral("/opt/brisa") + sep);
    ztk->AppPath(QStringLiteral("/opt/brisa") + sep);
    EXPECT_EQ(ztk->appPath(), QStringLiteral("/opt/brisa") + sep);
}

TEST_F(LinkSettings, ChangesAreAnnouncedByName) {
    // Collects each propertyChanged name in the order the setters run.
    QStringList changed;
    QObject::connect(ztk.get(), &CommZTK90::propertyChanged,
                     [&](const QString& n) { changed << n; });
    (void)ztk->setBaudios(9600);
    ztk->setPuertoPLC(B);
    ztk->setPuertoPLC(7);  // kept silently
    (void)ztk->setCOMM(2);
    (void)ztk->setId(5);  // not announced
    (void)ztk->setWatchDogTime(500);
    ztk->setWatchDogAuto(true);
    ztk->setModoSniffer(true);
    (void)ztk->setCOMM(9);  // refused: not announced
    // Each accepted setter announces its property once, except setId and PuertoPLC 7; the refused
    // COMM adds nothing.
    EXPECT_EQ(changed, QStringList({"Baudios", "PuertoPLC", "COMM", "WatchDogTime", "WatchDogAuto",
                                    "ModoSniffer"}));
}

TEST_F(LinkSettings, SavingWritesEveryKeyInOrderAndOmitsSavingDefaults) {
    MemoryPropertyStore store;
    ztk->writeProperties(store);
    // All seven keys are offered in this order, yet only three end up as values: those whose
    // saving default differs from the loaded value.
    EXPECT_EQ(store.writeOrder, QStringList({"Baudios", "PuertoPLC", "COMM", "ID", "WatchDogTime",
                                             "WatchDogAuto", "ModoSniffer"}));
    // The first four have saving defaults equal to the loaded values; the last three never do.
    EXPECT_EQ(store.values.keys(), QStringList({"ModoSniffer", "WatchDogAuto", "WatchDogTime"}));

    (void)ztk->setBaudios(9600);
    ztk->setPuertoPLC(B);
    (void)ztk->setCOMM(3);
    (void)ztk->setId(7);
    MemoryPropertyStore saved;
    ztk->writeProperties(saved);

    testsupport::ManualClock otherClock;
    ztk.reset();  // a new thread-wide link state for the next control
    CommZTK90 reloaded(std::make_unique<FakeSerialPort>(), otherClock);
    // A fresh control reading the saved store gets back the four changed settings, so values that
    // differ from the saving defaults were written.
    reloaded.readProperties(saved);
    EXPECT_EQ(reloaded.Baudios(), 9600);
    EXPECT_EQ(reloaded.PuertoPLC(), B);
    EXPECT_EQ(reloaded.COMM(), 3);
    EXPECT_EQ(reloaded.Id(), 7);
}

TEST_F(LinkSettings, LoadingSkipsValuesThatCannotBeConverted) {
    MemoryPropertyStore store;
    // Each value is converted to its setting's type. One that fails to convert, or that does not
    // fit as 70000 does not, leaves the default in place while the rest still load.
    store.values = {
        {"Baudios", "9600"},  // text that converts
        {"PuertoPLC", "B"},   // does not: stays
        {"COMM", 70000},      // does not fit 16 bits: stays
        {"ID", "x"},          // stays
        {"WatchDogTime", 250}, {"WatchDogAuto", "True"}, {"ModoSniffer", "maybe"}};  // stays
    ztk->readProperties(store);
    EXPECT_EQ(ztk->Baudios(), 9600);
    EXPECT_EQ(ztk->PuertoPLC(), A);
    EXPECT_EQ(ztk->COMM(), 1);
    EXPECT_EQ(ztk->Id(), 1);
    EXPECT_EQ(ztk->WatchDogTime(), 250);
    // The text "True" converts to true, while "maybe" leaves ModoSniffer false.
    EXPECT_TRUE(ztk->WatchDogAuto());
    EXPECT_FALSE(ztk->ModoSniffer());
}

TEST_F(LinkSettings, LinkSettingsAreSharedOnAThreadWatchdogIsNot) {
    // A second control on the same thread sees the first one's baud rate and sniffer mode. The
    // watchdog time stays per control: this one was never loaded, so it reads 0.
    CommZTK90 second(std::make_unique<FakeSerialPort>(), clock);
    (void)ztk->setBaudios(19200);
    ztk->setModoSniffer(true);
    (void)ztk->setWatchDogTime(300);
    EXPECT_EQ(second.Baudios(), 19200);
    EXPECT_TRUE(second.ModoSniffer());
    EXPECT_EQ(second.WatchDogTime(), 0);
}

}  // namespace
