#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QTranslator>

namespace toolcli {

// While it lives, QCommandLineParser speaks Spanish like the rest of the program: the reasons
// it refuses a command line and the frame of its help text ("Uso:", "Opciones:"). Qt writes
// them in English and looks them up through the application's translators.
class SpanishCommandLine : public QTranslator {
  public:
    SpanishCommandLine();
    ~SpanishCommandLine() override;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override;

  private:
    bool installed_ = false;
};

// Why `parser` refused the command line, one line in Spanish. Unknown options are named as
// they were typed, with their dashes (the parser drops them). Parse with a SpanishCommandLine
// alive.
QString refusalText(const QCommandLineParser& parser);

}  // namespace toolcli
