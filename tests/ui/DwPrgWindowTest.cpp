// frmDwPrg as a window: its own top-level window owned by the main window, the raw and decoded
// image shown, the line index, closing, and the save dialog it opens.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>

#include "AppFixture.h"
#include "MainWindow.h"
#include "QtPrinters.h"
#include "WhenShown.h"

namespace {

class DwPrgWindowTest : public AppFixture {
  protected:
    DwPrgWindowTest() : window(*app) {
        startUp();
        window.show();
    }
    template <typename W>
    W* widget(const char* name) {
        return dw().findChild<W*>(QLatin1String(name));
    }
    brisa::ui::DwPrgWindow& dw() { return window.dwPrgWindow(); }
    brisa::ui::MainWindow window;
};

TEST_F(DwPrgWindowTest, OpensBesideTheMainWindowAndShowsTheImage) {
    EXPECT_FALSE(dw().isVisible());
    brisa::readback::NodeImage image{};
    image[0] = 10, image[1] = 11, image[229] = 2, image[240] = 0x01, image[241] = 0xF6;
    app->dwPrg.window.setVisible(true);
    app->readBack.takeImage(image);

    EXPECT_TRUE(dw().isVisible());
    EXPECT_TRUE(dw().isWindow());
    EXPECT_FALSE(dw().isModal());
    EXPECT_EQ(dw().parentWidget(), &window);
    EXPECT_EQ(dw().windowTitle(), QStringLiteral("Programa recuperado"));
    auto* raw = widget<QListWidget>("lstPrg");
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->count(), 301);
    EXPECT_EQ(widget<QListWidget>("lstBloques")->count(), 2);
    EXPECT_EQ(widget<QLabel>("lbTcpPort")->text(), QStringLiteral("502"));
    raw->setCurrentRow(229);
    EXPECT_EQ(widget<QLabel>("lbIndex")->text(), QStringLiteral("229"));
    EXPECT_TRUE(widget<QPushButton>("cmdSave")->isEnabled());

    widget<QPushButton>("cmdExit")->click();
    EXPECT_FALSE(dw().isVisible());
    EXPECT_EQ(app->readBack.buffer()[229], 2);

    app->dwPrg.window.setVisible(true);
    dw().close();  // the title bar's close is "Cerrar"
    EXPECT_FALSE(app->dwPrg.window.visible());
}

TEST_F(DwPrgWindowTest, SalvarAsksForAnNdFileInTheFilesFolder) {
    const auto dialog = dw().saveDialog();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Guardar configuración nodo"));
    EXPECT_EQ(dialog->directory().absolutePath(), QDir(folder()).absoluteFilePath("Files"));
    EXPECT_EQ(dialog->nameFilters(), QStringList{"Nodo conf. (*.nd)"});
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("nd"));
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    // A platform dialog would ask about the name as typed, before the suffix is added; the
    // test platform has none, so the test below cannot see that by itself.
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
}

// A name typed without ".nd" gets it before the question, so the question is about the file
// that would be replaced, and "No" leaves it as it was.
TEST_F(DwPrgWindowTest, SalvarAsksBeforeReplacingAFileNamedWithoutItsSuffix) {
    brisa::readback::NodeImage image{};
    image.fill(0x3C);
    app->readBack.takeImage(image);
    const QString existing = QDir(folder()).filePath(QStringLiteral("Files/nodo.nd"));
    for (const bool replace : {false, true}) {
        QFile old(existing);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(301, '\x11'));  // an earlier image: the only file it replaces
        old.close();
        QString question;
        saveAsTyped(QStringLiteral("nodo"), replace, question);  // typed without its suffix
        dw().save();

        EXPECT_TRUE(question.contains(QStringLiteral("nodo.nd"))) << question.toStdString();
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        const QByteArray bytes = old.readAll();
        old.close();
        if (replace)
            EXPECT_EQ(bytes.left(256), QByteArray(256, '\x3C'));
        else
            EXPECT_EQ(bytes, QByteArray(301, '\x11'));
        EXPECT_FALSE(QFile::exists(QDir(folder()).filePath(QStringLiteral("Files/nodo"))));
    }
}

}  // namespace
