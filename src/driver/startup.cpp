// Start-up in its fixed order, the sound and display checks, the show, and the shutdown.
#include "driver/startup.h"

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "driver/assets.h"
#include "driver/datacheck.h"
#include "driver/datadir.h"
#include "driver/options.h"
#include "driver/sequence.h"
#include "driver/settings_line.h"
#include "driver/show.h"
#include "driver/tables.h"
#include "engine3d/loader.h"
#include "captures/outputs.h"
#include "captures/recorder.h"
#include "hosts/interrupt.h"
#include "hosts/platform.h"
#include "looks/flash_report.h"
#include "machine/display.h"
#include "music/music.h"
#include "scenes/scenes.h"

namespace {

// The show ends when the music reaches this order after the title (the tunnel plays to order 15).
constexpr int32_t showEndOrder = 16;

std::span<uint8_t> bytes(void* p, size_t n) { return {static_cast<uint8_t*>(p), n}; }

void loadShowObject(Show& show, const char* storedName, Object3D& object) {
    std::vector<uint8_t> file = readWholeAsset(show.dataDir, storedName, object3DLargestFileBytes, "an object file");
    loadObject3D(assetPath(show.dataDir, storedName), file, object, 512);
}

// A palette picture of 320x200, converted to Rgb565 through its palette.
void readHiColorPicture(Show& show, const char* storedName, Rgb565* out) {
    uint8_t* scratch = show.memory.scratchBuffer;
    readAsset(show.dataDir, storedName, {bytes(scratch, paletteBytes), bytes(scratch + paletteBytes, framePixels)});
    convertThroughPalette(scratch, scratch + paletteBytes, out, framePixels);
}

// Threads that are joined however the preparation ends (a missing file ends it with a throw).
struct HelperThreads {
    std::vector<std::thread> threads;
    void joinAll() {
        for (std::thread& t : threads)
            if (t.joinable()) t.join();
    }
    ~HelperThreads() { joinAll(); }
};

void shutdownMusic(Show& show) {
    musicFreeModule(show.pc, show.moduleHandle);
    musicClose(show.pc);
}

// A window run that found no display: the show did not run, which a script must see.
int reportNoDisplay(const std::string& problem) {
    std::fprintf(stderr, "seventy: %s; use --headless to play without a window, or --record=FILE.mp4 to make a video\n",
                 problem.c_str());
    return 1;
}

// Writes the output the set-up screen chose into the settings file (a failure is said, no more).
void keepSoundChoice(Pc& pc, const std::string& settingsFile) {
    SoundChoice choice;
    choice.given = true;
    musicSoundSetup(pc, choice.device, choice.silent, choice.rate);
    std::string error;
    if (!saveSoundChoice(settingsFile, choice, error))
        std::fprintf(stderr, "seventy: the sound set-up's choice is not kept: %s\n", error.c_str());
}

}  // namespace

void prepareShow(Show& show) {
    MemoryBlocks& m = show.memory;
    // The tables and noise textures depend on nothing read from the files: two threads build
    // them (each into blocks of its own) while this one reads the files.
    HelperThreads helpers;
    if (platformHasThreads()) try {
            helpers.threads.emplace_back([&show] { buildTunnelTables(show); });
            helpers.threads.emplace_back([&show] {
                buildStellaTables(show);
                buildRimbTexture(show);
            });
            show.tablesBuilt = true;
        } catch (const std::system_error&) {
            helpers.joinAll();  // no second thread: the scenes' preparations build them in turn
        }
    loadShowObject(show, "dati\\cubi.3dr", show.cubeObject);
    loadShowObject(show, "dati\\rimb.3dr", show.rimbObject);
    loadShowObject(show, "dati\\fettu.3dr", show.fettuObject);
    loadShowObject(show, "dati\\scena.3dr", show.scenaObject);
    loadShowObject(show, "dati\\stella.3dr", show.stellaObject);
    readHiColorPicture(show, "dati\\lick.raw", m.lickPicture);
    readHiColorPicture(show, "dati\\shot.raw", m.shotPicture);
    readHiColorPicture(show, "dati\\bite.raw", m.bitePicture);
    readHiColorPicture(show, "dati\\title.raw", m.titlePicture);
    prepareCubeScene(show);
    prepareRimbScene(show);
    readAsset(show.dataDir, "dati\\text.raw", {bytes(m.shownPalette, paletteBytes), bytes(m.planeTexture, 65536)});
    readAsset(show.dataDir, "dati\\creds.raw", {bytes(m.creditsImages, 128000)});
    readAsset(show.dataDir, "dati\\croc.raw", {bytes(m.shownPalette, paletteBytes), bytes(m.tubeTexture, 65536)});
    prepareFettuScene(show);  // ritual.raw, blob.raw, the object, textfet.raw
    readAsset(show.dataDir, "dati\\sdru.raw", {bytes(m.stillPicture, 64768)});
    prepareScenaScene(show);
    prepareStellaScene(show);
    prepareTunnelScene(show);
    // The title picture is read only when the title starts; make sure now that it is there.
    if (!show.eightBitOnly) checkAssetSize(show.dataDir, "dati\\head.raw", paletteBytes + 307200);
    helpers.joinAll();
}

