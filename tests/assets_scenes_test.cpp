// The generated data in the scenes that show it: the picture cube's object crosses the windows,
// and the lit scena object fills the frame and catches its light.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "driver/show.h"
#include "driver/startup.h"
#include "music/music.h"
#include "scenes/cube.h"
#include "scenes/fettu.h"
#include "scenes/ritual.h"
#include "scenes/scena.h"
#include "show_fixture.h"

namespace {

// A show of its own, prepared as the start-up leaves it; these tests move its viewpoints.
Show& show() {
    static std::unique_ptr<Show> s = [] {
        auto p = std::make_unique<Show>();
        fixture::initShow(*p);
        prepareShow(*p);
        return p;
    }();
    return *s;
}

double luminance(Rgb565 p) {
    return 0.3 * ((p >> 11) & 31) / 31.0 + 0.59 * ((p >> 5) & 63) / 63.0 + 0.11 * (p & 31) / 31.0;
}

}  // namespace

TEST(AssetsScenes, CubeObjectKeepsCrossingTheWindows) {
    Show& s = show();
    MemoryBlocks& m = s.memory;
    const Rgb565* pictures[4] = {m.lickPicture, m.shotPicture, m.bitePicture, m.titlePicture};
    const Rgb565 windowColours[4] = {0x61E6, 0xFA57, 0xBB31, 0xF800};
    Viewpoint& view = s.cubeObject.viewpoints[0];
    const Viewpoint loaded = view;
    for (int32_t phase = 0; phase < 4; ++phase) {
        const long windowPixels = std::count(pictures[phase], pictures[phase] + framePixels, cubeWindowKey);
        ASSERT_GT(windowPixels, 0) << phase;
        // One whole cycle of the screen centre's path (512 ticks), with the angles the scene sets.
        int frames = 0, seen = 0;
        double shown = 0;
        for (int32_t t = 1; t <= 512; t += 3) {
            view.heading = 4 * (t - 1);
            view.pitch = 2 * (t - 1);
            view.roll = 2 * (t - 1);
            storeTickCounter(s.pc, static_cast<uint32_t>(t));
            drawCubeFrame(s, phase);
            const Rgb565* frame = m.hiColorFrame();
            long object = 0;
            for (int i = 0; i < framePixels; ++i) object += pictures[phase][i] == cubeWindowKey && frame[i] != windowColours[phase];
            shown += static_cast<double>(object) / static_cast<double>(windowPixels);
            seen += object > 400;
            ++frames;
        }
        std::printf("phase %d: object over %.1f %% of the windows, seen in %d of %d frames\n", phase,
                    100.0 * shown / frames, seen, frames);
        // The mesh is large enough that it covers a good share of the windows on average, and
        // is seen through them in nearly every frame.
        EXPECT_GT(shown / frames, 0.2) << "phase " << phase;
        EXPECT_GE(seen, frames * 9 / 10) << "phase " << phase;
    }
    view = loaded;
}

TEST(AssetsScenes, ScenaFillsTheFrameAndCatchesTheLight) {
    Show& s = show();
    Object3D& object = s.scenaObject;
    Viewpoint& view = object.viewpoints[0];
    const Viewpoint loaded = view;
    const LightSource startLight = s.scena.sceneLight;
    const int32_t* sine = s.memory.sineTable;
    // The offsets the fettu scene leaves after its four jumps, and the scene's two jumps at rows 0
    // and 32 of its second pattern (about tick 540 and 810).
    FettuScene jumps;
    for (int k = 0; k < 4; ++k) updateJumps(jumps, 0, true), jumps.jumpLatch = 0;
    int frames = 0;
    double cover = 0, brightness = 0, dark = 0;
    for (uint32_t t = 0; t < 1080; t += 6) {
        if (t == 540 || t == 810) updateJumps(jumps, 0, true), jumps.jumpLatch = 0;
        if (t > 0) {  // the angles and light the previous frame left (as the scene computes them)
            const uint32_t p = t - 6;
            const auto pi = static_cast<int32_t>(p);
            view.heading = ((3 * sine[(2 * p) & 1023]) >> 8) + jumps.jumpHeading + pi;
            view.pitch = (jumps.jumpPitch + sine[(8 * p) & 1023]) >> 9;
            if (p >= 540) view.roll = 2 * pi + jumps.jumpRoll;
            s.scena.sceneLight = scenaLightAt(p, sine);
        }
        drawScenaFrame(s, t);
        const Rgb565* frame = s.memory.hiColorFrame();
        long pixels = 0, darkPixels = 0;
        double sum = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                if (x >= 280 && y >= 175) continue;  // the emblem
                const Rgb565 p = frame[y * 320 + x];
                if (p == 0) continue;
                ++pixels;
                const double l = luminance(p);
                sum += l;
                darkPixels += l < 0.15;
            }
        cover += static_cast<double>(pixels) / framePixels;
        if (pixels > 0) brightness += sum / static_cast<double>(pixels), dark += static_cast<double>(darkPixels) / static_cast<double>(pixels);
        ++frames;
    }
    std::printf("scena: %.1f %% of the frame, mean brightness %.3f, %.1f %% of it dark\n", 100.0 * cover / frames,
                brightness / frames, 100.0 * dark / frames);
    // A composition that fills much of the frame, and surfaces that catch the moving light for
    // much of the time (the light mostly falls from behind the view).
    EXPECT_GT(cover / frames, 0.3);
    EXPECT_GT(brightness / frames, 0.16);
    EXPECT_LT(dark / frames, 0.6);
    view = loaded;
    s.scena.sceneLight = startLight;
}
