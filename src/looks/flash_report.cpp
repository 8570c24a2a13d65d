// --flash-report: each virtual tick's picture goes through the flash check; the report at the end.
#include "looks/flash_report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "looks/flash_check.h"
#include "machine/display.h"
#include "captures/outputs.h"
#include "looks/gentle.h"

namespace {

// The state of one run, held in a single static object because the tick hook receives only the
// machine.
struct FlashReport {
    bool active = false;
    bool failed = false;
    bool gentle = false;
    std::string csvPath;
    std::FILE* csv = nullptr;
    FlashChecker checker;
    GentleSoftener softener;
    ScreenImage screen;
    std::vector<FlashFrame> frames;
    Pc* pc = nullptr;  // the machine measured
};

FlashReport& report() {
    static FlashReport r;
    return r;
}

// Prints before closing, since fclose may change errno. With csv null, later ticks are still
// measured but write no more rows.
void csvFailed(FlashReport& r) {
    std::fprintf(stderr, "seventy: cannot write %s: %s\n", r.csvPath.c_str(), std::strerror(errno));
    if (r.csv) std::fclose(r.csv);
    r.csv = nullptr;
    r.failed = true;
    markOutputFailed(r.pc);
}

void measureTick(Pc& pc) {
    FlashReport& r = report();
    captureScreen(pc, r.screen);
    // The softening comes before the check, so the areas describe the softened picture. One tick
    // counts as 1/70 second.
    if (r.gentle) softenGently(r.softener, r.screen, 1.0 / flashWindowFrames);
    const FlashFrame f = checkFlashFrame(r.checker, r.screen);
    r.frames.push_back(f);
    if (r.csv && std::fprintf(r.csv, "%lld,%.3f,%.4f,%.4f,%d\n", static_cast<long long>(f.frame),
                              static_cast<double>(f.frame) / flashWindowFrames, f.generalArea, f.redArea, f.fails ? 1 : 0) < 0)
        csvFailed(r);
}

}  // namespace

std::string secondsText(const std::vector<int64_t>& seconds) {
    std::string text;
    // Each pass takes the longest run of neighbours from i to j: 3, 4, 5, 40 gives "3-5" first,
    // then "40". An empty list gives an empty string.
    for (size_t i = 0; i < seconds.size();) {
        size_t j = i;
        while (j + 1 < seconds.size() && seconds[j + 1] == seconds[j] + 1) ++j;
        if (!text.empty()) text += ", ";
        text += std::to_string(seconds[i]);
        if (j > i) text += "-" + std::to_string(seconds[j]);
        i = j + 1;
    }
    return text;
}

void startFlashReport(Pc& pc, const PlatformOptions& options) {
    FlashReport& r = report();
    // Clears the frames, the cells' transitions and the softener, so nothing carries over from an
    // earlier run.
    r = FlashReport{};
    r.pc = &pc;
    r.active = true;
    r.gentle = options.gentle;
    r.csvPath = options.flashReportFile;
    if (!r.csvPath.empty()) {
        r.csv = std::fopen(r.csvPath.c_str(), "w");
        if (!r.csv || std::fputs("frame,seconds,general_flash_area,red_flash_area,fails\n", r.csv) < 0) {
            // Returns before the hook is set, so no tick is measured; active stays true, and
            // finishFlashReport still says that the check was not completed.
            csvFailed(r);
            return;
        }
    }
    setVirtualTickHook(pc, measureTick);
}

void finishFlashReport() {
    FlashReport& r = report();
    if (!r.active) return;
    // Unhooked first, so that no tick can add a frame or a row while the report is being finished.
    if (r.pc) setVirtualTickHook(*r.pc, nullptr);
    r.active = false;
    if (r.csv && std::fclose(r.csv) != 0) {
        // fclose ends the stream even when it fails, so the pointer is cleared to keep csvFailed
        // from closing it again. Buffered rows may first fail to be written here.
        r.csv = nullptr;
        csvFailed(r);
    }
    r.csv = nullptr;
    if (r.failed) {
        // The CSV file could not be written (said already): no report of a run cut short.
        std::printf("flash check: not completed (%zu frames measured)\n", r.frames.size());
        std::fflush(stdout);
        return;
    }
    const std::vector<int64_t> seconds = failingSeconds(r.frames);
    // Rounded up, so a begun second counts: 71 frames make 2 seconds.
    const long long total = static_cast<long long>((r.frames.size() + flashWindowFrames - 1) / flashWindowFrames);
    if (seconds.empty()) {
        std::printf("flash check (WCAG 2.3.1%s): no second fails (%lld seconds, %zu frames)\n", r.gentle ? ", --gentle" : "",
                    total, r.frames.size());
    } else {
        std::printf("flash check (WCAG 2.3.1%s): %zu of %lld seconds fail: %s\n", r.gentle ? ", --gentle" : "", seconds.size(),
                    total, secondsText(seconds).c_str());
        // Failing seconds and write faults share this flag, so the result is complete only after
        // finishFlashReport.
        r.failed = true;
    }
    std::fflush(stdout);
}

bool flashReportFailed() { return report().failed; }
