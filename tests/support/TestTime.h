#pragma once

// Time in tests and drills. A bound on elapsed time is what the code itself fixes (a
// watchdog, the line time of the frames, a delay the simulator was told to add) plus a
// margin for everything else: process start, scheduling, the sanitizer's own work. That
// margin is measured on a quiet machine in the regular build and scaled here, so that the
// same bound holds in the sanitizer build and while other test processes share the cores.
namespace testsupport {

// How many times slower than the regular build this build runs our programs: measured with
// bench/slowdown.sh and fixed in tests/support/CMakeLists.txt (1 for the regular build).
double buildFactor();

// How many processes share each core of the ones this process may run on: the test processes
// run side by side (BRISA_TEST_JOBS, set by the runner that starts them: test.sh for ctest,
// tools/drills.sh for the drills) or the machine's load when this process started (the
// one-minute load average: another build, say), whichever is more; never below 1.
double loadFactor();

// buildFactor() * loadFactor().
double slowdown();

// `quietMs`, measured quiet in the regular build, scaled by slowdown().
int scaledMs(int quietMs);

}  // namespace testsupport
