#pragma once
// The temporary files of replacements in progress, so that a program ended
// by a signal can remove them before it goes: the table is written by
// FileReplacement and read by removeTemporaryFiles, which is safe to call
// from a signal handler.

namespace ksr {

// Notes a temporary file; false when the table is full (the file is then
// removed only by its owner). The caller blocks signals around the call.
bool watchTemporaryFile(const char* path);

// Forgets a temporary file that was moved over its target or removed.
void forgetTemporaryFile(const char* path);

// Removes every temporary file noted and not forgotten. Calls only unlink
// (DeleteFileA on Windows): safe in a signal handler, after which the
// program ends.
void removeTemporaryFiles();

#if !defined(_WIN32)
// Calls each(signal, fault) for every signal that ends a program by default
// and that it can catch: those another process, the terminal or a limit
// sends (SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1/2,
// SIGXCPU, SIGXFSZ, the timers, the real-time signals, ...) with fault
// false, and those of a fault in the program (SIGSEGV, SIGABRT, ...) with
// fault true.
void forEachEndingSignal(void (*each)(int signal, bool fault));
#endif

// Blocks every signal of forEachEndingSignal but the faults (POSIX) while
// alive, so that a temporary file is never created or moved without the
// table knowing it.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    alignas(16) unsigned char saved_[256];  // the mask before (sigset_t)
};

}  // namespace ksr
