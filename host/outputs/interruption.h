#pragma once
// What ksrhost does when a signal ends it (Ctrl-C, Ctrl-\, SIGTERM, SIGHUP,
// SIGPIPE, SIGALRM, SIGUSR1, a fault, ... every signal that ends a program by
// default and can be caught; the console's close and Ctrl-Break on Windows):
// the temporary files of outputs not yet complete are removed, every
// previous output stays as it was, and the program ends as the signal ends
// it. A file-size limit (SIGXFSZ) does not end it: the write that passes the
// limit fails, and the command reports it like any failed write.

namespace ksrhost {

// Installs the handlers; call once, before any output is reserved.
void removeTemporariesOnInterruption();

}  // namespace ksrhost
