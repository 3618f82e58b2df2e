/*
 * Routes SIGINT and SIGTERM into the Qt event loop through a non-blocking socket pair. The handler
 * writes one byte, the signal number, into `fds_[0]`. A QSocketNotifier on `fds_[1]` wakes the
 * loop, and `onSignal`'s slot reads those bytes there. If `socketpair` fails, no handler is
 * installed, `notifier_` stays null, and both `onSignal` and the destructor do nothing. `writeFd`
 * is a single global, so only one instance can be routing at a time.
 */
#include "SignalPipe.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace brisacli {

namespace {
constexpr int Signals[2] = {SIGINT, SIGTERM};
// The type is volatile sig_atomic_t because the handler reads it asynchronously. A value of -1
// makes the handler write nothing.
volatile sig_atomic_t writeFd = -1;
}  // namespace

SignalPipe::SignalPipe() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds_) != 0) return;
    writeFd = fds_[0];
    struct sigaction action {};
    action.sa_handler = &SignalPipe::handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // The previous dispositions are kept so that the destructor can put them back.
    for (int i = 0; i < 2; ++i) sigaction(Signals[i], &action, &previous_[i]);
    notifier_ = std::make_unique<QSocketNotifier>(fds_[1], QSocketNotifier::Read);
}

SignalPipe::~SignalPipe() {
    if (!notifier_) return;
    // The old handlers are restored before `writeFd` is cleared and the sockets are closed, so the
    // handler cannot run against a closed descriptor.
    for (int i = 0; i < 2; ++i) sigaction(Signals[i], &previous_[i], nullptr);
    notifier_.reset();
    writeFd = -1;
    ::close(fds_[0]);
    ::close(fds_[1]);
}

void SignalPipe::onSignal(const std::function<void(int)>& f) {
    if (!notifier_) return;
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this, f] {
        char received[16];
        // One read can collect several queued signals, and `f` runs for each byte. Because the
        // socket is non-blocking, a read with nothing queued returns -1 and the loop runs zero
        // times.
        const ssize_t n = ::read(fds_[1], received, sizeof received);
        for (ssize_t i = 0; i < n; ++i) f(received[i]);
    });
}

void SignalPipe::handler(int signal) {
    // `write` may change errno, and the code that was interrupted may be about to read errno, so
    // it is saved here and restored after the write.
    const int saved = errno;
    const char c = char(signal);
    // A write that fails, such as one to a full socket, is ignored so that the handler never
    // blocks.
    if (writeFd >= 0) (void)::write(writeFd, &c, 1);
    errno = saved;
}

}  // namespace brisacli
