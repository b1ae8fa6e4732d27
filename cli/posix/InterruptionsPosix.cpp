#include <unistd.h>

#include <csignal>

#include "cli/Interruptions.h"

namespace cli {
namespace {

constexpr int kCaught[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void OnInterruption(int signal) {
    NoteInterruption(signal);
}

}  // namespace

void CatchInterruptions() {
    struct sigaction action {};
    action.sa_handler = OnInterruption;
    ::sigemptyset(&action.sa_mask);
    for (const int signal : kCaught) {
        ::sigaddset(&action.sa_mask, signal);
    }
    // No SA_RESTART: a read or write that waits returns EINTR and sees the cancel.
    action.sa_flags = 0;
    for (const int signal : kCaught) {
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
            continue;  // nohup, or a background job of a shell without job control
        }
        ::sigaction(signal, &action, nullptr);
    }
    std::signal(SIGXFSZ, SIG_IGN);
}

void DieOfCaughtSignal() {
    const int signal = CaughtSignal();
    std::signal(signal, SIG_DFL);
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(signal);
    ::_exit(128 + signal);
}

}  // namespace cli
