// Records a headless run through ffmpeg: per virtual tick one picture of the emulated screen,
// scaled to the video on worker threads, and 1/70 s of sound.
#include "captures/recorder.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

#include "base/arith.h"
#include "base/file_read.h"
#include "base/file_write.h"
#include "captures/video_scaler.h"
#include "looks/gentle.h"
#include "looks/looks.h"
#include "machine/display.h"
#include "machine/picture.h"
#include "music/music.h"
#include "study/study.h"

extern char** environ;

namespace {

constexpr int ticksPerSecond = 70;
constexpr int audioRate = 48000;          // the headless player's rate: 16-bit stereo
constexpr int audioDescriptor = 3;        // ffmpeg reads the sound from /dev/fd/3
constexpr size_t pendingFramesAllowed = 8;  // frames that may wait for ffmpeg before the show does
constexpr int endlessMarginSeconds = 10;   // a show that never ends is recorded this much longer
constexpr int overrunMarginSeconds = 60;   // a show that should end is recorded at most this much longer
constexpr int ceilingSeconds = 3 * 3600;   // no recording runs longer, whatever the module says
constexpr double signalGraceSeconds = 2;   // after SIGINT, SIGTERM or SIGHUP, ffmpeg's time to finish

// Bytes on their way into one pipe; written without blocking, whatever ffmpeg takes. The
// pictures wait in buffers of their own behind `pending`, and written buffers are kept for
// later pictures, so that no picture is copied or its memory obtained anew.
struct PipeOut {
    int fd = -1;
    VideoBytes pending;
    size_t sent = 0;  // bytes of `pending` already written
    std::deque<VideoBytes> queued;
    size_t queuedBytes = 0;
    std::vector<VideoBytes> spent;
    size_t waiting() const { return pending.size() - sent + queuedBytes; }
};

// Puts the picture in `frame` behind the bytes waiting; `frame` then holds a spent buffer.
void queuePicture(PipeOut& p, VideoBytes& frame) {
    if (p.waiting() == 0) {
        p.pending.swap(frame);
        p.sent = 0;
    } else {
        p.queuedBytes += frame.size();
        p.queued.push_back(std::move(frame));
        frame = VideoBytes();
        if (!p.spent.empty()) {
            frame = std::move(p.spent.back());
            p.spent.pop_back();
        }
    }
    frame.clear();
}

struct Recorder {
    Pc* pc = nullptr;  // the machine recorded
    bool active = false;
    bool failed = false;
    std::string path;
    int width = 960, height = 720;
    pid_t ffmpeg = -1;  // also its process group
    int output = -1;    // the video file, open and locked for this run while ffmpeg writes it
    PipeOut video, audio;
    bool gentle = false;
    GentleSoftener softener;
    ScreenImage screen;
    int pictureWidth = 960;        // the 4:3 picture inside the video (narrower in a 16:9 one)
    Look look = Look::sharp;       // the look, drawn here at the picture's size
    LookCache lookCache;
    ScreenImage seen, framed;
    VideoScalerHandle scaler;
    VideoBytes picture;  // the last picture taken from the scaler, or a spent buffer
    int64_t ticks = 0;
    int64_t expectedTicks = 0;  // the length of the run in ticks, 0 when unknown
    int64_t lastTick = 0;       // > 0: the recording stops here, the show not having ended
    std::string lastTickReason;  // why it stops there
    std::string stallReason;     // why ffmpeg takes no more frames, when known
    bool terminal = false;      // standard error is a terminal: one progress line, redrawn
    bool lineOpen = false;      // the progress line is on the terminal, without its line break
    int tenthsTold = -1;        // not a terminal: the last tenth of the run a line was printed for
    size_t lineWidth = 0;
    std::chrono::steady_clock::time_point started, lastProgress;
    std::chrono::steady_clock::time_point lastWrite;  // ffmpeg last took bytes
    RecentRate recent;  // the progress line's time left follows the recent rate
};

Recorder& recorder() {
    static Recorder r;
    return r;
}

std::string lowerEnding(const std::string& path) {
    std::string ending = std::filesystem::path(path).extension().string();
    for (char& c : ending) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ending;
}

// The descriptor moved to 10 or above (so that placing it at 0 or 3 in the child never meets
// itself), close-on-exec.
int highDescriptor(int fd) {
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    return moved;
}

std::string clockText(double seconds) {
    const int32_t whole = truncToInt32(seconds < 0 ? 0 : seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", static_cast<int>(whole / 60), static_cast<int>(whole % 60));
    return text;
}

// Ends the progress line so that other text starts on a line of its own.
void closeProgressLine(Recorder& r) {
    if (!r.lineOpen) return;
    std::fputs("\n", stderr);
    std::fflush(stderr);
    r.lineOpen = false;
}

// Standard error is not a terminal (a log, a pipe): a line at the start, one at every tenth of
// the run (every 10 s of the show when its length is not known) and the final one.
void logProgress(Recorder& r, bool last, const std::string& rate) {
    const double done = static_cast<double>(r.ticks) / ticksPerSecond;
    if (last) {
        std::fprintf(stderr, "recorded %s (%lld frames, %s) to %s\n", clockText(done).c_str(),
                     static_cast<long long>(r.ticks), rate.c_str(), r.path.c_str());
        return;
    }
    const bool known = r.expectedTicks > 0;
    // The tenth of the run reached (the last one is the final line), or the 10 s of the show.
    const int64_t reached = known ? std::min<int64_t>(r.ticks * 10 / r.expectedTicks, 9) : r.ticks / (10 * ticksPerSecond);
    const int tenth = static_cast<int>(std::min<int64_t>(reached, INT32_MAX));
    if (tenth <= r.tenthsTold) return;
    r.tenthsTold = tenth;
    if (tenth == 0)
        std::fprintf(stderr, "recording %s%s to %s\n", known ? clockText(static_cast<double>(r.expectedTicks) / ticksPerSecond).c_str() : "the show",
                     known ? " of the show" : "", r.path.c_str());
    else if (known)
        std::fprintf(stderr, "recording: %d%%, %s of %s, %s\n", tenth * 10, clockText(done).c_str(),
                     clockText(static_cast<double>(r.expectedTicks) / ticksPerSecond).c_str(), rate.c_str());
    else
        std::fprintf(stderr, "recording: %s, %s\n", clockText(done).c_str(), rate.c_str());
    std::fflush(stderr);
}

void showProgress(Recorder& r, bool last) {
    auto now = std::chrono::steady_clock::now();
    if (r.terminal && !last && now - r.lastProgress < std::chrono::milliseconds(200)) return;
    r.lastProgress = now;
    const double wall = std::chrono::duration<double>(now - r.started).count();
    const double fps = wall > 0 ? static_cast<double>(r.ticks) / wall : 0;
    const double done = static_cast<double>(r.ticks) / ticksPerSecond;
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.0f fps", fps);
    if (!r.terminal) {
        logProgress(r, last, rate);
        return;
    }
    std::string line;
    if (last) {
        line = "recorded " + clockText(done) + " (" + std::to_string(r.ticks) + " frames, " + rate + ") to " + r.path;
    } else {
        line = "recording " + clockText(done);
        if (r.expectedTicks > 0) {
            const double share = std::min(1.0, static_cast<double>(r.ticks) / static_cast<double>(r.expectedTicks));
            constexpr int barWidth = 24;
            const int32_t filled = truncToInt32(share * barWidth);
            line += " of " + clockText(static_cast<double>(r.expectedTicks) / ticksPerSecond) + " [" +
                    std::string(static_cast<size_t>(filled), '#') +
                    std::string(static_cast<size_t>(barWidth - filled), '.') + "] " +
                    std::to_string(truncToInt32(share * 100)) + "%";
            const double left = secondsLeft(r.recent, wall, r.ticks, r.expectedTicks);
            if (left >= 0) line += "  " + clockText(left) + " left";
        }
        line += std::string("  ") + rate;
    }
    // Over the open progress line (padded to cover a longer one), or on a line of its own.
    const std::string padding(r.lineOpen && line.size() < r.lineWidth ? r.lineWidth - line.size() : 0, ' ');
    std::fputs(((r.lineOpen ? "\r" : "") + line + padding + (last ? "\n" : "")).c_str(), stderr);
    std::fflush(stderr);
    r.lineOpen = !last;
    r.lineWidth = line.size();
}

void fail(Recorder& r, const std::string& why) {
    if (!r.failed) {
        closeProgressLine(r);
        std::fprintf(stderr, "seventy: cannot record %s: %s\n", r.path.c_str(), why.c_str());
    }
    r.failed = true;
    if (r.pc) pressKey(*r.pc, 1);  // the show ends at its next Escape test
}

// The disk of the video has no block left (for this user): ffmpeg can write no more, and says why
// it stopped taking frames.
bool diskFull(Recorder& r) {
    struct statvfs disk;
    if (r.output < 0 || fstatvfs(r.output, &disk) != 0 || (geteuid() == 0 ? disk.f_bfree : disk.f_bavail) != 0) return false;
    r.stallReason = "the disk is full";
    return true;
}

// Writes whatever each pipe takes now; waits (up to a second) only when `wait` is set. False
// when ffmpeg has gone or has taken nothing for a minute.
bool pumpPipes(Recorder& r, bool wait) {
    pollfd fds[2];
    PipeOut* outs[2] = {&r.video, &r.audio};
    nfds_t count = 0;
    PipeOut* polled[2];
    for (PipeOut* p : outs) {
        if (p->waiting() == 0) continue;
        fds[count] = {p->fd, POLLOUT, 0};
        polled[count++] = p;
    }
    if (count == 0) return true;
    int ready = poll(fds, count, wait ? 1000 : 0);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) {
        if (!wait) return true;
        // ffmpeg takes nothing: is it still there, and still working? Over a full disk it cannot
        // be: that ends the recording at once.
        int status = 0;
        if (waitpid(r.ffmpeg, &status, WNOHANG) != 0) return false;
        if (diskFull(r)) return false;
        return std::chrono::steady_clock::now() - r.lastWrite < std::chrono::seconds(60);
    }
    for (nfds_t i = 0; i < count; ++i) {
        if (fds[i].revents & (POLLERR | POLLNVAL)) return false;
        if (!(fds[i].revents & (POLLOUT | POLLHUP))) continue;
        PipeOut& p = *polled[i];
        ssize_t n = write(p.fd, p.pending.data() + p.sent, p.pending.size() - p.sent);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            return false;  // EPIPE: ffmpeg has gone
        }
        p.sent += static_cast<size_t>(n);
        r.lastWrite = std::chrono::steady_clock::now();
        if (p.sent == p.pending.size()) {
            p.pending.clear();
            p.sent = 0;
            if (!p.queued.empty()) {
                p.spent.push_back(std::move(p.pending));
                p.pending = std::move(p.queued.front());
                p.queued.pop_front();
                p.queuedBytes -= p.pending.size();
            }
        } else if (p.sent > (1u << 22)) {
            p.pending.erase(p.pending.begin(), p.pending.begin() + static_cast<std::ptrdiff_t>(p.sent));
            p.sent = 0;
        }
    }
    return true;
}

