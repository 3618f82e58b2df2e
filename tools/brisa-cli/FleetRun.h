#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

#include "Progress.h"

namespace brisacli::fleet {

enum class State { Waiting, Running, Done };

// One row of the plan as it runs: written by the runner, shown by the display, written out by
// the report.
struct RowRun {
    State state = State::Waiting;
    progress::Result result = progress::Result::Failed;
    QString message;
    int tries = 0;
    int blocks = 0;
    int total = 0;
    double seconds = 0;
    QStringList differences;
    QStringList notCompared;
    QElapsedTimer clock;  // from the row's first start
    // The outcome line of the current try, when its child printed one.
    std::optional<progress::Outcome> outcome;
    QByteArray stdoutTail;  // an incomplete line
    QByteArray stderrText;
    QProcess* process = nullptr;
    bool stopped = false;  // ended by the user
};

}  // namespace brisacli::fleet
