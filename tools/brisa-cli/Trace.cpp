/*
 * Records the frame monitor's lines for one link into an atomic file. `monitor_` watches the link
 * and stamps each line with `clock_`'s elapsed time. Each appended line is written at once. The
 * first failed write prints the error, sets `told_` and calls `onFailure`. Callers must call
 * `open` before any line can be kept, and must call `finish` to replace the target.
 */
#include "Trace.h"

#include "Headless.h"

namespace brisacli {

TraceFile::TraceFile(ztklink::CommZTK90& link, const QString& path, bool showSecrets)
    : file_(path, brisa::monitor::linesFileKind()),
      monitor_([this] { return clock_.elapsed(); }, this),
      showSecrets_(showSecrets) {
    monitor_.watch(link);
    connect(
        &monitor_, &brisa::monitor::FrameMonitor::appended, this,
        [this](const brisa::monitor::FrameLine& line) {
            // Lines that arrive while the file is not open are dropped.
            if (!file_.isOpen()) return;
            if (file_.write(
                    (brisa::monitor::lineText(line, showSecrets_) + QLatin1Char('\n')).toUtf8()))
                return;
            // `error()` is the file's error from the write that just failed.
            printError(traceFailureText(error()));
            told_ = true;
            if (onFailure) onFailure();
        });
}

bool TraceFile::open() { return file_.open(); }

bool TraceFile::finish() { return file_.commit(); }

// `%1` receives the file's path and `%2` receives the cause.
QString traceFailureText(const brisa::files::Error& e) {
    return QStringLiteral(
               "No se pudo escribir la traza \"%1\": %2. Se dejó de trazar y el archivo "
               "quedó como estaba.")
        .arg(e.path, e.reason());
}

}  // namespace brisacli
