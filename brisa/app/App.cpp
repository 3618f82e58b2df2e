/*
 * Builds the configurator core and runs its start-up and shutdown. The constructor makes the link
 * driver from the given Options (an injected port and timers, or the real ones) and wires the
 * exchange parts to one another and to the status line. startUp turns a folder into AppFolders and
 * then runs the start-up steps in a fixed order, skipping the window-only ones for a headless
 * host. While an exchange runs, lockForExchange disables the controls that could disturb it and
 * later restores each one. shutDown saves the settings at most once, and requestQuit calls it
 * before emitting quitRequested.
 */
#include "App.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>

#include "AppFolders.h"
#include "DeviceMonitor.h"
#include "NumberText.h"
#include "exchange/NodeInfoLabels.h"

Q_DECLARE_LOGGING_CATEGORY(lcConfig)

namespace brisa {
namespace {

// Returns the injected timers, or else one function-local QtTimerFactory shared by every App that
// gets none. The constructor calls this twice, and both calls return the same object, so the
// driver and App::timers run on one clock.
ztklink::TimerFactory& timersOf(const App::Options& o) {
    static ztklink::QtTimerFactory realTimers;
    return o.timers ? *o.timers : realTimers;
}

// Moves the port out of the options, so options.port is empty after this call. Without a port, the
// driver is default-constructed.
std::unique_ptr<ztklink::CommZTK90> makeDriver(App::Options& o) {
    if (!o.port) return std::make_unique<ztklink::CommZTK90>();
    return std::make_unique<ztklink::CommZTK90>(std::move(o.port), timersOf(o));
}

}  // namespace

// Delegates with empty Options: the real port, the real timers and the system's device list.
App::App(MessagePresenter& messages_, QObject* parent) : App(messages_, Options{}, parent) {}

// The handlers get the COMM port through lambdas, so they reach ZTK90 each time they are called,
// not when they are built.
App::App(MessagePresenter& messages_, Options options, QObject* parent)
    : QObject(parent),
      messages(messages_),
      ZTK90(makeDriver(options)),
      timers(timersOf(options)),
      files(session, form, messages_),
      handlers(
          form, session, files, messages_, [this](int port) { return ZTK90->setCOMM(port); },
          [this] { return ZTK90->COMM(); }),
      blocks(form, session),
      portDevices(form, session, *ZTK90, messages_,
                  options.listDevices
                      ? std::move(options.listDevices)
                      : PortDevices::ListDevices([] { return ztklink::listSerialDevices(); })),
      windowHandlers(form) {
    // The control as a host keeps it: loaded from an empty property store, its defaults.
    ZTK90->readProperties(ztklink::MemoryPropertyStore{});
    // A reply is the reply to the request waiting for it: one left over from an earlier request
    // (a node that stalled past its watchdog, another run) is neither its answer nor its failure.
    ZTK90->setMatchReplies(true);
    // Every press of the end label goes through requestQuit, so a running exchange is asked about
    // first.
    connect(&form.cmdEnd, &form::Label::click, this, &App::requestQuit);
    blocks.setMessages(messages_);
    // Each start and end of an exchange locks or unlocks the controls.
    connect(&exchange, &exchange::Exchange::runningChanged, this, &App::lockForExchange);
    // A node that cannot take high memory loses it, as switching it off by hand would.
    connect(&nodeType, &exchange::NodeType::removeHighMemoryRequested, this, [this] {
        blocks.RemoveMemH();
        session.memH = false;
    });
    // Both the read-back reader and the verification reader receive every read-back reply that
    // dispatch forwards.
    for (readback::ImageReader* reader : {&readBack.reader(), &verification.reader()})
        connect(&dispatch, &exchange::Dispatch::readBackReply, reader,
                &readback::ImageReader::blockRead);
    // An exchange that ended well says so last in the status line.
    connect(&programming, &exchange::Programming::completed, this, [this](const QString& status) {
        // An empty status from Programming falls back to the text already shown in lbProgramado.
        dispatch.reportSuccess(status.isEmpty() ? form.lbProgramado.caption() : status);
    });
    connect(&dispatch, &exchange::Dispatch::queryCompleted, this,
            [this] { dispatch.reportSuccess(QStringLiteral("Nodo consultado")); });
    connect(&query, &exchange::NodeQuery::modeSwitched, this,
            [this] { dispatch.reportSuccess(form.lbStatus.caption()); });
    connect(&readBack.reader(), &readback::ImageReader::imageRead, this,
            [this] { dispatch.reportSuccess(QStringLiteral("Memoria del nodo leída")); });
    connect(&verification, &readback::Verification::verified, this, [this] {
        dispatch.reportSuccess(form.lbProgramado.caption().section(QLatin1Char('\n'), 0, 0));
    });
}

App::~App() = default;

bool App::componentsAnswer() {
    bool ok = SettingsStore::startUpProbe(QStringLiteral("a.a"));
    (void)form.txtAutPass.text();  // the window's state is ours: it always answers
    // Baudios is read even when the settings probe failed, and both checks must pass for a true
    // result.
    ok = ZTK90->Baudios() > 0 && ok;
    return ok;
}

void App::CheckRegionalSettings() {
    const RegionalSettings r = regionalSettings();
    QString problems;
    // Every problem found goes into one message, so a grouping of "," and a list separator of ";"
    // give two lines. Nothing is shown when both are right.
    if (r.digitGrouping == QLatin1String(","))
        problems +=
            QStringLiteral("El agrupador de dígitos (separador de miles) no puede ser coma (,)\n");
    if (r.listSeparator != QLatin1String(","))
        problems += QStringLiteral("El separador de listas debe ser coma (,)\n");
    if (problems.isEmpty()) return;
    messages.information(
        QStringLiteral("Configuración sistema"),
        QStringLiteral("La configuración regional de su sistema no es la apropiada.\n"
                       "Verifique/Modifique desde el panel de control.\n\n") +
            problems);
}

void App::lbInfNodoClear() { exchange::lbInfNodoClear(form); }

void App::StartUpControls() {
    form.lstCompilado.clear();
    form.lbCompilado.setCaption(QString());
    form.lbProgramado.setCaption(QString());
    form.lbMsg.setCaption(QString());
    lbInfNodoClear();
    // A first entry is selected only when the list has entries.
    if (form.lstBlockFree.count() > 0) form.lstBlockFree.setListIndex(0);
    // The list index is the port number minus one, so port 1 selects index 0.
    form.cbPSerie.setListIndex(session.config.port - 1);
    form.lbPortPC.setCaption(QStringLiteral("PC ") + form.cbPSerie.text());
}

// The minor and patch numbers are padded to two digits with '0', so 1, 2 and 3 give "1.02.03".
QString App::versionText() {
    return QStringLiteral("%1.%2.%3")
        .arg(BRISA_VERSION_MAJOR)
        .arg(BRISA_VERSION_MINOR, 2, 10, QLatin1Char('0'))
        .arg(BRISA_VERSION_PATCH, 2, 10, QLatin1Char('0'));
}

void App::followDevices() {
    // A DeviceMonitor child already present means the devices are followed, so a second call adds
    // nothing. The new monitor is owned by the App as its child.
    if (findChild<DeviceMonitor*>()) return;
    auto* monitor = new DeviceMonitor(this);
    connect(monitor, &DeviceMonitor::added, &portDevices, &PortDevices::deviceAdded);
    connect(monitor, &DeviceMonitor::removed, &portDevices, &PortDevices::deviceRemoved);
}

void App::startUp(const QString& appFolder, Host host) {
    // With no folder given, the folders are chosen from the executable's directory.
    if (appFolder.isEmpty()) {
        startUp(chooseAppFolders(QCoreApplication::applicationDirPath()), host);
        return;
    }
    const QString given = QDir::toNativeSeparators(appFolder);
    // A given folder always ends in a separator ("/opt/x" becomes "/opt/x/"). It serves as both
    // the settings and the data folder, marked portable.
    const QString folder = given.endsWith(QDir::separator()) ? given : given + QDir::separator();
    startUp(AppFolders{folder, folder, true}, host);
}

void App::startUp(const AppFolders& folders, Host host) {
    const bool window = host == Host::Window;
    // A headless core never writes the window's settings file: its runs are no user's choices.
    if (!window) session.savesSettings = false;
    if (window) {
        if (!componentsAnswer())
            qCWarning(lcConfig) << "a component of the program does not answer";
        CheckRegionalSettings();
    }
    // The flag stays set through every step below and is cleared only at the end.
    session.loading = true;

    session.appFolder = folders.settings;
    // A portable layout leaves the data folder empty.
    session.dataFolder = folders.portable ? QString() : folders.data;

    handlers.FillPortLists();
    form.Tab1.setCurrentPage(0);
    form.TabMail.setCurrentPage(5);
    handlers.cbMinutosPopStartUp();
    for (form::ComboBox* list : {&form.cbSoftVer, &form.cbId232, &form.cbId485, &form.cbPSerie})
        SettingsStore::setDropDownHeight(*list, 300);
    handlers.FillSoftVerList();

    if (window)
        files.loadSettingsAtStartUp();
    else
        files.loadDefaults();
    if (form.lstUsed.count() > 0) form.lstUsed.setListIndex(0);
    if (window) portDevices.load();

    // appFolder always ends in a separator here, and chop(1) hands the driver the folder without
    // it.
    QString driverFolder = session.appFolder;
    driverFolder.chop(1);
    ZTK90->AppPath(driverFolder);
    (void)ZTK90->setBaudios(session.config.baudios);
    (void)ZTK90->setCOMM(session.config.port);
    ZTK90->setPuertoPLC(1);
    (void)ZTK90->setWatchDogTime(1500);

    StartUpControls();
    // The speed list shows the speed the driver was given.
    form.cbBaudios.setListIndex(form.cbBaudios.find(QString::number(ZTK90->Baudios())));
    if (window) {
        portDevices.refresh();
        portDevices.showCurrent();
        const QString filesFolder = session.appFolder + QStringLiteral("Files");
        // The folder is made only when it is missing. A failure is logged, and start-up goes on.
        if (!SettingsStore::folderExists(filesFolder) && !QDir().mkpath(filesFolder))
            qCWarning(lcConfig) << "cannot create" << filesFolder;
    }

    form.lbVersion.setCaption(QStringLiteral("Programador de nodos TALVO   ver. ") + versionText());
    // The node the user left, which the settings file keeps.
    (session.config.nodeType == 4 ? form.opNodoEth : form.opNodo232x485).setValue(true);
    session.loading = false;
}

void App::lockForExchange(bool running) {
    // On end, each control gets back the enabled state it had before the lock, and the record is
    // cleared.
    if (!running) {
        for (const auto& [control, enabled] : std::as_const(locked_)) control->setEnabled(enabled);
        locked_.clear();
        return;
    }
    // A second start while the controls are locked returns at once, so the saved states are not
    // overwritten with the disabled ones.
    if (!locked_.isEmpty()) return;
    form::MainForm& f = form;
    for (form::Control* c : std::initializer_list<form::Control*>{
             // another exchange
             &f.cmdProgramar, &f.cmdQuery, &f.nmRecupProg, &f.cmdNodoInsp, &f.cmdNodoNorm,
             &f.chkInspec, &f.cmdVerificar,
             // the read-back's "Descompilar" rewrites the block program
             &dwPrg.cmdDescompilar,
             // what the next blocks are built from: the compiled list and the node type
             &f.cmdCompilar, &f.cmdLoadPrg, &f.mnCargarArchivo, &f.opNodo232x485, &f.opNodoEth,
             &f.cbSoftVer, &f.mnMemH, &f.cmdAdd, &f.cmdQuita, &f.cmdAddPri1, &f.cmdAddPri2,
             &f.cmdRemovePri1, &f.cmdRemovePri2, &f.cmdRstProg, &f.cmdAPrg}) {
        // The state is recorded before disabling, so restoring it brings back exactly what was
        // there.
        locked_.append({c, c->enabled()});
        c->setEnabled(false);
    }
}

bool App::mayEnd() {
    // After shutDown, or with no exchange running, no question is asked.
    if (shutDown_ || !exchange.running()) return true;
    return messages.question(
        QStringLiteral("Terminar"),
        QStringLiteral("Hay una programación en curso. ¿Terminar de todos modos?"));
}

void App::requestQuit() {
    if (!mayEnd()) return;
    // The settings are saved before quitRequested goes out, so the host may end at once.
    shutDown();
    emit quitRequested();
}

void App::shutDown() {
    // Makes every later call a no-op, and from then on mayEnd returns true.
    if (shutDown_) return;
    shutDown_ = true;
    files.saveSettingsAtShutdown();
}

}  // namespace brisa
