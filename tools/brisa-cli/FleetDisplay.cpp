#include "FleetDisplay.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "ShownText.h"

namespace brisacli::fleet {

namespace {

// Lines redrawn in place need a terminal tall enough to hold them all; otherwise the cursor
// cannot go back up to the first.
bool fitsTerminal(int lines) {
    if (::isatty(STDOUT_FILENO) != 1) return false;
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return true;
    return lines < size.ws_row - 1;
}

}  // namespace

void out(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

Display::Display(const QList<PlanRow>& rows, const QList<RowRun>& runs)
    : rows_(rows), runs_(runs), live_(fitsTerminal(int(rows.size()))) {
    clock_.start();
    redraw_.setSingleShot(true);
    QObject::connect(&redraw_, &QTimer::timeout, [this] { draw(); });
    // The elapsed time of running rows moves on its own.
    tick_.setInterval(1000);
    QObject::connect(&tick_, &QTimer::timeout, [this] { draw(); });
}

void Display::begin() {
    if (!live_) return;
    drawn_ = 0;
    draw();
    tick_.start();
}

void Display::changed(int i, const QString& event) {
    if (live_) {
        // Blocks come often: the lines are redrawn at most five times a second.
        if (!redraw_.isActive()) redraw_.start(200);
    } else if (!event.isEmpty()) {
        out(QStringLiteral("[%1 s] %2\n")
                .arg(double(clock_.elapsed()) / 1000, 0, 'f', 1)
                .arg(oneLine(QStringLiteral("%1 (%2, %3): %4")
                                 .arg(rows_[i].name, rows_[i].portText, actionName(rows_[i].action),
                                      event))));
    }
}

void Display::note(const QString& text) {
    if (live_) draw();
    out(printable(text) + QLatin1Char('\n'));
    if (live_) drawn_ = 0;  // the note is above the lines now: draw them afresh below it
    if (live_) draw();
}

void Display::end() {
    tick_.stop();
    redraw_.stop();
    if (live_) draw();
}

QString Display::lineOf(int i) const {
    const PlanRow& row = rows_[i];
    const RowRun& run = runs_[i];
    QString state;
    switch (run.state) {
        case State::Waiting:
            state = QStringLiteral("en espera");
            break;
        case State::Running:
            state = run.tries > 1 ? QStringLiteral("en curso (intento %1)").arg(run.tries)
                                  : QStringLiteral("en curso");
            break;
        case State::Done:
            state = progress::resultText(run.result);
            break;
    }
    const double seconds =
        run.state == State::Running ? double(run.clock.elapsed()) / 1000 : run.seconds;
    return QStringLiteral("%1  %2  %3  %4/%5  %6 s  %7")
        .arg(oneLine(row.name), -16)
        .arg(oneLine(row.portText), -14)
        .arg(actionName(row.action), -7)
        .arg(run.blocks, 3)
        .arg(run.total, -3)
        .arg(seconds, 5, 'f', 1)
        .arg(state);
}

void Display::draw() {
    QString text;
    if (drawn_ > 0) text += QStringLiteral("\x1b[%1A").arg(drawn_);
    for (int i = 0; i < rows_.size(); ++i)
        text += QStringLiteral("\r\x1b[2K") + lineOf(i) + QLatin1Char('\n');
    drawn_ = int(rows_.size());
    out(text);
}

}  // namespace brisacli::fleet
