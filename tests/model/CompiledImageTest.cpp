#include <gtest/gtest.h>

#include <functional>

#include "form/CompiledImage.h"
#include "form/MainForm.h"

using namespace brisa::form;

// The window alone, no handlers: a compile offers "Programar" when the node can take the list,
// each of the user's choices the owner lists withdraws it once watched, and an edit of a field
// that programming reads block by block leaves it offered.
TEST(CompiledImageTest, TheOwnersListWithdrawsProgramarAndNothingElseDoes) {
    MainForm f;
    CompiledImage& image = f.compiledImage;
    EXPECT_FALSE(image.current());  // until the first compile
    image.watchChoices();
    image.compiled(false);
    EXPECT_FALSE(f.cmdProgramar.visible());
    image.compiled(true);
    EXPECT_TRUE(f.cmdProgramar.visible());

    for (ComboBox* list : {&f.cbBaudios232, &f.cbBaudios485, &f.cbId232, &f.cbId485})
        for (int i = 0; i < 3; ++i) list->addItem(QString::number(i));
    const struct {
        const char* change;
        std::function<void()> make;
        bool stale;
    } cases[] = {
        {"speed RS-232", [&] { f.cbBaudios232.setListIndex(1); }, true},
        {"id RS-485", [&] { f.cbId485.setListIndex(2); }, true},
        {"PLC port A", [&] { f.opPortPLC[0].setValue(true); }, true},
        {"IP octet confirmed", [&] { f.txtIP[3].confirm(); }, true},
        {"TCP port confirmed", [&] { f.txtPort.confirm(); }, true},
        {"IP octet typed", [&] { f.txtIP[3].setText(QStringLiteral("7")); }, false},
        {"SMTP confirmed", [&] { f.txtSMTP.confirm(); }, false},
        {"mail subject", [&] { f.txtAsunto[0].setText(QStringLiteral("x")); }, false},
        {"invalidated", [&] { image.invalidate(); }, true},
    };
    for (const auto& c : cases) {
        image.compiled(true);
        c.make();
        EXPECT_EQ(image.current(), !c.stale) << c.change;
        EXPECT_EQ(f.cmdProgramar.visible(), image.current()) << c.change;
    }
}
