#include "TestTime.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <sched.h>
#include <thread>

namespace testsupport {

namespace {

int cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

double buildFactor() { return BRISA_TEST_BUILD_FACTOR; }

double loadFactor() {
    bool ok = false;
    const int jobs = qEnvironmentVariableIntValue("BRISA_TEST_JOBS", &ok);
    if (!ok || jobs < 1) return 1.0;
    return std::max(1.0, double(jobs) / cores());
}

double slowdown() { return buildFactor() * loadFactor(); }

int scaledMs(int quietMs) { return int(std::ceil(quietMs * slowdown())); }

}  // namespace testsupport
