#include "NodeCommands.h"

#include <QJsonArray>
#include <QTimer>
#include <chrono>

#include "LinkSession.h"
#include "NumberText.h"
#include "readback/NdFile.h"

namespace brisacli {

namespace {

// Labels as the window shows them: "caption: text" lines, or one JSON object keyed by the
// labels' names (without the brackets of control arrays); `blocks`, when given, follow them.
template <typename Fields>
void printLabels(bool json, const Fields& fields, const std::optional<QStringList>& blocks) {
    if (json) {
        QJsonObject o;
        for (const auto& field : fields)
            o.insert(field.label->objectName().remove(QLatin1Char('(')).remove(QLatin1Char(')')),
                     field.label->caption());
        if (blocks) o.insert(QStringLiteral("bloques"), QJsonArray::fromStringList(*blocks));
        printJson(o);
        return;
    }
    QString text;
    for (const auto& field : fields)
        text += field.caption + QStringLiteral(": ") + field.label->caption() + QLatin1Char('\n');
    if (blocks) text += blocks->join(QLatin1Char(' ')) + QLatin1Char('\n');
    print(text);
}

Failure saveFailure(const QString& path, const QString& why) {
    return Failure{1, QStringLiteral("No se pudo guardar el archivo \"%1\": %2.").arg(path, why)};
}

// The files a command will write, checked before the node is touched: a reading is not
// repeated for a name that cannot take its result.
std::optional<Failure> checkOutputs(const QCommandLineParser& p, const brisa::App& app) {
    for (const auto& [option, kind] :
         {std::pair{Option::Save, brisa::readback::ndFileKind()},
          std::pair{Option::Nod, app.files.fileKind(brisa::ConfigFiles::Kind::Program)}}) {
        if (!isSet(p, option)) continue;
        const brisa::files::Error e = brisa::files::check(value(p, option), kind);
        if (e.failed()) return saveFailure(e.path, e.reason());
    }
    return std::nullopt;
}

// The link of a command that writes files (--save, --nod): their names are checked before the
// port is opened, so that a reading is never made for a file that cannot take it.
std::optional<Failure> connectLinkForFiles(const QCommandLineParser& p, LinkedApp& linked) {
    for (const Option option : {Option::Save, Option::Nod})
        if (isSet(p, option) && value(p, option).isEmpty())
            return usage(QStringLiteral("%1 necesita un nombre de archivo.").arg(flag(option)));
    if (auto f = readLinkChoices(p, linked.link)) return f;
    startHeadless(linked.app);
    if (auto f = checkOutputs(p, linked.app)) return f;
    return applyLink(linked.app, linked.link);
}

// A program file from the window as it is now, as "Salvar" writes it.
std::optional<Failure> saveWindowAsProgram(brisa::App& app, const QString& path) {
    app.files.CollectSettings();
    const brisa::SaveResult r = app.files.SaveConfig(path, brisa::ConfigFiles::Kind::Program);
    if (!r.ok) return saveFailure(r.path.isEmpty() ? path : r.path, r.error);
    return std::nullopt;
}

}  // namespace

int runReadBack(const QCommandLineParser& p) {
    MachineOutput out(p);
    LinkedApp linked;
    brisa::App& app = linked.app;
    if (auto f = connectLinkForFiles(p, linked)) return fail(*f);
    out.watch(app);
    if (auto f = runExchange(app, linked.link.port, &app.readBack,
                             &brisa::readback::DwPrgHandlers::completed,
                             [&] { app.form.nmRecupProg.choose(); }))
        return fail(*f);

    brisa::readback::DwPrgForm& dw = app.dwPrg;
    printLabels(isSet(p, Option::Json), dw.decodedFields(), dw.lstBloques.items());

    // The core has told on stderr why a file could not be written.
    if (isSet(p, Option::Save) && !app.readBack.saveTo(value(p, Option::Save))) return 1;
    if (isSet(p, Option::Nod)) {
        // Taken back, as "Descompilar" takes it, for the node type and version the node reported
        // into a window that holds the defaults of a fresh start; then saved as "Salvar" saves.
        if (const QString problem = app.readBack.reportedNodeProblem(); !problem.isEmpty())
            return fail(Failure{1, QStringLiteral("No se guarda el programa: %1.").arg(problem)});
        dw.cmdDescompilar.press();
        if (auto f = saveWindowAsProgram(app, value(p, Option::Nod))) return fail(*f);
    }
    return 0;
}

int runQuery(const QCommandLineParser& p) {
    MachineOutput out(p);
    LinkedApp linked;
    if (auto f = connectLink(p, linked))
        return out.failWith(*f, f->exitCode == 2 ? Ending::Refused : Ending::Failed);
    brisa::App& app = linked.app;
    out.watch(app);
    out.setTotal(2);  // blocks 0 and 1
    QObject::connect(&app.dispatch, &brisa::exchange::Dispatch::queryCompleted, [&] {
        out.acknowledged();
        out.acknowledged();
    });
    if (auto f = runExchange(app, linked.link.port, &app.dispatch,
                             &brisa::exchange::Dispatch::queryCompleted,
                             [&] { app.form.cmdQuery.press(); }))
        return out.failWith(*f, Ending::LinkFailure);
    if (out.on()) {
        QStringList labels;
        for (const auto& field : app.form.nodeInfoFields())
            labels << field.caption + QStringLiteral(": ") + field.label->caption();
        return out.succeed(labels.join(QStringLiteral("; ")));
    }
    printLabels(isSet(p, Option::Json), app.form.nodeInfoFields(), std::nullopt);
    return 0;
}

int runMode(const QCommandLineParser& p) {
    const QString mode = fileArgument(p).toLower();
    if (mode != QLatin1String("inspect") && mode != QLatin1String("normal"))
        return fail(usage(
            QStringLiteral("Modo no válido: \"%1\" (inspect o normal).").arg(fileArgument(p))));
    MachineOutput out(p);
    LinkedApp linked;
    if (auto f = connectLink(p, linked)) return fail(*f);
    brisa::App& app = linked.app;
    out.watch(app);
    brisa::form::CommandButton& button =
        mode == QLatin1String("inspect") ? app.form.cmdNodoInsp : app.form.cmdNodoNorm;
    if (auto f = runExchange(
            app, linked.link.port, &app.query, &brisa::exchange::NodeQuery::modeSwitched,
            [&] { button.press(); }, true))
        return fail(*f);
    print(app.form.lbStatus.caption() + QLatin1Char('\n'));
    return 0;
}

int runInspect(const QCommandLineParser& p) {
    const auto seconds = brisa::parseInteger(value(p, Option::Seconds));
    if (!seconds || *seconds < 1 || *seconds > 3600)
        return fail(usage(isSet(p, Option::Seconds)
                              ? QStringLiteral("Segundos no válidos: \"%1\" (de 1 a 3600).")
                                    .arg(value(p, Option::Seconds))
                              : QStringLiteral("Falta --seconds: cuántos segundos escuchar.")));
    MachineOutput out(p);
    LinkedApp linked;
    brisa::App& app = linked.app;
    if (auto f = connectLinkForFiles(p, linked)) return fail(*f);

    std::optional<QString> failure;
    bool traceFailed = false;
    QEventLoop loop;
    QTimer::singleShot(std::chrono::seconds(*seconds), &loop, &QEventLoop::quit);
    QObject::connect(&app.dispatch, &brisa::exchange::Dispatch::failed, &loop,
                     [&](const QString& text) {
                         failure = text;
                         loop.quit();
                     });
    // Listening stops early for a stop or a trace that can no longer be written; nothing is
    // saved from a capture cut short.
    out.onStop([&] { loop.quit(); });
    TraceFile* const trace = activeTrace();
    if (trace)
        trace->onFailure = [&] {
            traceFailed = true;
            loop.quit();
        };
    app.form.chkInspec.setValue(1);
    if (!failure && !stopRequested() && !traceFailed) loop.exec();
    app.form.chkInspec.setValue(0);
    out.onStop(nullptr);
    if (trace) trace->onFailure = nullptr;
    if (failure) return fail(linkFailure(app, linked.link.port, false));
    if (stopRequested()) return fail(Failure{1, stoppedText()});
    if (traceFailed) return 1;
    // A node in normal mode answers the read that switching on sends: its reply is no list of
    // blocks, and neither is silence. Nothing is printed or saved as a capture.
    if (const QString none = app.inspection.noCaptureText(); !none.isEmpty())
        return fail(Failure{1, QStringLiteral("Inspección: ") + none + QLatin1Char('.')});

    const QStringList blocks = app.form.lstInspec.items();
    if (isSet(p, Option::Json))
        printJson({{QStringLiteral("bloques"), QJsonArray::fromStringList(blocks)}});
    else
        print(blocks.isEmpty() ? QString() : blocks.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    if (isSet(p, Option::Nod)) {
        // What the node asked for becomes the program of a default configuration.
        app.form.cmdAPrg.press();
        if (auto f = saveWindowAsProgram(app, value(p, Option::Nod))) return fail(*f);
    }
    return 0;
}

}  // namespace brisacli
