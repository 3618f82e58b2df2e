// The simulator as a process on a pseudo-terminal, driven through CommZTK90 and its real
// QSerialPort implementation.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <algorithm>
#include <cstdio>

#include "DriverClient.h"
#include "Node.h"
#include "NodeLink.h"
#include "SimProcess.h"
#include "TestTime.h"
#include "Wait.h"

using namespace simtest;
using ztklink::frame::Data;

namespace {

// Long enough for any answer of the simulator at full speed (a few milliseconds quiet), on a
// loaded machine too.
const int Watchdog = testsupport::scaledMs(1000);

Data dataOf(std::initializer_list<int> bytes) {
    Data d{};
    int i = 0;
    for (int b : bytes) d[i++] = static_cast<std::uint8_t>(b);
    return d;
}

std::string describe(const std::vector<Event>& events) {
    static const char* names[] = {"Reply", "Error", "NoReply", "Watchdog", "Byte"};
    std::string s;
    for (const auto& e : events)
        s += std::string(names[e.kind]) + "(" + std::to_string(e.a) + "," + std::to_string(e.b) +
             "," + std::to_string(e.c) + ") ";
    return s;
}

TEST(SimEndToEnd, QueryReadsTheNodeInformationBlocks) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--model", "7", "--sw", "2.05"})) << sim.standardError().constData();
    DriverClient client(sim.link(), 4800, ztklink::B, Watchdog);

    const auto b0 = client.read(0);
    ASSERT_TRUE(b0) << describe(client.events);
    EXPECT_EQ(*b0, dataOf({2, 5, 7, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 255, 255, 255}));
    const auto b1 = client.read(1);
    ASSERT_TRUE(b1) << describe(client.events);
    EXPECT_EQ(*b1, dataOf({0xF6, 0x01, 0xC0, 0x12, 0x00, 0x4B, 0, 0, 2, 2, 1}));
    EXPECT_EQ(client.eventsFrom(0), (std::vector<Event>{reply(1, 0, 0x0B), reply(1, 1, 0x0B)}));
}

TEST(SimEndToEnd, ProgramSurvivesReopeningAndReadsBackThroughTheImage) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    const Data header =
        dataOf({0x0F, 0x00, 0xFF, 0xFF, 3, 4, 0x80, 0x25, 0x00, 0x4B, 1, 0, 0, 3, 0, 0});
    const Data network = dataOf({10, 0, 0, 7, 255, 255, 255, 0, 0xC3, 0x50});
    const Data scan = dataOf({7, 12, 3});
    {
        DriverClient programmer(sim.link(), 4800, ztklink::B, Watchdog);
        for (const auto& [block, data] : {std::pair{5, header}, {1, scan}, {6, network}}) {
            const auto ack = programmer.write(block, data);
            ASSERT_TRUE(ack) << "block " << block << ": " << describe(programmer.events);
            EXPECT_EQ(*ack, data) << "the acknowledgement carries the bytes written";
        }
    }  // the port closes here; the next client opens the link again

    DriverClient reader(sim.link(), 4800, ztklink::B, Watchdog);
    std::vector<std::uint8_t> image;
    for (int b = 100; b <= 115; ++b) {
        const auto d = reader.read(b);
        ASSERT_TRUE(d) << "block " << b << ": " << describe(reader.events);
        image.insert(image.end(), d->begin(), d->end());
    }
    EXPECT_TRUE(std::equal(scan.begin(), scan.end(), image.begin() + 0));
    EXPECT_TRUE(std::equal(header.begin(), header.end(), image.begin() + 216));
    EXPECT_TRUE(std::equal(network.begin(), network.end(), image.begin() + 232));

    const auto b0 = reader.read(0);
    const auto b1 = reader.read(1);
    ASSERT_TRUE(b0 && b1);
    EXPECT_EQ(*b0, dataOf({1, 15, 4, 0, 0x0F, 0x00, 0xFF, 0xFF, 7, 0, 0, 10, 0, 255, 255, 255}));
    EXPECT_EQ(*b1, dataOf({0x50, 0xC3, 0x80, 0x25, 0x00, 0x4B, 3, 0, 4, 3, 1}));
}

