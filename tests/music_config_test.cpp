// Tests of the sound set-up screen on a pseudo-terminal: the keys choose the device and the rate.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "music/setup_screen.h"

namespace {

// What one run of the screen came to. The result stays -2 when the child could not be started or
// did not exit normally; a decoded exit gives 1 for accepted, 0 for cancelled and -1 for no
// terminal.
struct Outcome {
    int result = -2;
    bool silent = false;
    std::string device;
    int32_t rate = 0;
    std::string screen;  // what the screen wrote to the terminal
};

// The order matters: the exit status carries a device as its place here plus one, with 0 for an
// empty name.
const std::vector<std::string> devices{"Card A", "Card B"};

// Reads what the screen writes until `seconds` pass (kept in `seen` when given).
void drain(int fd, double seconds, std::string* seen = nullptr) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    char buffer[4096];
    while (std::chrono::steady_clock::now() < end) {
        // Both the set and the timeout are rebuilt on each pass because select may change them.
        // The 20 ms limit lets the loop look at its end time even when nothing is written.
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        timeval wait{0, 20000};
        if (select(fd + 1, &set, nullptr, nullptr, &wait) <= 0) continue;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // End of file or a read error ends the wait early, as when the child has gone and its side
        // of the terminal is closed.
        if (n <= 0) return;
        if (seen) seen->append(buffer, static_cast<size_t>(n));
    }
}

// Runs the screen in a child process on a pseudo-terminal (or with standard input from
// /dev/null), types the keys, and decodes the child's exit status.
Outcome runScreen(const std::vector<std::string>& keys, bool terminal, unsigned short columns = 80, unsigned short rows = 25) {
    int master = -1;
    winsize size{};
    size.ws_col = columns;
    size.ws_row = rows;
    // forkpty makes the new terminal the child's standard input, output and error at the given
    // size. With plain fork, master stays -1.
    pid_t pid = terminal ? forkpty(&master, nullptr, nullptr, &size) : fork();
    if (pid == 0) {
        if (!terminal) {
            int null = open("/dev/null", O_RDONLY);
            dup2(null, STDIN_FILENO);
        }
        setenv("TERM", "xterm", 1);
        SoundSetup setup;
        int result = runSoundSetupScreen(devices, setup);
        int device = setup.deviceName.empty() ? 0 : setup.deviceName == "Card A" ? 1 : 2;
        const std::vector<int32_t>& rates = mixingRates();
        int rate = static_cast<int>(std::find(rates.begin(), rates.end(), setup.sampleRate) - rates.begin());
        // Bits 0-1 hold the result plus one, bits 2-3 the device, bits 4-6 the rate's index and
        // bit 7 silence: accepting Card B with sound gives 2 | 8 = 10 plus 16 times the index. An
        // unlisted rate gives the list's size, so that must stay below 8 too. _exit skips the exit
        // handlers and stream buffers copied from the test process.
        _exit((result + 1) | device << 2 | rate << 4 | (setup.silent ? 128 : 0));
    }
    Outcome outcome;
    if (pid < 0) return outcome;
    if (terminal) {
        // Gives the screen time to start and draw before the first key.
        drain(master, 0.3, &outcome.screen);
        for (const std::string& key : keys) {
            // Each key goes out in one write, so the bytes of an arrow stay together; the pause
            // after it sets a lone Escape apart from what follows.
            EXPECT_EQ(write(master, key.data(), key.size()), static_cast<ssize_t>(key.size()));
            drain(master, 0.1, &outcome.screen);
        }
    }
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    pid_t done = 0;
    // Polls instead of blocking, and goes on reading meanwhile: a child stuck writing to a full
    // terminal could never exit.
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        if (terminal) drain(master, 0.01, &outcome.screen);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A killed child is still reaped, and its status is not a normal exit, so the outcome keeps
    // -2.
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the screen did not end";
    }
    // Closed only once the child is gone, since closing the master hangs up its terminal.
    if (master >= 0) close(master);
    if (!WIFEXITED(status)) return outcome;
    int code = WEXITSTATUS(status);
    outcome.result = (code & 3) - 1;
    outcome.silent = (code & 128) != 0;
    int device = (code >> 2) & 3;
    outcome.device = device == 0 ? "" : devices[static_cast<size_t>(device - 1)];
    size_t rate = static_cast<size_t>((code >> 4) & 7);
    outcome.rate = rate < mixingRates().size() ? mixingRates()[rate] : 0;
    return outcome;
}

TEST(MusicConfig, KeysChooseDeviceAndRateEscapeCancels) {
    // The arrows mix the two forms terminals send, ESC O and ESC [, so both must be understood.
    const std::string up = "\033OA", down = "\033[B", right = "\033OC", left = "\033[D";
    struct Case {
        const char* what;
        std::vector<std::string> keys;
        int result;
        bool silent;
        const char* device;
        int32_t rate;
    };
    // The rate starts at 48000: after Right, two ups pass 44100 and reach 32000 while the device
    // choice stays. In the Escape case the move down must leave no device name behind.
    for (const Case& c : {Case{"Enter at once", {"\r"}, 1, false, "", 48000},
                          Case{"the second card", {down, down, "\n"}, 1, false, "Card B", 48000},
                          Case{"no sound at a lower rate", {down, down, down, down, right, up, up, "\r"}, 1, true, "", 32000},
                          Case{"Tab and Left switch lists", {"\t", up, left, down, "\r"}, 1, false, "Card A", 44100},
                          Case{"Escape", {down, "\033"}, 0, false, "", 48000}}) {
        SCOPED_TRACE(c.what);
        Outcome o = runScreen(c.keys, true);
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(o.silent, c.silent);
        EXPECT_EQ(o.device, c.device);
        EXPECT_EQ(o.rate, c.rate);
    }
    EXPECT_EQ(runScreen({}, false).result, -1);  // no terminal: detection instead
}

TEST(MusicConfig, FitsEightyByTwentyFiveAndSaysWhenTheTerminalIsTooSmall) {
    // 80x25: the help line on one line, whole (a wrapped line would be cut by cursor moves).
    Outcome full = runScreen({"\033"}, true, 80, 25);
    EXPECT_EQ(full.result, 0);
    // Searches the raw output, cursor sequences included, so the text must have been written in
    // one unbroken run.
    EXPECT_NE(full.screen.find("Enter: accept  Esc: cancel"), std::string::npos) << full.screen;
    EXPECT_NE(full.screen.find("Mixing rate"), std::string::npos);
    // 50x8: a message instead of the lists; Enter still accepts the device shown.
    Outcome small = runScreen({"\r"}, true, 50, 8);
    EXPECT_EQ(small.result, 1);
    EXPECT_NE(small.screen.find("too small"), std::string::npos) << small.screen;
    EXPECT_EQ(small.screen.find("Mixing rate"), std::string::npos) << "the lists do not fit there";
}

}  // namespace
