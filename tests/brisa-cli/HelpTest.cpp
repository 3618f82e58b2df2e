// The option table drives both the parser and the help: what a subcommand's help lists is what
// its command line takes, and the whole usage names every option once.
#include <gtest/gtest.h>

#include <QCommandLineParser>
#include <QRegularExpression>
#include <QSet>

#include "Commands.h"
#include "Options.h"
#include "QtPrinters.h"

namespace {

using brisacli::Subcommand;

// The options a help text lists, one per line starting "  --name".
QStringList listedOptions(const QString& help) {
    QStringList names;
    static const QRegularExpression line(QStringLiteral("^  --([a-z-]+)"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(help); it.hasNext();) names << it.next().captured(1);
    return names;
}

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
        EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()), takenOptions(c))
            << help.toStdString();
        EXPECT_EQ(listed.size(), QSet<QString>(listed.begin(), listed.end()).size())
            << help.toStdString();
        EXPECT_TRUE(help.startsWith(QStringLiteral("Uso:\n  brisa-cli ") + c.synopsis + '\n'))
            << help.toStdString();
        // Only this subcommand's usage and description.
        for (const Subcommand& other : brisacli::subcommands()) {
            if (other.name == c.name) continue;
            EXPECT_FALSE(help.contains(QStringLiteral("brisa-cli ") + other.synopsis))
                << other.name.toStdString();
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
        EXPECT_EQ(help.count(QStringLiteral("  brisa-cli ") + c.synopsis + '\n'), 1)
            << c.name.toStdString();
        if (!c.about.isEmpty()) {
            EXPECT_EQ(help.count(c.about), 1) << c.name.toStdString();
        }
    }
    QStringList expected;
    for (const brisacli::OptionSpec& s : brisacli::optionTable()) expected << QLatin1String(s.name);
    QStringList listed = listedOptions(help);
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed, expected) << help.toStdString();
}

// A command line made for a child brisa-cli is parsed back to the same options and values.
TEST(Options, ACommandLineMadeFromTheTableParsesBack) {
    using O = brisacli::Option;
    const QStringList args =
        brisacli::commandLine(QStringLiteral("program"), QStringLiteral("a b.nod"),
                              {{O::Port, QStringLiteral("tcp://s:4001")},
                               {O::Progress, {}},
                               {O::Node, QStringLiteral("eth")},
                               {O::Verify, {}}});
    EXPECT_EQ(args.mid(0, 2), (QStringList{"program", "a b.nod"}));
    QCommandLineParser parser;
    parser.addOptions(brisacli::parserOptions(~0));
    ASSERT_TRUE(parser.parse(QStringList{"brisa-cli"} + args.mid(1)))
        << parser.errorText().toStdString();
    EXPECT_EQ(parser.positionalArguments(), QStringList{"a b.nod"});
    EXPECT_EQ(parser.value("port"), "tcp://s:4001");
    EXPECT_EQ(parser.value("node"), "eth");
    EXPECT_TRUE(parser.isSet("progress"));
    EXPECT_TRUE(parser.isSet("verify"));
    EXPECT_FALSE(parser.isSet("json"));
}

}  // namespace
