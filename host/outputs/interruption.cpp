#include "host/outputs/interruption.h"

#include "exchange/temporary_files.h"

#if defined(_WIN32)
#include "platform/windows_header.h"
#else
#include <signal.h>
#endif

namespace ksrhost {

namespace {

#if defined(_WIN32)

// Runs on a thread of its own; files still open cannot be deleted, so only
// temporaries already closed go. The default handler then ends the program.
BOOL WINAPI onConsoleEvent(DWORD) {
    ksr::removeTemporaryFiles();
    return FALSE;
}

#else

// What each signal did before ours: the default (end the program) unless a
// tool such as a sanitizer had put its own handler there.
struct sigaction previousActions[_NSIG];

void onSignal(int signal) {
    ksr::removeTemporaryFiles();
    sigaction(signal, &previousActions[signal], nullptr);
    raise(signal);
}

void catchSignal(int signal, bool) {
    if (signal <= 0 || signal >= _NSIG) return;
    struct sigaction previous {};
    // A signal the caller chose to ignore (nohup) stays ignored, and one a
    // tool handles stays with the tool.
    if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL ||
        (previous.sa_flags & SA_SIGINFO) != 0) {
        return;
    }
    if (signal == SIGXFSZ) {
        // A write beyond the file-size limit then fails with EFBIG, which
        // the output reports as an error like any other failed write.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(signal, &ignore, nullptr);
        return;
    }
    previousActions[signal] = previous;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

#endif

}  // namespace

void removeTemporariesOnInterruption() {
#if defined(_WIN32)
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
    ksr::forEachEndingSignal(catchSignal);
#endif
}

}  // namespace ksrhost
