#include "Commands.h"

#include "CompileCommands.h"
#include "Fleet.h"
#include "NodeCommands.h"
#include "PortCommands.h"
#include "ProgramCommands.h"

namespace brisacli {

const QList<Subcommand>& subcommands() {
    static const QList<Subcommand> all{
        {QStringLiteral("compile"), QStringLiteral("compile ARCHIVO.nod [--json]"), JsonOption,
         runCompile},
        {QStringLiteral("image"),
         QStringLiteral("image ARCHIVO.nod [--node 232|eth] [--sw X.XX] [--memh] [--tcp-port N]"),
         NodeOptions, runImage},
        {QStringLiteral("program"),
         QStringLiteral(
             "program ARCHIVO.nod --port DISPOSITIVO|COMn|n [--baud N] [--plc-port A|B] "
             "[--trace F]\n"
             "          [--node 232|eth] [--sw X.XX] [--memh] [--tcp-port N] [--verify]"),
         NodeOptions | LinkOptions | VerifyOption | ProgressOption, runProgram},
        {QStringLiteral("audit"),
         QStringLiteral("audit ARCHIVO.nod --port DISPOSITIVO|COMn|n [--baud N] [--plc-port A|B] "
                        "[--trace F]\n"
                        "          [--node 232|eth] [--sw X.XX] [--memh] [--tcp-port N]"),
         NodeOptions | LinkOptions | ProgressOption, runAudit, true,
         QStringLiteral("Falta el archivo de programa (.nod)."),
         QStringLiteral("audit: lee la memoria del nodo y la compara con lo que programaría el "
                        "archivo,\nsin enviar nada; nombra cada byte que difiere y su campo.\n")},
        {QStringLiteral("readback"),
         QStringLiteral(
             "readback --port DISPOSITIVO|COMn|n [--baud N] [--plc-port A|B] [--trace F] "
             "[--json]\n"
             "          [--save ARCHIVO.nd] [--nod ARCHIVO.nod]"),
         LinkOptions | JsonOption | SaveOption | NodOption, runReadBack, false},
        {QStringLiteral("query"),
         QStringLiteral("query --port DISPOSITIVO|COMn|n [--baud N] [--plc-port A|B] [--trace F] "
                        "[--json]"),
         LinkOptions | JsonOption | ProgressOption, runQuery, false},
        {QStringLiteral("fleet"),
         QStringLiteral(
             "fleet PLAN.csv [--jobs N] [--retries K] [--report ARCHIVO.json|ARCHIVO.csv] "
             "[--check]"),
         FleetOptions, fleet::runFleet, true, QStringLiteral("Falta el plan (.csv)."),
         QStringLiteral(
             "fleet: programa, verifica, audita o consulta muchos nodos según un plan CSV\n"
             "(una fila por nodo; separado por \",\" o \";\"; UTF-8 o Windows-1252) con las\n"
             "columnas name, port, file, node, sw, action (o nombre, puerto, archivo, nodo,\n"
             "version, accion); action: program, verify, audit o query; file relativo al plan.\n"
             "Antes de tocar ningún nodo se revisa cada fila; un plan con filas malas no "
             "empieza.\n"),
         QStringLiteral("  Ctrl+C deja de empezar nodos, deja terminar los que están en curso (un "
                        "segundo\n"
                        "  Ctrl+C los detiene) y escribe el informe igualmente.\n")},
        {QStringLiteral("mode"),
         QStringLiteral("mode inspect|normal --port DISPOSITIVO|COMn|n [--baud N] [--plc-port A|B] "
                        "[--trace F]"),
         LinkOptions, runMode, true, QStringLiteral("Falta el modo: inspect o normal.")},
        {QStringLiteral("inspect"),
         QStringLiteral("inspect --port DISPOSITIVO|COMn|n --seconds N [--baud N] [--plc-port A|B] "
                        "[--trace F]\n"
                        "          [--json] [--nod ARCHIVO.nod]"),
         LinkOptions | JsonOption | NodOption | SecondsOption, runInspect, false},
        {QStringLiteral("ports"), QStringLiteral("ports [--json]"), JsonOption, runPorts, false,
         QString(),
         QStringLiteral(
             "ports: cada puerto serie con su fabricante, producto, número de serie, VID:PID,\n"
             "el nombre que lleva a él y a ningún otro (/dev/serial/by-id/..., o el conector\n"
             "USB, /dev/serial/by-path/..., si otro adaptador igual comparte el primero) y el\n"
             "COMn de Brisa.ini que lo usa.\n")},
        {QStringLiteral("diagnostico"),
         QStringLiteral("diagnostico [--port DISPOSITIVO|COMn|n] [--json]"),
         PortOnlyOption | JsonOption, runDiagnosis, false, QString(),
         QStringLiteral(
             "diagnostico: comprueba el puerto (COM1 si no se indica): que exista, que su nombre\n"
             "lleve al adaptador elegido, el permiso (dueño, grupo y modo del dispositivo),\n"
             "otro programa que lo tenga abierto, brltty, ModemManager, el\n"
             "temporizador de latencia FTDI y la baja latencia; dice qué falla y cómo\n"
             "arreglarlo, sin cambiar nada; para un servidor de puertos, la dirección, el\n"
             "nombre, que responda, TLS y RFC 2217. Sale con 1 si alguna comprobación falla.\n")},
    };
    return all;
}

namespace {

QString exitText() {
    return QStringLiteral(
        "\nSalida: 0 bien, 1 falla (mensaje en stderr; fleet: algún nodo falló o difiere),\n"
        "2 uso incorrecto (fleet: plan con errores).\n");
}

// What the subcommand does and the options listed with it.
QString aboutText(const Subcommand& c) {
    if (c.about.isEmpty()) return {};
    return QLatin1Char('\n') + c.about + optionHelp(c.options, c.name.toLatin1().constData()) +
           c.notes;
}

}  // namespace

QString usageText() {
    QString text = QStringLiteral("Uso:\n");
    int groups = 0;
    for (const Subcommand& c : subcommands()) {
        text += QStringLiteral("  brisa-cli ") + c.synopsis + QLatin1Char('\n');
        groups |= c.options;
    }
    text += QStringLiteral("\nOpciones:\n") + optionHelp(groups);
    for (const Subcommand& c : subcommands()) text += aboutText(c);
    return text + exitText();
}

QString usageText(const Subcommand& c) {
    QString text = QStringLiteral("Uso:\n  brisa-cli ") + c.synopsis + QLatin1Char('\n');
    if (const QString shared = optionHelp(c.options); !shared.isEmpty())
        text += QStringLiteral("\nOpciones:\n") + shared;
    return text + aboutText(c) + exitText();
}

}  // namespace brisacli
