// 1 000 programmings in a row against the simulator at full speed, in one window's core:
// every one completes, the heap holds no more after the last than after the tenth (but for a
// little the allocator and Qt keep for themselves), and the process holds the same descriptors.
#include <gtest/gtest.h>
#include <malloc.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstddef>
#include <cstdio>

// GCC says it builds with AddressSanitizer by a macro, clang by a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define DRILL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRILL_ASAN 1
#endif
#endif

#if defined(DRILL_ASAN)
// The sanitizer runtime's count of bytes allocated and not freed; GCC ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "DrillWindow.h"
#include "SimProcess.h"

namespace {

using namespace drills;

// VmRSS of this process, in kB.
qint64 residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Bytes of heap in use by the program: what it allocated and has not freed. Unlike the
// resident size, this does not move with what the allocator keeps back or hands to the system
// (AddressSanitizer's allocator keeps much more), so a small bound means something.
qint64 heapInUse() {
#if defined(DRILL_ASAN)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    return qint64(mallinfo2().uordblks);
#endif
}

// Heap growth from the tenth programming to the last that is no leak: lazily made caches of
// Qt. Measured: none (the same bytes in use after the 50th and the 100th). A leak of one
// frame's bytes per block would be 2.7 MB over the runs, of one small object per programming
// about 50 kB.
constexpr qint64 HeapSlackBytes = 32 * 1024;

// The descriptors this process holds, each with what it stands for.
QStringList descriptors() {
    QStringList all;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System))
        all << fd + QStringLiteral(" -> ") + QFile::symLinkTarget(fds.filePath(fd));
    return all;
}

TEST(Endurance, AThousandProgrammingsInARow) {
    constexpr int Runs = 1000;
    simtest::SimProcess sim;
    ASSERT_TRUE(sim.start());
    DrillWindow window(sim.link());
    QString why;
    ASSERT_TRUE(window.prepare(dataFile("ethernet.nod"), true, QStringLiteral("1.15"), &why))
        << why.toStdString();

    qint64 rssAfterTenth = 0;
    qint64 heapAfterTenth = 0;
    int fdsAfterTenth = 0;
    QStringList heldAfterTenth;
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= Runs; ++i) {
        const ProgrammingRun run = window.program();
        ASSERT_TRUE(run.completed) << "programming " << i << ": " << run.status.toStdString();
        ASSERT_EQ(run.blocks.size(), 138) << "programming " << i;
        if (i == 10) {
            rssAfterTenth = residentKb();
            heapAfterTenth = heapInUse();
            heldAfterTenth = descriptors();
            fdsAfterTenth = int(heldAfterTenth.size());
        }
    }
    const qint64 rssAfterLast = residentKb();
    const qint64 heapAfterLast = heapInUse();
    const QStringList heldAfterLast = descriptors();
    std::printf(
        "[ endurance ] %d programmings (138 blocks each) in %.1f s; heap in use %lld kB after "
        "the 10th, %lld kB after the last (%+lld bytes); resident %lld kB after the 10th, "
        "%lld kB after the last; %d descriptors after the 10th, %d after the last\n",
        Runs, clock.elapsed() / 1000.0, heapAfterTenth / 1024, heapAfterLast / 1024,
        heapAfterLast - heapAfterTenth, rssAfterTenth, rssAfterLast, fdsAfterTenth,
        int(heldAfterLast.size()));
    ASSERT_GT(heapAfterTenth, 0);
    EXPECT_LE(heapAfterLast - heapAfterTenth, HeapSlackBytes)
        << "the heap grew from " << heapAfterTenth << " to " << heapAfterLast << " bytes";
    EXPECT_EQ(heldAfterLast.size(), fdsAfterTenth) << heldAfterLast.join(u'\n').toStdString();
}

}  // namespace
