#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <functional>

#include "FleetDisplay.h"
#include "FleetPlan.h"
#include "FleetRun.h"

namespace brisacli::fleet {

// The command line of the brisa-cli child that runs a row, its option names from the option
// table: program (verify: with --verify), audit or query, with --progress.
QStringList childArguments(const PlanRow& row);

// Runs the rows as brisa-cli children: at most `jobs` at once, one at a time per device, a
// link failure tried again up to `retries` times. Waits on its children's signals only.
class Runner {
  public:
    Runner(const QList<PlanRow>& rows, int jobs, int retries, Display& display,
           QList<RowRun>& runs);

    void start(const std::function<void()>& finished);
    // The first interruption stops new rows and lets the running ones end; the next stops
    // those too.
    void interrupt();

  private:
    void launchNext();
    void launch(int i);
    // Reads the child's progress lines as they come.
    void readOutput(int i);
    // The child of row `i` ended, or could not start (`startFailure`): its outcome, or a try
    // more for a link that failed.
    void ended(int i, const QString& startFailure);
    void finishIfDone();

    const QList<PlanRow>& rows_;
    int jobs_;
    int retries_;
    Display& display_;
    QList<RowRun>& runs_;
    int running_ = 0;
    QSet<QString> busy_;  // devices a child holds
    bool stopping_ = false;
    bool done_ = false;
    std::function<void()> finished_;
    QObject children_;  // owns the processes, so that none outlives the run
};

}  // namespace brisacli::fleet
