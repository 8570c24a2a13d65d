// Runs the show in a child process with a virtual-tick hook that reports lines through a pipe.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver/startup.h"
#include "machine/display.h"
#include "hosts/platform.h"

struct ShowChild {
    std::string lines;  // what the hooks wrote
    int status = -1;    // the child's exit status, -1 when it did not exit
};

inline int showChildPipe = -1;

// Sends a line from the child to the parent; a failed write ends the child with status 3.
inline void showChildWrite(const std::string& line) {
    if (write(showChildPipe, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(3);
}

// Runs the show with `args` (the program name first) in a child process, so that the machine's
// state stays out of the other tests. `tick` runs after every virtual tick, `atEnd` (if any) once
// the show has returned; both report through showChildWrite. The child's stdout goes to /dev/null.
inline ShowChild runShowInChild(const std::vector<std::string>& args, void (*tick)(Pc&), void (*atEnd)() = nullptr) {
    ShowChild result;
    int fds[2];
    if (pipe(fds) != 0) return result;
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        if (!std::freopen("/dev/null", "w", stdout)) _exit(4);
        showChildPipe = fds[1];
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        argv.push_back(nullptr);
        const int code = runShow(static_cast<int>(args.size()), argv.data(), tick);
        if (atEnd) atEnd();
        _exit(code);
    }
    close(fds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) result.lines.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int raw = 0;
    waitpid(child, &raw, 0);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}