void recordTick(Pc& pc) {
    Recorder& r = recorder();
    if (!r.active || r.failed) return;
    // The sound of the tick that ends now (the player renders it in the poll that advances the
    // clock); silence when no module plays.
    const std::vector<int16_t>& sound = lastRenderedAudio(pc);
    const int64_t n = r.ticks;
    const auto tickFrames = static_cast<size_t>((n + 1) * audioRate / ticksPerSecond - n * audioRate / ticksPerSecond);
    const size_t soundBytes = sound.empty() ? tickFrames * 4 : sound.size() * 2;
    const size_t at = r.audio.pending.size();
    r.audio.pending.resize(at + soundBytes, 0);
    if (!sound.empty()) std::memcpy(r.audio.pending.data() + at, sound.data(), soundBytes);

    // The picture the monitor shows during the tick that ends now.
    captureScreen(pc, r.screen);
    if (r.gentle) softenGently(r.softener, r.screen, 1.0 / ticksPerSecond);
    addOutputViews(pc, r.screen, r.pictureWidth);  // --view: drawn over the softened picture
    // A look, or a 16:9 video: the picture is drawn here at its size (with the look) and placed
    // between black bars; the scaler then only turns it into video levels.
    if (r.look != Look::sharp || r.pictureWidth != r.width) {
        drawLook(r.screen, r.look, r.pictureWidth, r.height, r.seen, r.lookCache);
        if (r.pictureWidth != r.width) {
            placeOnBlack(r.seen, r.width, r.height, r.framed);
            std::swap(r.seen, r.framed);
        }
        std::swap(r.screen, r.seen);
    }
    // Scaled to the video's size on the scaler's workers while the show goes on; what is ready
    // joins the pipe's bytes, in order.
    if (submitPicture(*r.scaler, r.screen, r.picture)) queuePicture(r.video, r.picture);
    while (takeScaledPicture(*r.scaler, r.picture, false)) queuePicture(r.video, r.picture);
    const size_t frameBytes = videoPictureBytes(r.width, r.height);
    ++r.ticks;

    // The sound goes first and may run ahead; frames wait in memory only up to a few.
    bool ok = pumpPipes(r, false);
    // A signal ends the wait: the show then ends at its next Escape test, whatever ffmpeg does.
    while (ok && r.video.waiting() > pendingFramesAllowed * frameBytes && interruptSignal() == 0) ok = pumpPipes(r, true);
    if (!ok) {
        fail(r, r.stallReason.empty() && !diskFull(r) ? "ffmpeg stopped taking frames" : r.stallReason);
        return;
    }
    if (r.lastTick > 0 && r.ticks == r.lastTick) {
        closeProgressLine(r);
        std::fprintf(stderr, "seventy: the recording stops at %s, %s\n",
                     clockText(static_cast<double>(r.ticks) / ticksPerSecond).c_str(), r.lastTickReason.c_str());
        pressKey(pc, 1);
    }
    showProgress(r, false);
}

