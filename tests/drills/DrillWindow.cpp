/*
 * Drives the configurator's core the way the window does. The constructor writes a Brisa.ini into
 * a temporary folder and starts the core over that folder. prepare() loads a file, applies the
 * node choices and compiles. program() presses "&Programar " and records the exchange's signals
 * until it ends or times out. Free helpers check afterwards that the controls are usable again,
 * and read block numbers out of error texts.
 */
#include "DrillWindow.h"

#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include "Headless.h"
#include "TestTime.h"

namespace drills {

DrillWindow::DrillWindow(const QString& link) {
    // The settings must exist before startWindowCore, because startUp reads COM1 from them. If the
    // file cannot be opened, the core starts without that mapping.
    QFile settings(dir_.filePath(QStringLiteral("Brisa.ini")));
    if (settings.open(QIODevice::WriteOnly))
        settings.write(QStringLiteral("[Puertos]\r\nCOM1=%1\r\n").arg(link).toLocal8Bit());
    settings.close();
    app_ = startWindowCore(messages_, dir_.path());
}

std::unique_ptr<brisa::App> startWindowCore(brisa::MessagePresenter& messages,
                                            const QString& folder) {
    brisa::App::Options o;
    // An empty list, so no real serial devices are offered.
    o.listDevices = [] { return QList<ztklink::SerialDevice>{}; };
    auto app = std::make_unique<brisa::App>(messages, std::move(o));
    app->regionalSettings = [] {
        return brisa::RegionalSettings{QString(), QStringLiteral(","), QStringLiteral(".")};
    };
    app->startUp(folder);
    return app;
}

DrillWindow::~DrillWindow() = default;

bool DrillWindow::prepare(const QString& file, bool ethernet, const QString& softVer,
                          QString* why) {
    // On failure the reason is every message shown so far, joined with spaces.
    if (!app_->files.loadProgramFile(file)) {
        if (why) *why = QStringLiteral("not loaded: ") + messages_.shown.join(u' ');
        return false;
    }
    brisacli::NodeChoices choices;
    choices.ethernet = ethernet;
    choices.softVer = softVer;
    // Each brisacli step returns a failure only when it fails, so any value here stops the
    // preparation with that failure's message.
    if (auto f = brisacli::applyNodeChoices(*app_, choices)) {
        if (why) *why = f->message;
        return false;
    }
    if (auto f = brisacli::compile(*app_)) {
        if (why) *why = f->message;
        return false;
    }
    return true;
}

ProgrammingRun DrillWindow::program(int timeoutMs) {
    if (timeoutMs < 0) timeoutMs = testsupport::scaledMs(30000);
    ProgrammingRun run;
    brisa::App& a = *app_;
    QElapsedTimer clock;
    QEventLoop loop;
    QList<QMetaObject::Connection> links;
    // Every lambda captures locals by reference. The connections are removed after the loop so
    // nothing writes into `run` once this call returns.
    links << QObject::connect(&a.programming, &brisa::exchange::Programming::blockSent, &loop,
                              [&](int block) {
                                  run.blocks << block;
                                  run.sentMs << clock.elapsed();
                              });
    links << QObject::connect(&a.programming, &brisa::exchange::Programming::completed, &loop,
                              [&] { run.completed = true; });
    links << QObject::connect(&a.dispatch, &brisa::exchange::Dispatch::failed, &loop,
                              [&](const QString& text) { run.failures << text; });
    links << QObject::connect(&a.form.lbProgramado, &brisa::form::Control::changed, &loop,
                              [&] { run.captions << a.form.lbProgramado.caption(); });
    links << QObject::connect(&a.exchange, &brisa::exchange::Exchange::runningChanged, &loop,
                              [&](bool running) {
                                  // Only the change to not running ends the loop.
                                  if (running) return;
                                  run.endedMs = clock.elapsed();
                                  loop.quit();
                              });
    // A timer of this call's own: a QTimer::singleShot would live on for its whole time after
    // the run ended, and a thousand runs in a row would keep hundreds of them.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    // Started just before the press, so sentMs and endedMs count from it.
    clock.start();
    a.form.cmdProgramar.press();
    // If the press started no exchange, no runningChanged(false) would come, and the loop would
    // idle until the deadline. So the loop only runs while an exchange is running.
    if (a.exchange.running()) loop.exec();
    for (const auto& l : links) QObject::disconnect(l);
    // False when the deadline, not the end of the exchange, quit the loop.
    run.ended = !a.exchange.running();
    run.programado = a.form.lbProgramado.caption();
    run.status = a.form.lbStatus.caption();
    run.modelo = a.form.lbModelo.caption();
    return run;
}

QString dataFile(const char* name) {
    // TEST_DATA_DIR is a string literal joined at compile time, e.g. "ethernet.nod" gives
    // TEST_DATA_DIR "/ethernet.nod".
    return QStringLiteral(TEST_DATA_DIR "/") + QLatin1String(name);
}

// Checks run in this order and only the first failing one is reported. An empty string means every
// check passed.
QString unusableBecause(brisa::App& app) {
    const brisa::form::MainForm& f = app.form;
    if (app.exchange.running()) return QStringLiteral("an exchange still runs");
    if (!f.cmdProgramar.visible()) return QStringLiteral("\"&Programar \" is hidden");
    if (!f.cmdProgramar.enabled()) return QStringLiteral("\"&Programar \" is disabled");
    if (!f.cmdCompilar.enabled()) return QStringLiteral("\"&Compilar \" is disabled");
    if (!f.cmdQuery.enabled()) return QStringLiteral("\"&Interrogar \" is disabled");
    if (f.pointer.busy()) return QStringLiteral("the pointer is still busy");
    if (!app.mayEnd()) return QStringLiteral("the program may not end");
    return {};
}

int blockNamed(const QString& text) {
    // Compiled once. The leading zeros are skipped: "Error BL 007: ..." captures "7" and gives 7,
    // while "Error BL 0" backtracks to capture "0" and gives 0.
    static const QRegularExpression re(QStringLiteral("Error BL 0*(\\d+)"));
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

}  // namespace drills
