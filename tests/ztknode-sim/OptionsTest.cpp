/*
 * Tests parseOptions, which returns a variant holding Options, HelpRequested or UsageError. parse
 * prepends the program name, because Qt's parser treats the first argument as the program. The
 * tests cover the defaults when only --link is given, that every option lands in its field, that
 * the help text is Spanish throughout, and that each bad command line yields a UsageError whose
 * message names the offending option or gives the exact Spanish text.
 */
#include <gtest/gtest.h>

#include "Options.h"

using namespace nodesim;

namespace {

// Takes the list by value so the program name can be prepended without touching the caller's list.
ParsedOptions parse(QStringList args) {
    args.prepend(QStringLiteral("ztknode-sim"));
    return parseOptions(args);
}

// --link is the only required option; every other field must come out at its default.
TEST(Options, DefaultsAreAFreshNodeOnAQuietLine) {
    const auto parsed = parse({"--link", "/tmp/n"});
    ASSERT_TRUE(std::holds_alternative<Options>(parsed));
    const auto& o = std::get<Options>(parsed);
    EXPECT_EQ(o.link, "/tmp/n");
    EXPECT_EQ(o.identity.model, 4);
    EXPECT_EQ(o.identity.swMajor, 1);
    EXPECT_EQ(o.identity.swMinor, 15);
    EXPECT_EQ(o.baud, 4800);
    EXPECT_FALSE(o.pace);
    // All these counters must be zero, so their sums are checked in one go.
    EXPECT_EQ(o.faults.drop + o.faults.corrupt + o.faults.partial + o.delayMs, 0);
    EXPECT_EQ(o.faults.garbageBefore + o.faults.garbageAfter + o.faults.twice + o.faults.late, 0);
}

// Each option is given a value different from its default and from the others, so a value landing
// in the wrong field shows.
TEST(Options, EveryOptionIsTaken) {
    const auto parsed = parse({"--link",    "/tmp/n",
                               "--model",   "1",
                               "--sw",      "2.05",
                               "--framing", "8e2",
                               "--baud",    "9600",
                               "--pace",    "--log",
                               "/tmp/l",    "--drop",
                               "5",         "--corrupt",
                               "6",         "--partial",
                               "7",         "--delay",
                               "30",        "--flip",
                               "216",       "--flip",
                               "0",         "--garbage-before",
                               "8",         "--garbage-after",
                               "9",         "--twice",
                               "10",        "--late",
                               "11",        "--late-ms",
                               "4000",      "--drop-once",
                               "12",        "--stall-once",
                               "13"});
    ASSERT_TRUE(std::holds_alternative<Options>(parsed));
    const auto& o = std::get<Options>(parsed);
    EXPECT_EQ(o.identity.model, 1);
    EXPECT_EQ(o.identity.swMajor, 2);
    // "2.05" parses to a major of 2 and a minor of 5, read as a number and not as the text after
    // the dot.
    EXPECT_EQ(o.identity.swMinor, 5);
    EXPECT_EQ(o.framing, Framing::E2);
    EXPECT_EQ(o.baud, 9600);
    EXPECT_TRUE(o.pace);
    EXPECT_EQ(o.logFile, "/tmp/l");
    EXPECT_EQ(o.faults.drop, 5);
    EXPECT_EQ(o.faults.dropOnce, 12);
    EXPECT_EQ(o.faults.corrupt, 6);
    EXPECT_EQ(o.faults.partial, 7);
    EXPECT_EQ(o.delayMs, 30);
    // A repeated --flip accumulates, in command-line order.
    EXPECT_EQ(o.flips, (std::vector<int>{216, 0}));
    EXPECT_EQ(o.faults.garbageBefore, 8);
    EXPECT_EQ(o.faults.garbageAfter, 9);
    EXPECT_EQ(o.faults.twice, 10);
    EXPECT_EQ(o.faults.late, 11);
    EXPECT_EQ(o.faults.lateMs, 4000);
    EXPECT_EQ(o.faults.stallOnce, 13);
}

// The help is Spanish like the rest of the tools, Qt's frame of it too.
TEST(Options, HelpIsInSpanish) {
    const auto parsed = parse({"--help"});
    ASSERT_TRUE(std::holds_alternative<HelpRequested>(parsed));
    const QString help = std::get<HelpRequested>(parsed).text;
    // Qt's own frame of the help, such as the usage line and the options heading, must also be in
    // Spanish.
    EXPECT_TRUE(help.startsWith("Uso: ")) << help.toStdString();
    EXPECT_TRUE(help.contains("[opciones]")) << help.toStdString();
    for (const char* text : {"Opciones:", "Muestra esta ayuda.", "--link <RUTA>",
                             "Enlace simbólico", "--flip <POSICIÓN>", "--garbage-before <N>"})
        EXPECT_TRUE(help.contains(QString::fromUtf8(text))) << text << "\n" << help.toStdString();
    // These English fragments come from Qt's default help and from untranslated descriptions; none
    // may remain.
    for (const char* english : {"Usage", "Options", "Show", "the node", "every"})
        EXPECT_FALSE(help.contains(QLatin1String(english))) << english << "\n"
                                                            << help.toStdString();
}

// The boundaries shown here: --sw wants two digits after the dot ("1.5" fails while "2.05" passes)
// and a major that fits; --model rejects 70000; --flip takes 0 and 216 but not 256. The counters
// reject 0, negative numbers and text, and --pace takes no value.
TEST(Options, BadCommandLinesAreRefusedWithAReason) {
    const struct {
        QStringList args;
        const char* mentions;
    } cases[] = {
        {{}, "--link"},
        {{"--link", "/tmp/n", "--sw", "1.5"}, "--sw"},
        {{"--link", "/tmp/n", "--sw", "300.00"}, "--sw"},
        {{"--link", "/tmp/n", "--model", "70000"}, "--model"},
        {{"--link", "/tmp/n", "--framing", "7E1"}, "--framing"},
        {{"--link", "/tmp/n", "--baud", "0"}, "--baud"},
        {{"--link", "/tmp/n", "--drop", "0"}, "--drop"},
        {{"--link", "/tmp/n", "--partial", "x"}, "--partial"},
        {{"--link", "/tmp/n", "--delay", "-1"}, "--delay"},
        {{"--link", "/tmp/n", "--flip", "256"}, "--flip"},
        {{"--link", "/tmp/n", "--twice", "0"}, "--twice"},
        {{"--link", "/tmp/n", "--garbage-after", "-2"}, "--garbage-after"},
        {{"--link", "/tmp/n", "--late-ms", "x"}, "--late-ms"},
        {{"--link", "/tmp/n", "--speed", "1"}, "Opción desconocida: --speed."},
        {{"--link", "/tmp/n", "extra"}, "Sobra el argumento \"extra\"."},
        {{"--link"}, "Falta el valor de --link."},
        {{"--link", "/tmp/n", "--pace=1"}, "--pace no lleva valor."},
    };
    for (const auto& c : cases) {
        const auto parsed = parse(c.args);
        // The joined arguments are printed so a failing case can be identified from the output.
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << c.args.join(' ').toStdString();
        EXPECT_TRUE(std::get<UsageError>(parsed).message.contains(QString::fromUtf8(c.mentions)))
            << std::get<UsageError>(parsed).message.toStdString();
    }
}

}  // namespace
