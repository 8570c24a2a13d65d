// Reading input files the same way everywhere: bounded, every fault checked and put in words.
#include "base/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// Opens input files as POSIX descriptors and reads them up to a bound, reporting failure as false
// plus a text. openInputFile stores the descriptor before its later checks can fail, so this
// destructor closes it after a failure as well as after success; -1 means nothing was opened.
// readInput joins partial reads into full ones, and readWholeFile builds on both to fill a vector
// while refusing oversized input.
InputFile::~InputFile() {
    if (fd >= 0) close(fd);
}

bool openInputFile(const std::string& path, InputFile& file, std::string& fault) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below in any case.
    int fd;
    do {
        fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        fault = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    file.fd = fd;
    struct stat info;
    if (fstat(fd, &info) != 0) {
        fault = std::string("cannot read: ") + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        fault = std::string("cannot read: ") + std::strerror(EISDIR);
        return false;
    }
    // A FIFO, socket or device may hold a read for ever (a writer that never writes): only plain
    // files are read, so no read waits on anything but the disk.
    if (!S_ISREG(info.st_mode)) {
        const char* kind = S_ISFIFO(info.st_mode)   ? "a FIFO"
                           : S_ISSOCK(info.st_mode) ? "a socket"
                           : S_ISCHR(info.st_mode)  ? "a character device"
                           : S_ISBLK(info.st_mode)  ? "a block device"
                                                    : "of another kind";
        fault = std::string("cannot read: ") + kind + ", not a plain file";
        return false;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        fault = std::string("cannot read: ") + std::strerror(errno);
        return false;
    }
    file.size = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
    return true;
}

bool readInput(InputFile& file, uint8_t* out, size_t count, size_t& got, std::string& fault) {
    got = 0;
    while (got < count) {
        ssize_t n = read(file.fd, out + got, std::min<size_t>(count - got, size_t{1} << 20));
        if (n < 0) {
            if (errno == EINTR) continue;
            fault = std::string("cannot read: ") + std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return true;
}

bool readWholeFile(const std::string& path, size_t largest, const char* what, std::vector<uint8_t>& bytes,
                   std::string& fault) {
    bytes.clear();
    InputFile file;
    if (!openInputFile(path, file, fault)) return false;
    auto tooLarge = [&] {
        bytes.clear();
        fault = "larger than " + std::to_string(largest) + " bytes, more than " + what + " can hold";
        return false;
    };
    if (file.size > largest) return tooLarge();
    // Read in one go, up to one byte past the limit: a file that grows meanwhile, or one whose
    // size says 0 (those of /proc), is read on in steps.
    const size_t limit = largest < SIZE_MAX ? largest + 1 : largest;
    size_t step = static_cast<size_t>(std::min<uint64_t>(std::max<uint64_t>(file.size + 1, 4096), limit));
    for (;;) {
        size_t at = bytes.size();
        size_t want = std::min(step, limit - at);
        bytes.resize(at + want);
        size_t got = 0;
        if (!readInput(file, bytes.data() + at, want, got, fault)) {
            bytes.clear();
            return false;
        }
        bytes.resize(at + got);
        if (bytes.size() > largest) return tooLarge();
        if (got < want || bytes.size() == limit) break;
        step = std::min<size_t>(step * 2, size_t{16} << 20);
    }
    return true;
}
