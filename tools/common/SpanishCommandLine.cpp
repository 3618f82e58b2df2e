/*
 * A QTranslator that gives Spanish text for QCommandLineParser's own strings from a fixed table,
 * plus a refusal message built from a parser's state. It installs itself on the running
 * application in its constructor and removes itself in its destructor. Parsing must therefore
 * happen while an instance is alive for the parser's messages to come out in Spanish.
 * `refusalText` names unknown options itself and leaves every other refusal to the parser's
 * `errorText`.
 */
#include "SpanishCommandLine.h"

#include <QCoreApplication>
#include <cstring>

namespace toolcli {

SpanishCommandLine::SpanishCommandLine() {
    // Without a QCoreApplication nothing is installed, and `installed_` keeps the destructor from
    // removing what was never added.
    installed_ = QCoreApplication::instance() && QCoreApplication::installTranslator(this);
}

SpanishCommandLine::~SpanishCommandLine() {
    if (installed_) QCoreApplication::removeTranslator(this);
}

QString SpanishCommandLine::translate(const char* context, const char* sourceText,
                                      const char* /*disambiguation*/, int /*n*/) const {
    // An empty result means no translation here, so Qt's own text stands for other contexts.
    if (!context || !sourceText || std::strcmp(context, "QCommandLineParser") != 0) return {};
    static const struct {
        const char* english;
        const char* spanish;
    } texts[] = {
        // Unknown options never reach these: refusalText names them with their dashes.
        {"Missing value after '%1'.", "Falta el valor de %1."},
        {"Unexpected value after '%1'.", "%1 no lleva valor."},
        {"Usage: %1", "Uso: %1"},
        {"[options]", "[opciones]"},
        {"Options:", "Opciones:"},
        {"Arguments:", "Argumentos:"},
        {"Displays help on commandline options.", "Muestra esta ayuda."},
        {"Displays this help.", "Muestra esta ayuda."},
    };
    // Matching is on the exact English source, so any text missing from the table stays in
    // English.
    for (const auto& t : texts)
        if (std::strcmp(sourceText, t.english) == 0) return QString::fromUtf8(t.spanish);
    return {};
}

QString refusalText(const QCommandLineParser& parser) {
    QStringList unknown = parser.unknownOptionNames();
    // With no unknown options the refusal has another cause, and `errorText` is already translated
    // through the table above.
    if (unknown.isEmpty()) return parser.errorText();
    for (QString& name : unknown)
        name.prepend(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"));
    if (unknown.size() == 1) return QStringLiteral("Opción desconocida: %1.").arg(unknown.first());
    return QStringLiteral("Opciones desconocidas: %1.").arg(unknown.join(QStringLiteral(", ")));
}

}  // namespace toolcli