// The scan of an inspected node as the configurator captures it: sniffer on, one NewByte per
// block the node asks for.
TEST(SimEndToEnd, ModeSwitchAndInspectedCapture) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    DriverClient client(sim.link(), 4800, ztklink::B, 400);
    const std::vector<int> scan = {7, 12, 3, 200};
    ASSERT_TRUE(client.write(1, dataOf({7, 12, 3, 200})));
    ASSERT_TRUE(client.write(
        5, dataOf({0xFF, 0xFF, 0xFF, 0xFF, 2, 2, 0xC0, 0x12, 0x00, 0x4B, 1, 0, 0, 4})));

    // A wrong check value is not acknowledged.
    Data badCheck = nodesim::modeSwitchData(nodesim::InspectedMarker);
    badCheck[14] ^= 0xFF;
    std::size_t from = client.events.size();
    client.setData(badCheck);
    ASSERT_TRUE(client.control().EnviarPLC(1, nodesim::ModeSwitchBlock));
    ASSERT_TRUE(client.waitFor(from, Event::Watchdog, Watchdog + testsupport::scaledMs(1000)));
    EXPECT_EQ(client.eventsFrom(from), std::vector<Event>{watchdog()})
        << describe(client.eventsFrom(from));

    const auto toInspected =
        client.write(nodesim::ModeSwitchBlock, nodesim::modeSwitchData(nodesim::InspectedMarker));
    ASSERT_TRUE(toInspected) << describe(client.events);

    from = client.events.size();
    client.control().setModoSniffer(true);
    auto captured = [&] {
        std::vector<int> bytes;
        for (std::size_t i = from; i < client.events.size(); ++i)
            if (client.events[i].kind == Event::Byte) bytes.push_back(client.events[i].a);
        return bytes;
    };
    ASSERT_TRUE(testsupport::waitUntil([&] { return captured().size() >= 10; },
                                       testsupport::scaledMs(3000)));
    client.control().setModoSniffer(false);
    const auto bytes = captured();
    // Wherever the capture started, it follows the scan list round and round.
    const auto start = std::find(scan.begin(), scan.end(), bytes[0]);
    ASSERT_NE(start, scan.end()) << "first byte " << bytes[0];
    for (std::size_t i = 0; i < bytes.size(); ++i)
        EXPECT_EQ(bytes[i], scan[(start - scan.begin() + i) % scan.size()]) << "byte " << i;

    ASSERT_TRUE(
        client.write(nodesim::ModeSwitchBlock, nodesim::modeSwitchData(nodesim::NormalMarker)))
        << describe(client.eventsFrom(from));
    // Back to normal: the node stopped its stream before it acknowledged, so nothing of it
    // follows the acknowledgement on the line; requests are answered cleanly, and a stray
    // inspected byte among them would show as a partial reply or a broken frame.
    from = client.events.size();
    ASSERT_TRUE(client.read(0));
    ASSERT_TRUE(client.read(1));
    EXPECT_EQ(client.eventsFrom(from), (std::vector<Event>{reply(1, 0, 0x0B), reply(1, 1, 0x0B)}))
        << describe(client.eventsFrom(from));
}

struct FaultCase {
    const char* name;
    QStringList args;
    std::vector<Event> faulty;  // what the second request brings
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class SimFaults : public ::testing::TestWithParam<FaultCase> {};

// Every second reply is hit: the first and third requests are answered, the second shows
// the fault's event sequence and ends with the watchdog.
TEST_P(SimFaults, EveryNthRequestShowsTheFaultsEvents) {
    SimProcess sim;
    ASSERT_TRUE(sim.start(GetParam().args));
    // The faulty reply ends with the watchdog; a good one (the simulator at full speed, 200 ms
    // of silence after garbage) must come well within it.
    DriverClient client(
        sim.link(), 4800, ztklink::B,
        int(nodesim::SilenceAfterGarbageNs / 1'000'000) + testsupport::scaledMs(300));
    std::vector<Event> expected;
    for (int request = 1; request <= 3; ++request) {
        const std::size_t from = client.events.size();
        ASSERT_TRUE(client.control().RecibirPLC(1, 2));
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                for (std::size_t i = from; i < client.events.size(); ++i)
                    if (client.events[i].kind == Event::Reply ||
                        client.events[i].kind == Event::Watchdog)
                        return true;
                return false;
            },
            testsupport::scaledMs(3000)))
            << "request " << request;
        if (request == 2) {
            expected.insert(expected.end(), GetParam().faulty.begin(), GetParam().faulty.end());
        } else {
            expected.push_back(reply(1, 2, 0x0B));
        }
    }
    EXPECT_EQ(client.eventsFrom(0), expected) << describe(client.events);
}

INSTANTIATE_TEST_SUITE_P(
    Options, SimFaults,
    ::testing::Values(
        FaultCase{"drop", {"--drop", "2"}, {watchdog()}},
        FaultCase{"partial", {"--partial", "2"}, {noReply(1, 2), watchdog()}},
        FaultCase{"corrupt", {"--corrupt", "2"}, {error(93), watchdog()}},
        // The next request empties what is left behind the reply.
        FaultCase{"garbage_after", {"--garbage-after", "2"}, {reply(1, 2, 0x0B)}},
        // The receive gap drops the garbage before the reply comes.
        FaultCase{"garbage_before", {"--garbage-before", "2"}, {noReply(1, 2), reply(1, 2, 0x0B)}},
        FaultCase{"twice", {"--twice", "2"}, {reply(1, 2, 0x0B), reply(1, 2, 0x0B)}}),
    [](const auto& info) { return std::string(info.param.name); });

