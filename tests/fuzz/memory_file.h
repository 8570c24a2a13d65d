// A fuzz input as a file in memory, reachable by its /proc path like any file the show reads.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

struct MemoryFile {
    int fd = memfd_create("seventy-fuzz-input", 0);
    std::string dataDir = "/proc/self/fd";  // the folder, and the file's name in it
    std::string name = std::to_string(fd);
    std::string path = dataDir + "/" + name;
    // Replaces the file's bytes by the input's.
    void fill(const uint8_t* data, size_t size) {
        if (fd < 0 || ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) __builtin_trap();
        for (size_t done = 0; done < size;) {
            ssize_t n = write(fd, data + done, size - done);
            if (n <= 0) __builtin_trap();
            done += static_cast<size_t>(n);
        }
    }
};
