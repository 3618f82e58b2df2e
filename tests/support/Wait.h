#pragma once

#include <functional>

namespace testsupport {

// Runs the event loop until `done` holds or `timeoutMs` passes; true when it held. Waits on
// events, never sleeps: `done` is looked at whenever events have been handled, so it must
// follow this process's own events (a signal, a process that ended, bytes read). A condition
// on something outside the process (a file another process writes) gives `pollMs`, how often
// to look at it besides.
bool waitUntil(const std::function<bool()>& done, int timeoutMs, int pollMs = 0);

}  // namespace testsupport