// A host slow to read (a loaded machine) still finds the garbage and the reply apart: the
// silence before the reply starts once the host has read the garbage, not when it was written.
TEST(SimEndToEnd, GarbageBeforeAReplyWaitsUntilTheHostHasReadIt) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--garbage-before", "1"}));
    const int fd =
        ::open(QFile::encodeName(sim.link()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_EQ(::tcgetattr(fd, &t), 0);
    ::cfmakeraw(&t);
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &t), 0);
    QByteArray in;
    QSocketNotifier readable(fd, QSocketNotifier::Read);
    readable.setEnabled(false);
    QObject::connect(&readable, &QSocketNotifier::activated, [&] {
        char buf[64];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) in.append(buf, int(n));
    });

    const QByteArray request =
        ztklink::frame::toByteArray(ztklink::frame::blockFrame(1, 0x0B, 2, Data{}));
    ASSERT_EQ(::write(fd, request.constData(), request.size()), request.size());
    // Not read for twice the silence: written back to back on the simulator's clock, garbage
    // and reply would both be waiting now.
    const qint64 silenceMs = nodesim::SilenceAfterGarbageNs / 1'000'000;
    testsupport::waitUntil([] { return false; }, int(2 * silenceMs));
    readable.setEnabled(true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !in.isEmpty(); }, testsupport::scaledMs(2000)));
    QElapsedTimer sinceRead;
    sinceRead.start();
    EXPECT_GT(in.size(), 0);
    EXPECT_LT(in.size(), ztklink::frame::Size) << "the reply came with the garbage";
    const qsizetype garbage = in.size();
    ASSERT_TRUE(testsupport::waitUntil([&] { return in.size() >= garbage + ztklink::frame::Size; },
                                       testsupport::scaledMs(5000)));
    EXPECT_GE(sinceRead.elapsed(), silenceMs - 5);
    EXPECT_TRUE(ztklink::frame::isValid(ztklink::frame::fromByteArray(in.mid(garbage))));
    ::close(fd);
}

TEST(SimEndToEnd, ALateReplyComesAfterTheWatchdog) {
    SimProcess sim;
    // The watchdog must expire before the reply comes: the reply is held the watchdog's time
    // and a margin for this process being late to handle the expiry (a few milliseconds quiet).
    constexpr int WatchdogMs = 250;
    const int lateMs = WatchdogMs + testsupport::scaledMs(150);
    ASSERT_TRUE(sim.start({"--late", "1", "--late-ms", QString::number(lateMs)}));
    DriverClient client(sim.link(), 4800, ztklink::B, WatchdogMs);
    const qint64 sent = client.nowNs();
    ASSERT_TRUE(client.control().RecibirPLC(1, 2));
    const Event* late = client.waitFor(0, Event::Reply, lateMs + testsupport::scaledMs(2000));
    ASSERT_NE(late, nullptr) << describe(client.events);
    EXPECT_GE(late->atNs - sent, qint64(lateMs) * 1'000'000);
    EXPECT_EQ(client.eventsFrom(0), (std::vector<Event>{watchdog(), reply(1, 2, 0x0B)}))
        << describe(client.events);
}

// A node that stalls at one request answers it only once the next request has arrived, right
// ahead of that one's reply: what a host that gave up on it meets in its next exchange.
TEST(SimEndToEnd, AStalledReplyWaitsForTheNextRequestAndGoesAheadOfItsReply) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--stall-once", "2"}));
    DriverClient client(sim.link(), 4800, ztklink::B, Watchdog);
    ASSERT_TRUE(client.read(3));
    ASSERT_TRUE(client.control().RecibirPLC(1, 4));
    ASSERT_NE(client.waitFor(1, Event::Watchdog, testsupport::scaledMs(5000)), nullptr)
        << describe(client.events);
    const std::size_t from = client.events.size();
    ASSERT_TRUE(client.control().RecibirPLC(1, 5));
    ASSERT_NE(client.waitFor(from, Event::Reply, testsupport::scaledMs(5000)), nullptr);
    // The driver on its own (replies not matched) raises both, the stalled one first.
    ASSERT_TRUE(testsupport::waitUntil([&] { return client.eventsFrom(from).size() >= 2; },
                                       testsupport::scaledMs(5000)));
    EXPECT_EQ(client.eventsFrom(from), (std::vector<Event>{reply(1, 4, 0x0B), reply(1, 5, 0x0B)}))
        << describe(client.events);
}