// Waits up to `seconds` for ffmpeg to end, and no more than signalGraceSeconds once a signal
// has asked the show to end. True when it has ended (or cannot be waited for), with its status,
// -1 when it cannot be known.
bool waitForFfmpeg(pid_t pid, double seconds, int& status) {
    const auto now = std::chrono::steady_clock::now();
    const auto deadline = now + std::chrono::duration<double>(seconds);
    const auto signalled = now + std::chrono::duration<double>(signalGraceSeconds);
    for (;;) {
        pid_t waited = waitpid(pid, &status, WNOHANG);
        if (waited == pid) return true;
        if (waited < 0 && errno != EINTR) {
            status = -1;
            return true;
        }
        const auto t = std::chrono::steady_clock::now();
        if (t >= deadline || (interruptSignal() != 0 && t >= signalled)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Ends ffmpeg's whole process group (a wrapper and what it started too): asked to end (a
// stopped one woken to hear it), then killed after a short grace. True when ffmpeg itself had
// to be stopped this way.
bool stopFfmpegGroup(Recorder& r, bool asked) {
    int status = 0;
    bool stopped = false;
    if (asked) {
        kill(-r.ffmpeg, SIGTERM);
        kill(-r.ffmpeg, SIGCONT);
        if (!waitForFfmpeg(r.ffmpeg, 2, status)) {
            kill(-r.ffmpeg, SIGKILL);
            waitForFfmpeg(r.ffmpeg, 5, status);
        }
        stopped = true;
    }
    // What ffmpeg left running in its group goes too.
    kill(-r.ffmpeg, SIGKILL);
    setInterruptChildGroup(0);
    r.ffmpeg = -1;
    return stopped;
}

// The first bytes of each kind of file ffmpeg is asked for: an MP4's ftyp box, Matroska's EBML
// header.
std::string outputFault(const std::string& path, bool mp4) {
    InputFile file;
    std::string fault;
    if (!openInputFile(path, file, fault)) return "ffmpeg ended without writing it (" + fault + ")";
    if (file.size == 0) return "ffmpeg ended and left it empty";
    uint8_t head[8] = {};
    size_t got = 0;
    if (!readInput(file, head, sizeof head, got, fault)) return fault;
    const bool matches = mp4 ? got == 8 && std::memcmp(head + 4, "ftyp", 4) == 0
                             : got >= 4 && head[0] == 0x1A && head[1] == 0x45 && head[2] == 0xDF && head[3] == 0xA3;
    if (!matches) return std::string("ffmpeg ended, but the file is not ") + (mp4 ? "an MP4 video" : "a Matroska video");
    return "";
}

}  // namespace

double secondsLeft(RecentRate& rate, double wallSeconds, int64_t frames, int64_t totalFrames) {
    // The rate of the last few seconds: scenes differ in cost, so the whole run's average
    // would misjudge what is left.
    constexpr double window = 5;
    std::vector<std::pair<double, int64_t>>& points = rate.points;
    points.emplace_back(wallSeconds, frames);
    while (points.size() > 2 && wallSeconds - points[1].first > window) points.erase(points.begin());
    const double span = wallSeconds - points.front().first;
    double fps = span > 0.5 ? static_cast<double>(frames - points.front().second) / span : 0;
    if (!(fps > 0)) fps = wallSeconds > 0 ? static_cast<double>(frames) / wallSeconds : 0;
    if (!(fps > 0)) return -1;
    return static_cast<double>(std::max<int64_t>(0, totalFrames - frames)) / fps;
}

std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= list.size()) {
        size_t colon = list.find(':', start);
        std::string dir = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + name;
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return "";
}

bool recordSizeAllowed(int width, int height) {
    // libx264 takes only even sizes (4:2:0 halves both); a 16:9 video's 4:3 picture, 4/3 of an
    // even height, is then a multiple of 4 wide, with even bars.
    if (height % 2 != 0) return false;
    if (width * 3 == height * 4) return width % 4 == 0;
    return width * 9 == height * 16;
}

std::string recordingProblem(const PlatformOptions& options) {
    const std::string& path = options.recordVideo;
    std::string ending = lowerEnding(path);
    if (ending != ".mp4" && ending != ".mkv")
        return "--record=" + path + ": the file name must end in .mp4 or .mkv (the kind of video to make)";
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return "--record=" + path + ": the folder " + folder.string() + " does not exist";
    if (access(folder.c_str(), W_OK) != 0)
        return "--record=" + path + ": the folder " + folder.string() + " is not writable";
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return "--record=" + path + ": " + (S_ISDIR(info.st_mode) ? "that is a folder" : "that is not a plain file") +
               ", not a video file";
    const long longestName = pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::string name = std::filesystem::path(path).filename().string();
    if (longestName > 0 && name.size() > static_cast<size_t>(longestName))
        return "--record=" + path + ": the file name is longer than the " + std::to_string(longestName) +
               " characters its folder allows";
    if (!recordSizeAllowed(options.recordWidth, options.recordHeight))
        return "--record-size: the picture must be 4:3 with a width divisible by 4 and an even height (such as 960x720 or "
               "1440x1080), or 16:9 with an even height (such as 1920x1080 or 3840x2160)";
    if (findProgram("ffmpeg").empty())
        return "--record needs the ffmpeg program, which was not found on the PATH; "
               "install the package \"ffmpeg\" (Debian: apt install ffmpeg)";
    return "";
}

void startRecording(Pc& pc, const PlatformOptions& options) {
    Recorder& r = recorder();
    r = Recorder{};
    r.pc = &pc;
    r.path = options.recordVideo;
    r.width = options.recordWidth;
    r.height = options.recordHeight;
    r.gentle = options.gentle;
    r.look = options.look;
    r.pictureWidth = r.height * 4 / 3;
    r.active = true;
    std::string problem = recordingProblem(options);
    if (!problem.empty()) {
        fail(r, problem);
        return;
    }
    // The file is opened and locked before ffmpeg starts: a second run writing it is refused,
    // and so is a file that cannot be made (such as one in /proc).
    std::string fault;
    r.output = openOutputFile(r.path, false, fault);
    if (r.output < 0) {
        fail(r, fault);
        return;
    }
    int videoPipe[2], audioPipe[2];
    if (pipe(videoPipe) != 0) {
        fail(r, std::strerror(errno));
        return;
    }
    if (pipe(audioPipe) != 0) {
        close(videoPipe[0]);
        close(videoPipe[1]);
        fail(r, std::strerror(errno));
        return;
    }
    for (int* fd : {&videoPipe[0], &videoPipe[1], &audioPipe[0], &audioPipe[1]}) *fd = highDescriptor(*fd);
    // Larger pipes mean fewer wake-ups (a 960x720 picture is about 1 MB); refusal is harmless.
    fcntl(videoPipe[1], F_SETPIPE_SZ, 1 << 20);
    fcntl(videoPipe[1], F_SETFL, O_NONBLOCK);
    fcntl(audioPipe[1], F_SETFL, O_NONBLOCK);

    const bool mp4 = lowerEnding(r.path) == ".mp4";
    // The pictures arrive at the video's size in the encoder's own format (scaled by the show's
    // workers: see video_scaler.h), so ffmpeg converts nothing; its main thread, which reads,
    // encodes the sound and feeds x264, is then no longer what the recording waits for.
    const std::string size = std::to_string(r.width) + "x" + std::to_string(r.height);
    // ffmpeg's reading thread queues whole pictures, each in memory of its own: about 64 MB of
    // them (16 at 960x720, 2 at 5760x4320, where more queued pictures cost ffmpeg more time in
    // obtaining their memory than they save).
    const std::string pictureQueue =
        std::to_string(std::clamp<size_t>((size_t{64} << 20) / videoPictureBytes(r.width, r.height), 2, 16));
    // ultrafast: the whole show at 960x720 takes about 60 % of superfast's processor time (68 s of
    // ffmpeg's against 108-120 s), which keeps a recording three times faster than real time on
    // four cores, and 1920x1440 faster than real time. Its picture at crf 18 is as clean as
    // superfast's (PSNR 48 dB against the lossless scaled pictures, superfast 47 dB; no
    // deblocking to soften the edges of the enlarged pixels), for a file about 1.4 times as
    // large (about 10.5 Mbit/s at 960x720).
    const char* preset = "ultrafast";
    std::vector<std::string> args = {
        "ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
        // Both inputs have their formats given, so little needs probing: ffmpeg then reads
        // neither pipe far ahead of the other while it opens them.
        "-f", "rawvideo", "-pix_fmt", "yuv420p", "-video_size", size, "-framerate", "70",
        // The pictures' colours are BT.709 limited range, said of the input as of the output:
        // ffmpeg 7.1 converts an input it takes for another colour space to the output's tags.
        "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv",
        "-probesize", "32", "-analyzeduration", "0", "-thread_queue_size", pictureQueue, "-i", "pipe:0",
        "-f", "s16le", "-ar", std::to_string(audioRate), "-ac", "2", "-probesize", "32", "-analyzeduration", "0",
        "-thread_queue_size", "1024", "-i", "/dev/fd/" + std::to_string(audioDescriptor),
        "-map", "0:v:0", "-map", "1:a:0",
        "-c:v", "libx264", "-preset", preset, "-crf", "18",
        "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv"};
    if (mp4) {
        // Fragmented: the file stays readable up to its last fragment even if ffmpeg is killed.
        // The header waits for the first fragment (delay_moov), so that its edit list places the
        // AAC encoder's priming before 0: every picture at k/70 s, the sound aligned with them.
        for (const char* a : {"-c:a", "aac", "-b:a", "256k", "-movflags", "+frag_keyframe+empty_moov+default_base_moof+delay_moov"})
            args.emplace_back(a);
    } else {
        for (const char* a : {"-c:a", "flac"}) args.emplace_back(a);
    }
    args.push_back(r.path);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, videoPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, audioPipe[0], audioDescriptor);
    // ffmpeg in a process group of its own: Ctrl+C in the terminal reaches only the show,
    // which then ends the recording by closing ffmpeg's input.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::string program = findProgram("ffmpeg");
    int spawned = posix_spawn(&r.ffmpeg, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(videoPipe[0]);
    close(audioPipe[0]);
    r.video.fd = videoPipe[1];
    r.audio.fd = audioPipe[1];
    if (spawned != 0) {
        r.ffmpeg = -1;
        fail(r, "cannot start " + program + ": " + std::strerror(spawned));
        return;
    }
    setInterruptChildGroup(r.ffmpeg);
    // A vanished ffmpeg shows as a failed write, not as a signal that ends the show.
    std::signal(SIGPIPE, SIG_IGN);
    if (options.stopAfterMs >= 0) r.expectedTicks = (options.stopAfterMs * ticksPerSecond + 999) / 1000;
    r.terminal = isatty(STDERR_FILENO) != 0;
    r.tenthsTold = -1;
    r.scaler = startVideoScaler(r.width, r.height, videoScalerWorkers());
    r.started = r.lastProgress = r.lastWrite = std::chrono::steady_clock::now();
    setVirtualTickHook(*r.pc, recordTick);
}

void recordingStartsAt(uint64_t tick) {
    Recorder& r = recorder();
    if (!r.active || r.failed) return;
    // The length and the stop count the ticks recorded, from the start moment on.
    const auto start = static_cast<int64_t>(tick);
    if (r.expectedTicks > 0) r.expectedTicks = std::max<int64_t>(r.expectedTicks - start, 1);
    if (r.lastTick > 0) r.lastTick = std::max<int64_t>(r.lastTick - start, 1);
}

void setRecordingLength(double seconds, bool ends) {
    Recorder& r = recorder();
    if (!r.active || r.failed) return;
    const int64_t stopTicks = r.expectedTicks;  // --stop-after, when given
    const int64_t ceiling = int64_t{ceilingSeconds} * ticksPerSecond;
    const int64_t estimate = seconds > 0 ? std::min<int64_t>(truncToInt32(std::min(seconds, 1e7) * ticksPerSecond + 0.5), ceiling) : 0;
    if (estimate > 0 && (stopTicks == 0 || estimate < stopTicks)) r.expectedTicks = estimate;
    if (platformOptions(*r.pc).stopAfterMs >= 0) return;
    if (!ends) {
        // Ten minutes when the module's timing is unknown.
        r.expectedTicks = (estimate > 0 ? estimate : 600 * ticksPerSecond) + endlessMarginSeconds * ticksPerSecond;
        r.lastTick = r.expectedTicks;
        r.lastTickReason = "the estimated length plus " + std::to_string(endlessMarginSeconds) +
                           " s: the module never lets the show end";
    } else if (estimate > 0) {
        // The show should end by itself near its estimate; should it not, the recording still ends.
        r.lastTick = estimate + int64_t{overrunMarginSeconds} * ticksPerSecond;
        r.lastTickReason = "the estimated length plus " + std::to_string(overrunMarginSeconds) +
                           " s: the show has not ended by then";
    } else {
        r.lastTick = ceiling;
        r.lastTickReason = "the longest recording made (" + std::to_string(ceilingSeconds / 3600) +
                           " hours): the show has not ended by then";
    }
}

namespace {

// Sends what is left, closes ffmpeg's inputs and waits (bounded) for it to finish the file.
void endRecording(Recorder& r) {
    if (r.pc) setVirtualTickHook(*r.pc, nullptr);
    r.active = false;
    bool ok = true;
    if (!r.failed && r.scaler)
        while (takeScaledPicture(*r.scaler, r.picture, true)) queuePicture(r.video, r.picture);
    r.scaler.reset();
    // What is left is sent; after a signal, for a few seconds at most.
    const auto sendUntil = std::chrono::steady_clock::now() + std::chrono::duration<double>(signalGraceSeconds);
    while (ok && !r.failed && (r.video.waiting() > 0 || r.audio.waiting() > 0) &&
           (interruptSignal() == 0 || std::chrono::steady_clock::now() < sendUntil))
        ok = pumpPipes(r, true);
    if (r.video.fd >= 0) close(r.video.fd);
    if (r.audio.fd >= 0) close(r.audio.fd);
    r.video.fd = r.audio.fd = -1;
    if (r.ffmpeg > 0) {
        // ffmpeg still encodes the frames it holds (its input queue and the encoder's look-ahead,
        // some 150, at the rate it took them).
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - r.started).count();
        const double rate = wall > 0 && r.ticks > 0 ? static_cast<double>(r.ticks) / wall : ticksPerSecond;
        const double grace = 5 + 150 / std::max(rate, 1.0) + static_cast<double>(r.ticks) / ticksPerSecond / 20;
        int status = 0;
        if (stopFfmpegGroup(r, !waitForFfmpeg(r.ffmpeg, grace, status))) {
            // Stopped or stuck (or a signal cut the wait short).
            char why[128];
            std::snprintf(why, sizeof why, "ffmpeg did not finish within %.0f s after the last frame and was stopped",
                          interruptSignal() != 0 ? std::min(grace, signalGraceSeconds) : grace);
            fail(r, why);
            return;
        }
        if (status == -1) {
            fail(r, "cannot wait for ffmpeg to end: " + std::string(std::strerror(errno)));
            return;
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            fail(r, WIFEXITED(status) ? "ffmpeg ended with status " + std::to_string(WEXITSTATUS(status))
                                      : "ffmpeg was stopped by a signal");
            return;
        }
    }
    if (r.failed) return;
    if (!ok) {
        fail(r, r.stallReason.empty() ? "ffmpeg stopped taking frames" : r.stallReason);
        return;
    }
    if (std::string fault = outputFault(r.path, lowerEnding(r.path) == ".mp4"); !fault.empty()) {
        fail(r, fault);
        return;
    }
    if (const int signo = interruptSignal(); signo != 0) {
        // Ended early by SIGINT or SIGTERM: what was sent is in the file, which plays to there.
        closeProgressLine(r);
        std::fprintf(stderr, "seventy: %s: recording stopped at %s (%lld frames); %s plays up to there\n",
                     interruptSignalName(signo), clockText(static_cast<double>(r.ticks) / ticksPerSecond).c_str(),
                     static_cast<long long>(r.ticks), r.path.c_str());
    } else {
        showProgress(r, true);
    }
    r.video.pending.clear();
    r.audio.pending.clear();
}

}  // namespace

void finishRecording() {
    Recorder& r = recorder();
    if (!r.active) return;
    endRecording(r);
    // A run that ended before its first picture (a data fault found after ffmpeg started) leaves
    // no empty video behind; a file another run holds is not this run's to remove.
    if (r.output >= 0 && r.ticks == 0) std::remove(r.path.c_str());
    if (r.output >= 0) close(r.output);  // the lock goes with it
    r.output = -1;
}

bool recordingFailed() { return recorder().failed; }

void endProgressLine() { closeProgressLine(recorder()); }
