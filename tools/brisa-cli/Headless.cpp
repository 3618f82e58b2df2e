/*
 * Helpers that the commands share to drive the configurator core without a window: output, usage
 * errors, message boxes sent to stderr, and the steps that prepare a program for sending.
 * readyToSend chains those steps in order: start the core, load the file, apply the node choices,
 * compile, then run the check made before sending. The first step that fails stops the chain with
 * exit status 1, or 2 for a bad value on the command line.
 */
#include "Headless.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

#include "NumberText.h"
#include "ShownText.h"
#include "compiler/ProgrammingSequence.h"
#include "exchange/ProgramGate.h"

namespace brisacli {

void print(const QString& text) {
    // Written as given, with no newline added, unlike printError.
    std::fputs(printable(text).toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

void printError(const QString& text) {
    // Each error line gets the "brisa-cli: " prefix and a newline.
    std::fprintf(stderr, "brisa-cli: %s\n", printable(text).toLocal8Bit().constData());
    std::fflush(stderr);
}

int usageError(const QString& why) {
    printError(why);
    std::fputs("Pruebe \"brisa-cli --help\" para ver las órdenes y sus opciones.\n", stderr);
    return 2;
}

// Information and warnings both go to stderr as errors, with the title before the text.
void StderrPresenter::information(const QString& title, const QString& text) {
    printError(title + QStringLiteral(": ") + text);
}

void StderrPresenter::warning(const QString& title, const QString& text) {
    printError(title + QStringLiteral(": ") + text);
}

void startHeadless(brisa::App& app) { app.startUp(QString(), brisa::App::Host::Headless); }

std::optional<Failure> loadProgram(brisa::App& app, const QString& path, Skipped skipped,
                                   bool nodeChosen) {
    const QFileInfo info(path);
    if (!info.exists()) return Failure{1, QStringLiteral("No existe el archivo \"%1\".").arg(path)};
    if (!info.isFile() || !info.isReadable())
        return Failure{1, QStringLiteral("No se puede leer el archivo \"%1\".").arg(path)};
    brisa::LoadResult loaded;
    if (!app.files.loadProgramFile(path, &loaded, !nodeChosen))  // the core has said why on stderr
        return Failure{1, QStringLiteral("No se cargó el archivo \"%1\".").arg(path)};
    if (skipped == Skipped::Refuse && !loaded.skipped.isEmpty())
        return Failure{1, QStringLiteral("El archivo \"%1\" se cargó sin estos valores: %2. "
                                         "No se usa una configuración que el archivo no dice.")
                              .arg(path, loaded.skipped.join(QStringLiteral(", ")))};
    return std::nullopt;
}

std::optional<Failure> applyNodeChoices(brisa::App& app, const NodeChoices& c) {
    brisa::form::MainForm& f = app.form;
    // A node without high memory takes the high blocks out of the program, as the window does
    // where the user sees it; here nobody would.
    const QStringList program = f.lstUsed.items() << f.txtPri[0].text() << f.txtPri[1].text();
    const auto lost = [&]() -> std::optional<Failure> {
        if ((f.lstUsed.items() << f.txtPri[0].text() << f.txtPri[1].text()) == program)
            return std::nullopt;
        return Failure{1, QStringLiteral("El nodo elegido no tiene memoria alta y el programa del "
                                         "archivo usa bloques de 192 a 255.")};
    };
    if (c.ethernet)
        (*c.ethernet ? f.opNodoEth : f.opNodo232x485).setValue(true);
    else  // as loading left it; chosen again so that the window is adapted to it
        (f.opNodoEth.value() ? f.opNodoEth : f.opNodo232x485).setValue(true);
    if (c.softVer) {
        // The version is normalised to two decimals before the list lookup, so "1.5" finds "1.50";
        // text that does not parse or is not listed gives status 2.
        const auto value = brisa::parseDecimal(*c.softVer);
        const int position = value ? f.cbSoftVer.find(QString::number(*value, 'f', 2)) : -1;
        if (position < 0)
            return Failure{2, QStringLiteral("Versión de software no válida: \"%1\" (de 1.00 a "
                                             "2.00, por ejemplo 1.50).")
                                  .arg(*c.softVer)};
        f.cbSoftVer.setListIndex(position);
    }
    if (c.highMemory) {
        if (!f.mnMemH.enabled())
            return Failure{2, QStringLiteral("La memoria alta no está disponible para este tipo "
                                             "de nodo y versión de software.")};
        // Chosen only when it is not yet checked.
        if (!f.mnMemH.checked()) f.mnMemH.choose();  // as the menu does: blocks 192..255 offered
    }
    if (c.tcpPort) f.txtPort.setText(QString::number(*c.tcpPort));
    // The loss check runs last, after every choice that can change the node type or version.
    return lost();
}

std::optional<Failure> compile(brisa::App& app) {
    // "&Compilar ", exactly as the window runs it.
    app.blocks.cmdCompilar_Click();
    // A Programar button that is hidden after compiling counts as failure, with lbCompilado's text
    // as the reason.
    if (!app.form.cmdProgramar.visible())
        return Failure{1, QStringLiteral("El nodo no puede recibir esta lista de bloques:\n") +
                              app.form.lbCompilado.caption().trimmed()};
    return std::nullopt;
}

std::optional<Failure> checkBeforeSending(brisa::App& app) {
    const QStringList faults = brisa::exchange::programFaults(app.form, app.session);
    if (faults.isEmpty()) return std::nullopt;
    return Failure{1, QStringLiteral("No se envía al nodo:\n") + faults.join(u'\n')};
}

std::optional<Failure> readyToSend(brisa::App& app, const QString& path, const NodeChoices& c) {
    startHeadless(app);
    // A node type or version given on the command line counts as a chosen node for loading.
    if (auto f = loadProgram(app, path, Skipped::Refuse, c.ethernet || c.softVer)) return f;
    if (auto f = applyNodeChoices(app, c)) return f;
    if (auto f = compile(app)) return f;
    return checkBeforeSending(app);
}

}  // namespace brisacli
