/*
 * Keeps a fixed table of up to 32 temporary paths that a signal handler can remove with only
 * unlink or DeleteFileA. Each slot holds a path and an atomic used flag: watchTemporaryFile copies
 * the path before setting the flag, forgetTemporaryFile clears it, and removeTemporaryFiles
 * unlinks every flagged path. On POSIX, SignalsHeld blocks the ending signals other than faults
 * and later restores the exact previous mask.
 */
#include "exchange/temporary_files.h"

#include <atomic>
#include <cstring>

#if defined(_WIN32)
#include "platform/windows_header.h"
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace ksr {
namespace {

// Replacements in progress at one time; a program writes a few files at once.
constexpr int kSlots = 32;
// A path of 4096 bytes or more, counting its NUL, is not noted.
constexpr size_t kPathSize = 4096;

struct Slot {
    std::atomic<bool> used{false};
    char path[kPathSize];
};

Slot slots[kSlots];

static_assert(std::atomic<bool>::is_always_lock_free, "the table is read in signal handlers");

}  // namespace

bool watchTemporaryFile(const char* path) {
    const size_t length = std::strlen(path);
    if (length >= kPathSize) return false;
    for (Slot& slot : slots) {
        if (slot.used.load()) continue;
        std::memcpy(slot.path, path, length + 1);
        // The flag is set only after the copy, so a handler that sees it true reads a whole path.
        slot.used.store(true);
        return true;
    }
    return false;
}

void forgetTemporaryFile(const char* path) {
    for (Slot& slot : slots) {
        // Clears only the first matching slot.
        if (slot.used.load() && std::strcmp(slot.path, path) == 0) {
            slot.used.store(false);
            return;
        }
    }
}

void removeTemporaryFiles() {
    for (Slot& slot : slots) {
        if (!slot.used.load()) continue;
#if defined(_WIN32)
        DeleteFileA(slot.path);
#else
        unlink(slot.path);
#endif
        slot.used.store(false);
    }
}

#if defined(_WIN32)

// Windows delivers console interruptions on a thread of their own; the
// handler waits for nothing, so there is nothing to hold.
SignalsHeld::SignalsHeld() : saved_{} {}
SignalsHeld::~SignalsHeld() = default;

#else

void forEachEndingSignal(void (*each)(int signal, bool fault)) {
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ,
                             SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT}) {
        each(signal, false);
    }
    // The real-time range is known only at run time.
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) each(signal, false);
    for (const int signal : {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS}) each(signal, true);
}

namespace {

sigset_t heldSignals() {
    static sigset_t held;
    // Filled once, on the first call.
    static const bool filled = [] {
        sigemptyset(&held);
        forEachEndingSignal([](int signal, bool fault) {
            if (!fault) sigaddset(&held, signal);
        });
        return true;
    }();
    static_cast<void>(filled);
    return held;
}

}  // namespace

SignalsHeld::SignalsHeld() : saved_{} {
    static_assert(sizeof(sigset_t) <= sizeof saved_, "room for the signal mask");
    const sigset_t held = heldSignals();
    // The previous mask goes into saved_ for the destructor.
    pthread_sigmask(SIG_BLOCK, &held, reinterpret_cast<sigset_t*>(saved_));
}

// Restores exactly the earlier mask, so an inner holder leaves the signals of an outer one still
// blocked.
SignalsHeld::~SignalsHeld() { pthread_sigmask(SIG_SETMASK, reinterpret_cast<sigset_t*>(saved_), nullptr); }

#endif

}  // namespace ksr