TEST(SimEndToEnd, DelayHoldsEveryReply) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--delay", "150"}));
    DriverClient client(sim.link(), 4800, ztklink::B, Watchdog);
    for (int i = 0; i < 2; ++i) {
        const qint64 sent = client.nowNs();
        ASSERT_TRUE(client.read(3));
        EXPECT_GE(client.events.back().atNs - sent, 150'000'000);
    }
}

struct PaceCase {
    const char* name;
    int baud;
    ztklink::ModeloPuertoPLC port;
    const char* framing;
    double expectedMs;  // two frame times
};

void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.name; }

class SimPace : public ::testing::TestWithParam<PaceCase> {};

TEST_P(SimPace, RoundTripTakesTwoFrameTimes) {
    const auto& c = GetParam();
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--pace", "--baud", QString::number(c.baud), "--framing", c.framing}));
    DriverClient client(sim.link(), c.baud, c.port, Watchdog);
    ASSERT_TRUE(client.read(0));  // opens the port outside the measurement
    // From the call to the reply event, as the driver raised it.
    std::vector<qint64> trips;
    for (int i = 0; i < 5; ++i) {
        const qint64 sent = client.nowNs();
        ASSERT_TRUE(client.read(2));
        trips.push_back(client.events.back().atNs - sent);
    }
    std::sort(trips.begin(), trips.end());
    const double medianMs = trips[trips.size() / 2] / 1e6;
    std::printf(
        "[ pace     ] %s: read round trip %.2f ms (min %.2f, max %.2f; line time %.2f ms)\n",
        c.name, medianMs, trips.front() / 1e6, trips.back() / 1e6, c.expectedMs);
    EXPECT_GE(medianMs, c.expectedMs - 1.0);
    // Beyond the line time: the simulator's timer and both processes' turns, a few
    // milliseconds quiet; the median leaves single stalls out.
    EXPECT_LE(medianMs, c.expectedMs + testsupport::scaledMs(50));
}

INSTANTIATE_TEST_SUITE_P(Lines, SimPace,
                         ::testing::Values(PaceCase{"b4800_8E2", 4800, ztklink::A, "8E2", 100.0},
                                           PaceCase{"b19200_8N1", 19200, ztklink::B, "8N1",
                                                    20.833}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimEndToEnd, AnalogReadingsMove) {
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    DriverClient client(sim.link(), 4800, ztklink::B, Watchdog);
    std::vector<Data> readings;
    for (int i = 0; i < 2; ++i) {
        const std::size_t from = client.events.size();
        ASSERT_TRUE(client.control().LecturaAnalogica(1));
        const Event* e = client.waitFor(from, Event::Reply, testsupport::scaledMs(2000));
        ASSERT_TRUE(e) << describe(client.events);
        EXPECT_EQ(e->c, 8);
        readings.push_back(client.data());
        EXPECT_EQ(e->b, readings.back()[0]) << "an analog reply reports its first data byte";
    }
    EXPECT_NE(readings[0], readings[1]);
}

TEST(SimEndToEnd, LogHasEveryFrameInArrivalOrder) {
    SimProcess sim;
    const QString logPath = sim.pathInFolder(QStringLiteral("frames.log"));
    ASSERT_TRUE(sim.start({"--log", logPath}));
    {
        DriverClient client(sim.link(), 4800, ztklink::B, Watchdog);
        client.setData({});
        ASSERT_TRUE(client.read(3));
        ASSERT_TRUE(client.write(4, dataOf({0xDE, 0xAD})));
    }
    ASSERT_TRUE(sim.stop());
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    ASSERT_EQ(lines.size(), 5) << "four frames and the final newline";
    const struct {
        char direction;
        QByteArray hex;
    } expected[] = {
        {'<', "01 0B 03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 09"},
        {'>', "01 0B 03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 09"},
        {'<', "01 0A 04 DE AD 00 00 00 00 00 00 00 00 00 00 00 00 00 00 7C"},
        {'>', "01 0A 04 DE AD 00 00 00 00 00 00 00 00 00 00 00 00 00 00 7C"},
    };
    qint64 previous = 0;
    for (int i = 0; i < 4; ++i) {
        const QList<QByteArray> fields = lines[i].split(' ');
        ASSERT_GE(fields.size(), 22) << lines[i].constData();
        EXPECT_EQ(fields[0], QByteArray(1, expected[i].direction)) << lines[i].constData();
        bool ok = false;
        const qint64 ms = fields[1].toLongLong(&ok);
        EXPECT_TRUE(ok && ms >= previous) << lines[i].constData();
        previous = ms;
        EXPECT_EQ(fields.mid(2).join(' '), expected[i].hex);
    }
}

}  // namespace
