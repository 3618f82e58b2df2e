/*
 * Checks the form controls through their public setters, watching their click and changed signals
 * with QSignalSpy. The list tests cover refused positions, repeated choices, and how the selection
 * stays on its entry when entries are inserted or removed, with one or several selected entries.
 * Other tests cover when a command button can be pressed, option groups, text box length, range,
 * character and line-break rules, check box values and the tooltip of a disabled control. The last
 * test builds a MainForm and checks that its entry fields report their limits through limitText,
 * maxLength, the tooltip and the entryRefused signal.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "QtPrinters.h"
#include "form/Controls.h"
#include "form/MainForm.h"

using namespace brisa::form;

TEST(ListControlTest, PositionOutsideTheListIsRefusedAndChangesNothing) {
    ComboBox list;
    for (const char* e : {"a", "b", "c"}) list.addItem(QLatin1String(e));
    ASSERT_TRUE(list.setListIndex(1));
    // The spies are made after setListIndex(1), so the click from that setup call is not counted.
    QSignalSpy clicks(&list, &ListControl::click);
    QSignalSpy changes(&list, &Control::changed);
    // With three entries the valid indices are 0 to 2, so 3 is one past the end.
    for (int bad : {3, 20, -2}) {
        EXPECT_FALSE(list.setListIndex(bad)) << bad;
        EXPECT_EQ(list.listIndex(), 1);
    }
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(changes.count(), 0);

    // -1 is accepted and clears the selection, leaving empty text and emitting no click.
    EXPECT_TRUE(list.setListIndex(-1));
    EXPECT_EQ(list.text(), QString());
    EXPECT_EQ(clicks.count(), 0);
}

TEST(ListControlTest, ChoosingTheSameEntryAgainStillClicks) {
    ListBox list;
    list.addItem(QStringLiteral("x"));
    QSignalSpy clicks(&list, &ListControl::click);
    list.setListIndex(0);
    // The second call selects the entry already selected, and it still clicks, so the count is 2.
    list.setListIndex(0);
    EXPECT_EQ(clicks.count(), 2);
}

TEST(ListControlTest, RemovingAnEntryKeepsTheSelectionOnTheSameEntry) {
    ListBox list;
    for (const char* e : {"000", "001", "002"}) list.addItem(QLatin1String(e));
    list.setListIndex(2);
    // Removing entry 0 moves "002" from index 2 to 1, and the selection moves with it.
    EXPECT_TRUE(list.removeItem(0));
    EXPECT_EQ(list.text(), QStringLiteral("002"));
    // Index 1 is now the selected entry itself, so removing it leaves no selection.
    EXPECT_TRUE(list.removeItem(1));
    EXPECT_EQ(list.listIndex(), -1);
    EXPECT_FALSE(list.removeItem(-1));
}

TEST(ListControlTest, InsertingKeepsTheSelectionOnTheSameEntry) {
    ListBox list;
    for (const char* e : {"000", "002"}) list.addItem(QLatin1String(e));
    list.setListIndex(1);
    QSignalSpy clicks(&list, &ListControl::click);
    // Inserting at 1 moves the selected "002" from index 1 to 2.
    EXPECT_TRUE(list.insertItem(1, QStringLiteral("001")));
    // After the first insert there are 3 entries, so index 3 appends; 5 is past the count of 4 and
    // -1 is negative, so both are refused.
    EXPECT_TRUE(list.insertItem(3, QStringLiteral("003")));
    EXPECT_FALSE(list.insertItem(5, QStringLiteral("x")));
    EXPECT_FALSE(list.insertItem(-1, QStringLiteral("x")));
    EXPECT_EQ(list.items(), QStringList({"000", "001", "002", "003"}));
    EXPECT_EQ(list.text(), QStringLiteral("002"));
    EXPECT_EQ(clicks.count(), 0);  // the user chose nothing
}

TEST(CommandButtonTest, OnlyAVisibleEnabledButtonCanBePressed) {
    CommandButton b;
    QSignalSpy clicks(&b, &CommandButton::click);
    b.press();
    EXPECT_EQ(clicks.count(), 1);
    b.setVisible(false);
    // A hidden button adds no click, and a disabled one adds none even when visible again.
    b.press();
    b.setVisible(true);
    b.setEnabled(false);
    b.press();
    EXPECT_EQ(clicks.count(), 1);
}

TEST(OptionButtonTest, SelectingOneDeselectsTheRestOfItsGroupOnly) {
    std::array<OptionButton, 3> a;
    OptionButton other;
    OptionGroup group;
    for (auto& b : a) group.add(b);
    // other was never added to the group, so selecting members of the group leaves it set.
    other.setValue(true);
    QSignalSpy clicks(&a[2], &OptionButton::click);

    a[0].setValue(true);
    // Selecting a[2] clears a[0]; selected() gives the position in the order the buttons were
    // added.
    a[2].setValue(true);
    EXPECT_FALSE(a[0].value());
    EXPECT_TRUE(a[2].value());
    EXPECT_EQ(group.selected(), 2);
    EXPECT_TRUE(other.value());
    // Only a[2] is spied on, and its one setValue(true) gives one click.
    EXPECT_EQ(clicks.count(), 1);

    a[2].setValue(false);  // clearing selects nothing else
    EXPECT_EQ(group.selected(), -1);
}

TEST(TextBoxTest, LengthAndRange) {
    TextBox t;
    t.setMaxLength(5);
    t.setRange(0, 65535);
    // Seven characters are cut to the maximum length of 5.
    t.setText(QStringLiteral("1234567"));
    EXPECT_EQ(t.text(), QStringLiteral("12345"));
    struct Case {
        const char* text;
        bool accepted;
    };
    // "65536" is one above the range, "-1" below it, "12a" is not a number and "123456" is longer
    // than 5 characters.
    for (const Case& c :
         {Case{"40000", true}, Case{"65535", true}, Case{"65536", false}, Case{"-1", false},
          Case{"", true}, Case{"12a", false}, Case{"123456", false}})
        EXPECT_EQ(t.accepts(QLatin1String(c.text)), c.accepted) << c.text;
}

TEST(TextBoxTest, LineBreaksBecomeSpaces) {
    struct Case {
        const char* in;
        const char* kept;
    };
    // A "\r\n" pair becomes one space, and a lone "\r" or "\n" becomes one space too, so "\n\r\n"
    // gives two spaces.
    for (const Case& c :
         {Case{"smtp.x\n[Otra]", "smtp.x [Otra]"}, Case{"a\r\nb", "a b"}, Case{"a\rb\n", "a b "},
          Case{"\n\r\n", "  "}, Case{"uno\r\n\r\ndos", "uno  dos"}}) {
        TextBox t;
        t.setText(QLatin1String(c.in));
        EXPECT_EQ(t.text(), QLatin1String(c.kept)) << c.in;
    }
    // The length counts the text kept.
    TextBox t;
    t.setMaxLength(3);
    // The line break first becomes a space, giving "a bc", which is then cut to 3 characters.
    t.setText(QStringLiteral("a\r\nbc"));
    EXPECT_EQ(t.text(), QStringLiteral("a b"));
}

TEST(CheckBoxTest, AnyNonZeroChecks) {
    CheckBox c;
    QSignalSpy clicks(&c, &CheckBox::click);
    // -1 is stored as 1, and each of the two setValue calls gives one click.
    c.setValue(-1);
    EXPECT_EQ(c.value(), 1);
    c.setValue(0);
    EXPECT_EQ(c.value(), 0);
    EXPECT_EQ(clicks.count(), 2);
}

// A list box that takes several entries: the selection follows inserts and removals, and
// choosing one entry selects just that one again.
TEST(ListControlTest, SeveralSelectedEntriesFollowTheirEntries) {
    ListBox list;
    list.setMultiSelect(true);
    for (const char* e : {"000", "001", "002", "003"}) list.addItem(QLatin1String(e));
    QSignalSpy clicks(&list, &ListControl::click);
    // The second argument makes entry 3 the current one, so text is "003"; 9 and -4 are out of
    // range, the repeated 1 is kept once, and the result comes back in ascending order.
    ASSERT_TRUE(list.setSelection({3, 1, 9, -4, 1}, 3));  // outside and repeated: dropped
    EXPECT_EQ(list.selection(), (QList<int>{1, 3}));
    EXPECT_EQ(list.text(), QStringLiteral("003"));
    EXPECT_EQ(clicks.count(), 1);

    // Inserting at 0 moves both selected entries up by one.
    list.insertItem(0, QStringLiteral("x"));
    EXPECT_EQ(list.selection(), (QList<int>{2, 4}));
    // Index 2 holds the selected "001", so it leaves the selection and index 4 moves to 3.
    list.removeItem(2);
    EXPECT_EQ(list.selection(), (QList<int>{3}));
    EXPECT_EQ(list.text(), QStringLiteral("003"));

    // In a list that takes several entries, setListIndex replaces the whole selection.
    list.setListIndex(0);
    EXPECT_EQ(list.selection(), (QList<int>{0}));
    list.setListIndex(-1);
    EXPECT_TRUE(list.selection().isEmpty());
    // There are five entries, so current entry 7 does not exist.
    EXPECT_FALSE(list.setSelection({0}, 7));  // no such current entry

    // A list that takes one entry at a time keeps only the current one.
    ListBox single;
    for (const char* e : {"a", "b"}) single.addItem(QLatin1String(e));
    single.setSelection({0, 1}, 1);
    EXPECT_EQ(single.selection(), (QList<int>{1}));
}

TEST(TextBoxTest, LettersAndDigitsOnly) {
    TextBox t;
    t.setMaxLength(4);
    t.setAlphanumeric(true);
    for (const char* ok : {"", "ab12", "Z9", "0000"})
        EXPECT_TRUE(t.accepts(QLatin1String(ok))) << ok;
    // The test expects "ñ" to be refused, so only ASCII letters and digits count; "abcde" is
    // longer than the maximum length of 4.
    for (const QString& bad : {QStringLiteral("ab 1"), QStringLiteral("a-b"), QStringLiteral("año"),
                               QStringLiteral("a.b"), QStringLiteral("abcde")})
        EXPECT_FALSE(t.accepts(bad)) << bad.toStdString();
}

TEST(ControlTest, ADisabledControlSaysWhyInItsTooltip) {
    Frame f;
    f.setToolTip(QStringLiteral("Red"));
    f.setDisabledTip(QStringLiteral("Sólo en nodos Ethernet ModBus"));
    EXPECT_EQ(f.shownToolTip(), QStringLiteral("Red"));
    QSignalSpy changes(&f, &Control::changed);
    // Disabling shows the disabled tip in place of the ordinary tooltip and emits changed once.
    f.setEnabled(false);
    EXPECT_EQ(f.shownToolTip(), QStringLiteral("Sólo en nodos Ethernet ModBus"));
    EXPECT_EQ(changes.count(), 1);
}

// Each entry field of the record takes its limits from the record's description, says them
// in its tooltip, and a refused keystroke reaches the window's status line with them.
TEST(MainFormLimits, EntryFieldsSayTheirLimits) {
    brisa::form::MainForm f;
    QStringList said;
    // The lambda collects every message that the form sends through entryRefused.
    QObject::connect(&f, &brisa::form::MainForm::entryRefused,
                     [&said](const QString& why) { said << why; });
    struct Case {
        brisa::form::TextBox* field;
        const char* limit;
        int maxLength;
    };
    // Each maximum length is the digit count of the range's top, such as 3 for 511 and 5 for
    // 65535, except where a case sets it otherwise.
    const Case cases[] = {
        {&f.txtTriggerMail[0], "Valor entre 0 y 511", 3},
        {&f.txtValTriggerMail[5], "Valor entre 0 y 65535", 5},
        {&f.txtVarAttach[4], "Valor entre 0 y 511", 5},
        {&f.txtIP[2], "Valor entre 0 y 255", 3},
        {&f.txtPort, "Valor entre 0 y 65535", 5},
        {&f.txtMensaje[1], "Hasta 240 caracteres", 240},
        {&f.txtNodoPASS, "Solo letras y números, hasta 4", 4},
    };
    for (const Case& c : cases) {
        // Names the field in any failure message inside the loop.
        SCOPED_TRACE(c.field->objectName().toStdString());
        EXPECT_EQ(c.field->limitText(), QString::fromUtf8(c.limit));
        EXPECT_EQ(c.field->maxLength(), c.maxLength);
        // On the tooltip's first line, beside the field's name (an octet's row help follows).
        EXPECT_TRUE(c.field->toolTip()
                        .section(u'\n', 0, 0)
                        .endsWith(QStringLiteral("(%1)").arg(QString::fromUtf8(c.limit))))
            << c.field->toolTip().toStdString();
        // Clearing before each refuse checks that this field alone sends exactly one message, its
        // limit text.
        said.clear();
        c.field->refuse();
        EXPECT_EQ(said, QStringList{QString::fromUtf8(c.limit)});
    }
    // "600" fits in 3 characters but is above 511, so it is refused; "60" is inside the range.
    EXPECT_FALSE(f.txtTriggerMail[0].accepts(QStringLiteral("600")));
    EXPECT_TRUE(f.txtTriggerMail[0].accepts(QStringLiteral("60")));
}
