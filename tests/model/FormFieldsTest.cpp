#include <gtest/gtest.h>

#include <QSet>

#include "ConfigFields.h"
#include "IniFile.h"
#include "QtPrinters.h"
#include "RecordFile.h"
#include "form/FormFields.h"
#include "form/MainForm.h"

using namespace brisa;

// The table names each field's control; the window must have it, of the field's kind, and two
// fields never share one: a name that finds nothing would leave the field unfilled, uncollected
// and unchecked before programming.
TEST(FormFieldsTest, EveryControlTheTableNamesIsTheWindowsOwnOfItsKind) {
    form::MainForm f;
    QSet<const form::Control*> seen;
    int shown = 0;
    for (const ConfigField& field : configFields()) {
        if (field.control.isEmpty()) continue;
        SCOPED_TRACE(field.key.toStdString());
        const bool list = field.kind == ConfigField::Kind::Position;
        const form::Control* c = list ? static_cast<const form::Control*>(form::listOf(f, field))
                                      : form::entryOf(f, field);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->objectName(), field.control);
        EXPECT_FALSE(seen.contains(c));
        seen.insert(c);
        // Never the other kind: a list position is no entry field.
        EXPECT_EQ(list ? nullptr : form::listOf(f, field), nullptr);
        if (list) {
            EXPECT_EQ(form::entryOf(f, field), nullptr);
        }
        ++shown;
    }
    EXPECT_GT(shown, 0);
    // The names lead to the members the rest of the program uses.
    const struct {
        const char* key;
        const form::Control* control;
    } cases[] = {{"2IP", &f.txtIP[2]},         {"3MASK", &f.txtMsk[3]},
                 {"TcpPort", &f.txtPort},      {"4VlTr", &f.txtValTriggerMail[4]},
                 {"NodoPASS", &f.txtNodoPASS}, {"Baud485", &f.cbBaudios485},
                 {"Port", &f.cbPSerie},        {"MinPop", &f.cbMinutosPop}};
    for (const auto& c : cases) {
        const ConfigField* field = configField(QLatin1String(c.key));
        ASSERT_NE(field, nullptr) << c.key;
        const form::Control* found = form::entryOf(f, *field);
        if (!found) found = form::listOf(f, *field);
        EXPECT_EQ(found, c.control) << c.key;
    }
    EXPECT_EQ(form::entryOf(f, *configField(QStringLiteral("BlockUsed"))), nullptr);
}

// Reading the record from a file needs no window: what the file holds that a field cannot
// take is skipped and the record takes what the window shows, as the caller says it.
TEST(RecordReaderTest, ReadsAFileIntoARecordWithWhatTheWindowShowsForSkippedValues) {
    const IniFile file = IniFile::fromBytes(
        "[Net]\r\n0IP=192\r\n1IP=700\r\nFrom=a@b\r\nNodoPASS=ab-1\r\n[Prog]\r\nBaud232=3\r\n");
    const auto shown = [](const ConfigField& field) -> std::optional<QString> {
        if (field.control.isEmpty()) return std::nullopt;
        return field.kind == ConfigField::Kind::Text ? QStringLiteral("kept")
                                                     : QStringLiteral("12");
    };
    NodeConfig c;
    RecordReader r(file, ConfigFileKind::Settings, shown);
    for (const ConfigField& field : configFields()) r.read(field, c);
    EXPECT_FALSE(r.failed());
    EXPECT_EQ(c.ip[0], 192);
    EXPECT_EQ(c.ip[1], 12);  // 700 is no octet
    EXPECT_EQ(c.from, QStringLiteral("a@b"));
    EXPECT_EQ(c.nodoPass, QStringLiteral("kept"));  // letters and digits only
    EXPECT_EQ(c.baud232, 3);
    EXPECT_EQ(r.skipped, (QStringList{QStringLiteral("1IP"), QStringLiteral("NodoPASS")}));

    const IniFile bad = IniFile::fromBytes("[Net]\r\n0IP=doce\r\n2IP=1\r\n");
    NodeConfig d;
    RecordReader rb(bad, ConfigFileKind::Settings, shown);
    for (const ConfigField& field : configFields()) rb.read(field, d);
    EXPECT_EQ(rb.badKey, QStringLiteral("0IP"));
    EXPECT_EQ(d.ip[2], NodeConfig().ip[2]);  // nothing read after the first bad value
}

// Every list of the record is filled and collected through the table: its control, and its
// offset (the PC port list starts at COM1, the others at 0). A position no list holds is
// skipped by its key and the record takes back what the list shows.
TEST(FormFieldsTest, ListFieldsAreFilledAndCollectedThroughTheTable) {
    form::MainForm f;
    Session session;
    QList<const ConfigField*> lists;
    for (const ConfigField& field : configFields()) {
        form::ListControl* list = form::listOf(f, field);
        if (!list) continue;
        lists << &field;
        for (qint64 v = field.min; v <= field.max; ++v) list->addItem(QString::number(v));
        field.setNumber(session.config, field.min + 1);  // the second entry
    }
    ASSERT_EQ(lists.size(), 7);
    const NodeConfig before = session.config;
    // One value outside its list: a port number past the last, written as the files hold it.
    const ConfigField* port = configField(QStringLiteral("Port"));
    port->setNumber(session.config, port->max + 1);
    const QStringList skipped = form::fillForm(f, session, before, {}, false);
    EXPECT_TRUE(skipped.contains(QStringLiteral("Port")));
    for (const ConfigField* field : lists) {
        SCOPED_TRACE(field->key.toStdString());
        const form::ListControl* list = form::listOf(f, *field);
        if (field == port) {
            EXPECT_EQ(list->listIndex(), -1);  // nothing was shown: the record's value before
            EXPECT_EQ(field->text(session.config), field->text(before));
            continue;
        }
        EXPECT_FALSE(skipped.contains(field->key));
        EXPECT_EQ(list->listIndex(), 1);
        EXPECT_EQ(list->text(), QString::number(field->min + 1));
    }

    // Collecting gives each list's position back with its offset; nothing selected leaves the
    // record's value.
    form::listOf(f, *configField(QStringLiteral("Id485")))->setListIndex(4);
    form::listOf(f, *port)->setListIndex(2);
    form::listOf(f, *configField(QStringLiteral("MinPop")))->setListIndex(-1);
    NodeConfig c;
    c.minPop = 7;
    form::collectForm(f, c);
    EXPECT_EQ(c.id485, 4);
    EXPECT_EQ(c.port, 3);  // COM3
    EXPECT_EQ(c.minPop, 7);
    EXPECT_EQ(c.baud232, 1);
}
