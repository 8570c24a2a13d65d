// Opening output files the same way everywhere: a plain file is locked for this run alone.
#pragma once
#include <string>

// Opens `path` for writing (made when missing, mode 0666 before the umask). A plain file gets
// an exclusive lock (flock) for as long as the descriptor stays open, so that a second run
// writing the same file is refused ("another run is writing it") before it changes a byte;
// only then is it emptied, when `empty` is set. A device such as /dev/null is written unlocked.
// The descriptor (close-on-exec), or -1 with the fault in `fault` ("cannot open: Permission
// denied").
int openOutputFile(const std::string& path, bool empty, std::string& fault);

// Writes all `count` bytes at the descriptor's position; false with errno set when it cannot.
bool writeAll(int fd, const void* data, size_t count);
