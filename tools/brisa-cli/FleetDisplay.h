#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QTimer>

#include "FleetPlan.h"
#include "FleetRun.h"

namespace brisacli::fleet {

// Text to stdout at once: the lines are redrawn or read as they come.
void out(const QString& text);

// What a person or a log sees while the plan runs.
class Display {
  public:
    Display(const QList<PlanRow>& rows, const QList<RowRun>& runs);
    bool live() const { return live_; }
    void begin();
    // Something about row `i` changed; `event` is its line in a log (none: a block only).
    void changed(int i, const QString& event = {});
    void note(const QString& text);
    void end();

  private:
    QString lineOf(int i) const;
    void draw();

    const QList<PlanRow>& rows_;
    const QList<RowRun>& runs_;
    bool live_;
    int drawn_ = 0;
    QElapsedTimer clock_;
    QTimer redraw_;
    QTimer tick_;
};

}  // namespace brisacli::fleet