int startShow(Show& show, Host& host, const PlatformOptions& line, const std::vector<std::string>& showArguments,
              TickHook testTickHook, const Settings* settings, const std::string& settingsFile) {
    // The module player's work on the module starts first, beside the whole preparation.
    const std::string modulePath = assetPath(line.dataDir, "dati\\demo.s3m");
    if (!line.scriptedMusic) musicPreloadModule(modulePath.c_str());

    show.memory = obtainMemoryBlocks();
    buildSineTable(show.memory.sineTable);
    buildCubeTable(show.memory.cubeTable);
    ShowOptions options = readShowOptions(showArguments);
    show.eightBitOnly = options.eightBitOnly;
    show.configurationRequest = options.configurationRequest;
    show.dataDir = line.dataDir;

    // Every fault of the folder at once, in the words of --check-data; warnings are left to it.
    {
        const DataReport report = checkDataFolder(show.dataDir, !show.eightBitOnly);
        for (const Finding& finding : report.findings)
            if (finding.severity == Severity::error) std::fprintf(stderr, "seventy: %s\n", findingLine(finding).c_str());
        if (report.errors()) return 1;
    }
    try {
        prepareShow(show);
    } catch (const StartupError& e) {
        std::fprintf(stderr, "seventy: %s\n", e.what());
        return 1;
    }

    platformStartup(show.pc, host, line);
    if (testTickHook) setVirtualTickHook(show.pc, testTickHook);
    // Without a display nothing could be shown: said before the sound device is opened. The
    // original's lines (its VESA check, or nothing with -m) come first.
    if (const std::string problem = displayProblem(show.pc); !problem.empty()) {
        if (!show.eightBitOnly) {
            printText(show.pc, "\nVesa driver not found!\n");
            printText(show.pc, "Univbe may help.\n");
        }
        platformShutdown(show.pc);
        return reportNoDisplay(problem);
    }
    selectMusicSource(show.pc, line.scriptedMusic ? MusicSource::scripted : MusicSource::player);

    // Sound start-up: a cancelled set-up or a failed initialisation ends the program silently.
    musicStartup(show.pc);
    bool configured = false;
    int chosen = 0;
    if (show.configurationRequest) {
        configured = true;
        // The set-up screen starts at the choice it was last accepted with, which it then keeps.
        if (settings && settings->sound.given)
            musicOfferSoundSetup(show.pc, settings->sound.device, settings->sound.silent, settings->sound.rate);
        chosen = musicConfigure(show.pc);
        if (musicSetupAccepted(show.pc) && !settingsFile.empty()) keepSoundChoice(show.pc, settingsFile);
    } else if (musicDetectDevice(show.pc) == 0) {
        configured = true;
        chosen = musicConfigure(show.pc);
    }
    if ((configured && chosen == 0) || musicInit(show.pc) == 0) {
        platformShutdown(show.pc);
        return 0;
    }
    show.moduleHandle = musicLoadModule(show.pc, modulePath.c_str());
    if (show.moduleHandle == 0) {
        // Unlike the original's silent end, a missing or damaged module ends with a failure
        // status; the music layer has named the file and the fault on standard error.
        musicClose(show.pc);
        platformShutdown(show.pc);
        return 1;
    }

    // 8-bit mode needs no VESA check.
    if (!show.eightBitOnly) {
        const char* missing = nullptr;
        if (vbeDetect(show.pc) != 0) {
            printText(show.pc, "\nVesa driver not found!\n");
            printText(show.pc, "Univbe may help.\n");
        } else if ((show.hiColorMode = vbeFindMode(show.pc, 16, 320, 200)) == 0xFFFF) {
            missing = "You need 320x200 16 bit (vesa >=2.0).\n";
        } else if ((show.titleMode = vbeFindMode(show.pc, 8, 640, 480)) == 0xFFFF) {
            missing = "You need 640x480 8 bit (vesa >=2.0).\n";
        } else {
            missing = "";
        }
        if (missing == nullptr || *missing != '\0') {
            if (missing) {
                printText(show.pc, "\nVideo mode not found!\n");
                printText(show.pc, missing);
                printText(show.pc, "Univbe may help.\n");
                printText(show.pc, "If your video card doesn't support this mode use '-m'.\n");
            }
            shutdownMusic(show);
            platformShutdown(show.pc);
            return 0;
        }
    }

    // The module's order list may never lead to the end of the show; that is its rule, but it is
    // said, and a recording then ends at the length it estimated plus a margin.
    // Only a recording needs the length (for its progress line, or to end a show that never does).
    const bool recording = !line.recordVideo.empty();
    const ShowCourse course = musicShowCourse(show.pc, show.moduleHandle, showEndOrder, showEndOrder, recording);
    if (line.stopAfterMs < 0) {
        if (!course.titleEnds)
            std::fprintf(stderr, "seventy: this module never wraps: the show will not end by itself; use --stop-after\n");
        else if (!course.ends)
            std::fprintf(stderr,
                         "seventy: this module never reaches order %d: the show will not end by itself; use --stop-after\n",
                         showEndOrder);
    }
    setRecordingLength(course.seconds, course.ends && course.titleEnds);

    musicSetTimerCallback(show.pc, 70000, onTimerTick);
    show.playHandle = musicPlay(show.pc, show.moduleHandle, true);
    if (show.playHandle == 0) {
        shutdownMusic(show);
        platformShutdown(show.pc);
        return 0;
    }
    // The show always begins at its beginning; a later start (--from, --start) runs ahead to it.
    musicSetPosition(show.pc, show.playHandle, showEndOrder);

    return -1;
}

