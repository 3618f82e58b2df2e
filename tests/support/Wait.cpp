#include "Wait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

namespace testsupport {

bool waitUntil(const std::function<bool()>& done, int timeoutMs, int pollMs) {
    if (done()) return true;
    // The end is the timer's own expiry, not a clock read beside it: a coarse timer may fire a
    // little early, and the loop would then block with nothing left to wake it.
    bool timedOut = false;
    QTimer end;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, [&] { timedOut = true; });
    end.start(timeoutMs);
    // Only wakes the loop up for another look at `done`.
    QTimer poll;
    if (pollMs > 0) poll.start(pollMs);
    while (!timedOut) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // Objects closed with deleteLater() go now, as they would in the main loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (done()) return true;
    }
    return done();
}

}  // namespace testsupport
