#include <gtest/gtest.h>

#include <QSet>

#include "ConfigFields.h"
#include "QtPrinters.h"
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