int endShow(Show& show, int status) {
    musicStop(show.pc, show.playHandle);
    shutdownMusic(show);
    // The recording is finished first: the hint line follows only a complete run.
    finishRecording();
    // A requested snapshot the show never reached is an output that was not made.
    if (reportMissedSnapshots(show.pc)) status = 1;
    // The flash check's report, before the hint line; a failing second is the run's failure.
    finishFlashReport();
    if (recordingFailed() || outputFailed() || flashReportFailed()) status = 1;
    setTextMode(show.pc);
    if (status == 0) printText(show.pc, " -s for manual sound config, -m to use just 8 bit videomode\n");
    platformShutdown(show.pc);
    return status;
}

namespace {

int runWholeShow(int argc, const char* const* argv, TickHook testTickHook) {
    // The machine is switched on first: its tick counter starts at 0 before any memory is obtained.
    auto machine = std::make_unique<Show>();
    Show& show = *machine;
    Host host;
    CommandLine line = parseCommandLine(argc, argv);
    if (!line.error.empty()) {
        std::fprintf(stderr, "seventy: %s\n", line.error.c_str());
        return 2;
    }
    if (line.help) {
        std::fputs(helpText(), stdout);
        return 0;
    }
    if (line.version) {
        std::printf("seventy %s\n", SEVENTY_VERSION);
        return 0;
    }
    if (!line.checkDataDir.empty()) {
        const DataReport report = checkDataFolder(line.checkDataDir);
        for (const std::string& text : reportLines(report, assetPath(line.checkDataDir, "dati\\demo.s3m")))
            std::printf("%s\n", text.c_str());
        if (report.findings.empty()) std::printf("%s: no faults found\n", assetPath(line.checkDataDir, "dati").c_str());
        return report.errors() ? 1 : 0;
    }
    // The settings file's options, then the command line's own, which win; a bad line of the
    // file is named and skipped.
    const std::string settingsFile = settingsFileFor(line);
    const Settings settings = settingsFile.empty() ? Settings{} : readSettingsFile(settingsFile);
    {
        std::vector<std::string> problems;
        line = withSettings(argc, argv, settings, problems);
        for (const std::string& problem : problems) std::fprintf(stderr, "seventy: %s\n", problem.c_str());
        if (!line.error.empty()) {
            std::fprintf(stderr, "seventy: %s\n", line.error.c_str());
            return 2;
        }
    }
    // Without --data the data is looked for in the usual places; none holding it is said now.
    if (!line.dataDirGiven) {
        DataChoice data = chooseDataFolder(dataPlaces(currentDataEnvironment()));
        if (!data.found) {
            std::fprintf(stderr, "seventy: %s\n", data.message.c_str());
            return 1;
        }
        line.platform.dataDir = data.folder.empty() ? "." : data.folder;
    }
    // A recording needs ffmpeg and a file name it understands: said before the long preparation.
    if (!line.platform.recordVideo.empty()) {
        std::string problem = recordingProblem(line.platform);
        if (!problem.empty()) {
            std::fprintf(stderr, "seventy: %s\n", problem.c_str());
            return 1;
        }
    }
    // So do the folders of the sound recording and the snapshots.
    if (std::string problem = outputsProblem(line.platform); !problem.empty()) {
        std::fprintf(stderr, "seventy: %s\n", problem.c_str());
        return 1;
    }

    if (const int status = startShow(show, host, line.platform, line.showArguments, testTickHook, &settings, settingsFile);
        status >= 0)
        return status;
    int status = 0;
    try {
        runSceneChain(show);
    } catch (const StartupError& e) {
        std::fprintf(stderr, "seventy: %s\n", e.what());
        status = 1;
    }
    return endShow(show, status);
}

}  // namespace

int runShow(int argc, const char* const* argv, TickHook testTickHook) {
    // SIGINT and SIGTERM from here on end the show at its next Escape test, through the same
    // shutdown as Escape (music stopped, recordings finished, the hint line).
    installInterruptHandlers();
    const int status = runWholeShow(argc, argv, testTickHook);
    const int signo = interruptSignal();
    if (signo == 0) return status;
    std::fprintf(stderr, "seventy: ended by %s\n", interruptSignalName(signo));
    return 128 + signo;
}
