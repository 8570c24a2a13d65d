// Keeps what the libraries print while a device starts (ALSA's and Wayland's complaints about a
// missing sound card or display) off the terminal; the program says itself what was missing.
#pragma once

// While one lives, standard error goes to /dev/null (the program prints nothing in the meantime).
struct QuietStandardError {
    int saved = -1;  // the real standard error, put back at the end
    QuietStandardError();
    ~QuietStandardError();
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;
};
