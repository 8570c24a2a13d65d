// Opening output files the same way everywhere: a plain file is locked for this run alone.
#include "base/file_write.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

// Opens output files and writes whole buffers to them. The open leaves out O_TRUNC, which would
// wipe a file another run holds; the file is emptied only once the lock is won. A failure after
// the open closes the descriptor; on success the caller owns it.
int openOutputFile(const std::string& path, bool empty, std::string& fault) {
    int fd;
    do {
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        fault = std::string("cannot open: ") + std::strerror(errno);
        return -1;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        fault = std::string("cannot open: ") + std::strerror(errno);
        // Closed only after the fault text is made, since close may change errno.
        close(fd);
        return -1;
    }
    if (S_ISREG(info.st_mode)) {
        // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            fault = errno == EWOULDBLOCK ? "another run is writing it" : std::string("cannot lock: ") + std::strerror(errno);
            close(fd);
            return -1;
        }
        if (empty && ftruncate(fd, 0) != 0) {
            fault = std::string("cannot empty: ") + std::strerror(errno);
            close(fd);
            return -1;
        }
    }
    return fd;
}

bool writeAll(int fd, const void* data, size_t count) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (count > 0) {
        const ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        // After a short write the rest follows: of 100 bytes with 60 taken, the next call starts
        // at byte 60 with 40 left.
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}
