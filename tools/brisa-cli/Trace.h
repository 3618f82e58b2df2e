#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <functional>

#include "FrameMonitor.h"
#include "files/SafeFile.h"

namespace brisacli {

// --trace FILE: the frame monitor's lines of a command's link. They go into a temporary file
// beside FILE, which takes FILE's place whole when the command ends; until then FILE stays as
// it was, and so it stays when anything fails. Every line is checked: at the first that
// cannot be written tracing stops, the user is told at once, and the command fails.
class TraceFile : public QObject {
  public:
    // `showSecrets`: the password bytes as they went, not as "**" (--trace-secrets).
    TraceFile(ztklink::CommZTK90& link, const QString& path, bool showSecrets);

    // Makes the temporary file; false (error()) when FILE cannot be replaced.
    bool open();
    // Puts the trace in FILE's place; false (error()) when it was not.
    bool finish();
    const brisa::files::Error& error() const { return file_.error(); }
    // Whether the user was told of a failure already.
    bool told() const { return told_; }
    // Called once, when a line could not be written.
    std::function<void()> onFailure;

  private:
    static QElapsedTimer started() {
        QElapsedTimer t;
        t.start();
        return t;
    }
    QElapsedTimer clock_ = started();  // before the monitor, which reads it first
    brisa::files::AtomicFile file_;
    brisa::monitor::FrameMonitor monitor_;
    bool showSecrets_;
    bool told_ = false;
};

// What stopped a trace, for stderr: the file and the cause.
QString traceFailureText(const brisa::files::Error& e);

}  // namespace brisacli
