/*
 * Scales time margins measured on a quiet machine into bounds for this build and load. The build
 * factor is fixed at compile time, and the load factor is worked out once per process from the job
 * count, the load average and the usable cores.
 */
#include "TestTime.h"

#include <sched.h>

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <thread>

namespace testsupport {

namespace {

int cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts only the cores this process may run on, and falls back to the hardware count when the
    // affinity cannot be read.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// The one-minute load average, 0 when it cannot be read.
double machineLoad() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return 0.0;
    bool ok = false;
    const double load = f.readLine().split(' ').value(0).toDouble(&ok);
    return ok ? load : 0.0;
}

}  // namespace

double buildFactor() { return BRISA_TEST_BUILD_FACTOR; }

double loadFactor() {
    // Read once: every bound of one test process scales alike.
    static const double factor = [] {
        bool ok = false;
        const int jobs = qEnvironmentVariableIntValue("BRISA_TEST_JOBS", &ok);
        const double sharing = std::max(ok ? double(jobs) : 1.0, machineLoad());
        // For example, 8 jobs on 4 cores give 2, while 2 jobs on 4 cores give 1 rather than 0.5.
        return std::max(1.0, sharing / cores());
    }();
    return factor;
}

double slowdown() { return buildFactor() * loadFactor(); }

// Rounded up, so 101 ms at a slowdown of 1.5 is 151.5, which gives 152.
int scaledMs(int quietMs) { return int(std::ceil(quietMs * slowdown())); }

}  // namespace testsupport
