// Reading input files the same way everywhere: bounded, every fault checked and put in words.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A file open for reading; closed when it goes out of scope.
struct InputFile {
    int fd = -1;
    uint64_t size = 0;  // its size when opened
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();
};

// Opens the plain file at `path` for reading; a FIFO, socket or device is refused without waiting
// on it ("cannot read: a FIFO, not a plain file"), as none of them need ever end a read. False,
// with the fault in `fault` ("cannot open: No such file or directory", "cannot read: Is a
// directory"), when it cannot be read.
bool openInputFile(const std::string& path, InputFile& file, std::string& fault);

// Reads up to `count` bytes into `out`, fewer only at the end of the file; `got` tells how many.
// False, with the fault in `fault` ("cannot read: Input/output error"), on a read error.
bool readInput(InputFile& file, uint8_t* out, size_t count, size_t& got, std::string& fault);

// Reads the whole file at `path`, which may hold at most `largest` bytes; never reads more than
// `largest` + 1 bytes, so a file that grows without end is refused too. A larger file is refused
// with the fault "larger than <largest> bytes, more than <what> can hold". False with `fault` on
// any fault; `bytes` is then empty.
bool readWholeFile(const std::string& path, size_t largest, const char* what, std::vector<uint8_t>& bytes,
                   std::string& fault);
