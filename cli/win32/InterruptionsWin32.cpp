#include <csignal>

#include "cli/Interruptions.h"
#include "platform/win32/Handle.h"

namespace cli {
namespace {

// What a program ended by Ctrl+C exits with, as the console shows it.
constexpr UINT kControlCExit = 0xC000013A;

// The thread that converts; a read or write it waits in is ended when the
// run is cancelled, as a signal ends one on POSIX.
platform::win32::Handle gMainThread;

void Interrupt(int signal) {
    NoteInterruption(signal);
    if (gMainThread) {
        ::CancelSynchronousIo(gMainThread.Get());
    }
}

BOOL WINAPI OnControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            Interrupt(SIGINT);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            // The process ends as soon as this returns: the program's own
            // exit, once it has put things back, ends this wait.
            Interrupt(SIGTERM);
            ::Sleep(INFINITE);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

// A program started with Ctrl+C turned off is not called for it.
void CatchInterruptions() {
    HANDLE thread = nullptr;
    if (::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(),
                          &thread, THREAD_TERMINATE, FALSE, 0)) {
        gMainThread = platform::win32::Handle(thread);
    }
    ::SetConsoleCtrlHandler(OnControl, TRUE);
}

void DieOfCaughtSignal() {
    ::ExitProcess(kControlCExit);
}

}  // namespace cli
