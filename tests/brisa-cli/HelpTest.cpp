// The option table drives both the parser and the help: what a subcommand's help lists is what
// its command line takes, and the whole usage names every option once.
#include <gtest/gtest.h>

#include <QCommandLineParser>
#include <QRegularExpression>
#include <QSet>

#include "Commands.h"
#include "FleetRunner.h"
#include "Options.h"
#include "QtPrinters.h"

namespace {

using brisacli::Subcommand;

// The options a help text lists, one per line starting "  --name".
QStringList listedOptions(const QString& help) {
    // Collects the option names in the order the help lists them and keeps repeats, so a caller
    // can tell when an option is listed twice.
    QStringList names;
    // MultilineOption lets ^ match at every line start. Requiring two spaces and then -- keeps out
    // the indented '  brisa-cli ...' usage lines, because their options never begin a line.
    static const QRegularExpression line(QStringLiteral("^  --([a-z-]+)"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(help); it.hasNext();) names << it.next().captured(1);
    return names;
}

// Gathers every name each parser option answers to, aliases included, through parserOptions. The
// Options test below builds its QCommandLineParser the same way.
QSet<QString> takenOptions(const Subcommand& c) {
    QSet<QString> names;
    for (const QCommandLineOption& o : brisacli::parserOptions(c.options))
        for (const QString& n : o.names()) names << n;
    return names;
}

TEST(Help, EachSubcommandsHelpListsExactlyTheOptionsItsCommandLineTakes) {
    for (const Subcommand& c : brisacli::subcommands()) {
        SCOPED_TRACE(c.name.toStdString());
        const QString help = brisacli::usageText(c);
        const QStringList listed = listedOptions(help);
        // Compared as sets, so an option the help lists but the parser refuses fails here, and so
        // does a taken option the help leaves out.
        EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()), takenOptions(c))
            << help.toStdString();
        // A list longer than its own set means some option line appears twice in this help.
        EXPECT_EQ(listed.size(), QSet<QString>(listed.begin(), listed.end()).size())
            << help.toStdString();
        // The help opens with the 'Uso:' line, and the next line holds exactly this subcommand's
        // synopsis.
        EXPECT_TRUE(help.startsWith(QStringLiteral("Uso:\n  brisa-cli ") + c.synopsis + '\n'))
            << help.toStdString();
        // The usage line offers no option that the command line would refuse.
        static const QRegularExpression offered(QStringLiteral("--([a-z-]+)"));
        // For example, a synopsis holding '--port <x>' passes only if some parser option of this
        // subcommand answers to 'port'.
        for (auto it = offered.globalMatch(c.synopsis); it.hasNext();)
            EXPECT_TRUE(takenOptions(c).contains(it.next().captured(1)))
                << c.synopsis.toStdString();
        // Only this subcommand's usage and description.
        for (const Subcommand& other : brisacli::subcommands()) {
            if (other.name == c.name) continue;
            // The 'brisa-cli ' prefix stops a short synopsis that happens to appear inside
            // ordinary text from counting as a usage line.
            EXPECT_FALSE(help.contains(QStringLiteral("brisa-cli ") + other.synopsis))
                << other.name.toStdString();
            // An empty string is contained in any text, so the about text is tested only when it
            // has something in it.
            if (!other.about.isEmpty()) {
                EXPECT_FALSE(help.contains(other.about)) << other.name.toStdString();
            }
        }
        if (!c.about.isEmpty()) {
            EXPECT_TRUE(help.contains(c.about));
        }
        EXPECT_TRUE(help.contains(QStringLiteral("\nSalida: 0 bien")));
    }
}

TEST(Help, TheWholeUsageNamesEverySubcommandAndEveryOptionOnce) {
    const QString help = brisacli::usageText();
    for (const Subcommand& c : brisacli::subcommands()) {
        // The line is counted with its indent and newline, so a synopsis that is a prefix of a
        // longer one does not also match the longer one's line.
        EXPECT_EQ(help.count(QStringLiteral("  brisa-cli ") + c.synopsis + '\n'), 1)
            << c.name.toStdString();
        if (!c.about.isEmpty()) {
            EXPECT_EQ(help.count(c.about), 1) << c.name.toStdString();
        }
    }
    QStringList expected;
    // One entry per table row. Once both lists are sorted, equality means every row's option is
    // listed exactly once across the whole usage, however many subcommands share it.
    for (const brisacli::OptionRow& s : brisacli::optionTable()) expected << QLatin1String(s.name);
    QStringList listed = listedOptions(help);
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed, expected) << help.toStdString();
}

// The command line the fleet gives each row's child is one that child's subcommand takes,
// option names and values as the row says.
TEST(Options, TheFleetsChildCommandLinesAreTakenByTheirSubcommand) {
    using brisacli::fleet::Action;
    const struct {
        Action action;
        const char* subcommand;
    } cases[] = {{Action::Program, "program"},
                 {Action::Verify, "program"},
                 {Action::Audit, "audit"},
                 {Action::Query, "query"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subcommand);
        brisacli::fleet::PlanRow row;
        // The spaces in the port and the file check that each value reaches the child as one
        // argument and is not split apart.
        row.portText = QStringLiteral("rfc2217://gabinete 3:4001");
        // A query takes no file, so its child must get no positional argument at all.
        row.file = c.action == Action::Query ? QString() : QStringLiteral("/planta/bomba 2.nod");
        row.node = QStringLiteral("eth");
        row.sw = QStringLiteral("1.50");
        row.action = c.action;
        const QStringList args = brisacli::fleet::childArguments(row);
        ASSERT_FALSE(args.isEmpty());
        EXPECT_EQ(args.first(), c.subcommand);
        // Looks up the subcommand named by the first argument, the same way the subcommand is
        // found from a real command line.
        const Subcommand* sub = nullptr;
        for (const Subcommand& s : brisacli::subcommands())
            if (s.name == args.first()) sub = &s;
        ASSERT_NE(sub, nullptr);
        QCommandLineParser parser;
        parser.addOptions(brisacli::parserOptions(sub->options));
        // parse treats the first element as the program name, so one is put in front of the
        // arguments that follow the subcommand.
        ASSERT_TRUE(parser.parse(QStringList{"brisa-cli"} + args.mid(1)))
            << parser.errorText().toStdString();
        EXPECT_EQ(parser.positionalArguments(),
                  row.file.isEmpty() ? QStringList() : QStringList{row.file});
        EXPECT_EQ(parser.value("port"), row.portText);
        // Every child gets --progress, whatever its action.
        EXPECT_TRUE(parser.isSet("progress"));
        if (c.action != Action::Query) {
            EXPECT_EQ(parser.value("node"), "eth");
            EXPECT_EQ(parser.value("sw"), "1.50");
            // Program and Verify both run 'program', and only --verify tells them apart.
            EXPECT_EQ(parser.isSet("verify"), c.action == Action::Verify);
        }
    }
}

}  // namespace
