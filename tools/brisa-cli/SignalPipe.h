#pragma once

#include <QSocketNotifier>
#include <csignal>
#include <functional>
#include <memory>

namespace brisacli {

// SIGINT and SIGTERM into the event loop while it lives: the handler only writes the signal's
// number into a socket pair, which a notifier reads on the loop's thread. One at a time.
class SignalPipe {
  public:
    SignalPipe();
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;
    // Calls `f` once per signal received.
    void onSignal(const std::function<void(int)>& f);

  private:
    static void handler(int signal);
    int fds_[2] = {-1, -1};
    struct sigaction previous_[2]{};
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace brisacli
