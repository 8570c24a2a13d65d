// Keeps what the libraries print while a device starts off the terminal.
#include "hosts/quiet_stderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

// Points descriptor 2 at /dev/null and copies the saved duplicate back on destruction; saved stays
// -1 when there is nothing to restore.
QuietStandardError::QuietStandardError() {
#ifndef __EMSCRIPTEN__
    std::fflush(stderr);
    saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved < 0 || null < 0 || dup2(null, STDERR_FILENO) < 0) {
        if (saved >= 0) close(saved);
        saved = -1;
    }
    if (null >= 0) close(null);
#endif
}

QuietStandardError::~QuietStandardError() {
    if (saved < 0) return;
    // Flushed before the switch back, so text still buffered goes to /dev/null too.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
}
