/*
 * Builds each exchange test's world. options() gives the app a fake serial port and a manual clock
 * while the app member is being built, then the constructor starts the core headless in a
 * temporary folder and picks fixed list entries. Helpers set the node as the user would, fill a
 * compiled block list, and answer what the app writes to the fake port.
 */
#include "ExchangeFixture.h"

ExchangeFixture::ExchangeFixture() : app(messages, options()), form(app.form) {
    // Started as every host starts the core; then the selections these tests build on.
    app.startUp(dir.path(), brisa::App::Host::Headless);
    form.cbId232.setListIndex(1);
    form.cbId485.setListIndex(1);
    form.cbBaudios232.setListIndex(3);
    form.cbBaudios485.setListIndex(5);
}

brisa::App::Options ExchangeFixture::options() {
    // The raw pointer is kept before ownership moves into the app, so tests can still script the
    // port the app owns.
    auto fake = std::make_unique<testsupport::FakeSerialPort>();
    port = fake.get();
    brisa::App::Options o;
    o.port = std::move(fake);
    o.timers = &clock;
    return o;
}

void ExchangeFixture::chooseNode(bool ethernet, const QString& softVer) {
    form.cbSoftVer.setListIndex(form.cbSoftVer.find(softVer));
    (ethernet ? form.opNodoEth : form.opNodo232x485).setValue(true);
}

void ExchangeFixture::compileSomeBlocks() {
    form.lstCompilado.clear();
    for (const char* b : {"005", "010", "011", "005", "012"})
        form.lstCompilado.addItem(QLatin1String(b));
    form.txtPri[0].setText(QStringLiteral("005"));
    // A block is in one place only: the priority one leaves the free list.
    form.lstBlockFree.removeItem(form.lstBlockFree.find(QStringLiteral("005")));
    form.cmdProgramar.setVisible(true);
}

void ExchangeFixture::acknowledgeAll() {
    // Ends once an acknowledgement draws no new frame from the app.
    for (;;) {
        const qsizetype before = port->written.size();
        acknowledge();
        if (port->written.size() == before) return;
    }
}

QList<int> ExchangeFixture::blocksWritten(qsizetype from) const {
    QList<int> blocks;
    // Byte 2 of each frame is its block: a frame starting 01 0b 01 counts as block 1.
    for (qsizetype i = from; i < port->written.size(); ++i)
        blocks << quint8(port->written[i].at(2));
    return blocks;
}
