// The x-ray views and the key help in a real window under Xvfb, driven by xdotool: they are drawn
// over the window's picture only, and gone again with 0 and H. Skipped without the tools.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "program_run.h"

using namespace programrun;

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// A binary PPM (P6, maxval 255), as ImageMagick's import writes it.
Picture readPpm(const std::filesystem::path& file) {
    Picture p;
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> p.width >> p.height >> maxval;
    in.get();
    if (magic != "P6" || maxval != 255 || p.width <= 0 || p.height <= 0) return {};
    p.rgb.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 3);
    in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
    return in ? p : Picture{};
}

// The rows (top, bottom) where two pictures of the same size differ; (-1, -1) when equal.
std::pair<int, int> differingRows(const Picture& a, const Picture& b) {
    int top = -1, bottom = -1;
    for (int y = 0; y < a.height; ++y) {
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(a.width) * 3;
        if (std::equal(a.rgb.begin() + static_cast<std::ptrdiff_t>(row), a.rgb.begin() + static_cast<std::ptrdiff_t>(row + a.width * 3),
                       b.rgb.begin() + static_cast<std::ptrdiff_t>(row)))
            continue;
        if (top < 0) top = y;
        bottom = y;
    }
    return {top, bottom};
}

}  // namespace

// Paused on the title (8-bit, still): key 1 draws the palette strip at the foot of the picture,
// H the help, 0 and H take both away; F12 meanwhile writes the emulated screen at its own size.
TEST(StudyWindow, KeysDrawTheViewsOverTheWindowOnly) {
    if (!haveProgram("xvfb-run") || !haveProgram("xdotool") || !haveProgram("import"))
        GTEST_SKIP() << "xvfb-run, xdotool or ImageMagick's import is not installed";
    const std::filesystem::path dir = freshFolder("study-window");
    const std::filesystem::path script = dir / "session.sh";
    std::ofstream(script) << "export SDL_AUDIODRIVER=dummy\n"
                             "'" SEVENTY_BINARY "' --data='" SEVENTY_DATA_DIR "' --scale=2 --screenshot-dir='" << dir.string()
                          << "' & p=$!\n"
                             "w=$(timeout 20 xdotool search --sync --onlyvisible --name '^seventy$' | head -1)\n"
                             "timeout 10 xdotool windowfocus --sync \"$w\"\n"
                             "xdotool getwindowgeometry --shell \"$w\"\n"
                             "shot() { sleep 0.5; import -window root -depth 8 '" << dir.string() << "'/$1.ppm; }\n"
                             "xdotool key p; shot before\n"
                             "xdotool key 1; shot palette; xdotool key F12\n"
                             "xdotool key h; shot help\n"
                             "xdotool key 0 h; shot after\n"
                             "xdotool key Escape; wait $p; echo status $?\n";
    const RunResult run = runCommand("timeout 120 xvfb-run -a -s '-screen 0 1024x768x24' sh '" + script.string() + "' 2>&1");
    ASSERT_NE(run.out.find("status 0"), std::string::npos) << run.out;
    auto field = [&](const std::string& name) {
        const size_t at = run.out.find("\n" + name + "=");
        return at == std::string::npos ? -1 : std::stoi(run.out.substr(at + name.size() + 2));
    };
    const int top = field("Y"), height = field("HEIGHT");
    ASSERT_GT(height, 0) << run.out;
    const Picture before = readPpm(dir / "before.ppm"), palette = readPpm(dir / "palette.ppm");
    const Picture help = readPpm(dir / "help.ppm"), after = readPpm(dir / "after.ppm");
    ASSERT_GT(before.width, 0);
    ASSERT_EQ(palette.rgb.size(), before.rgb.size());
    // The strip and its line: within the lowest tenth of the picture (the window is 4:3 at 640x480).
    const auto [first, last] = differingRows(before, palette);
    ASSERT_GE(first, 0) << "key 1 drew nothing";
    EXPECT_GE(first, top + height * 9 / 10) << "rows " << first << "-" << last;
    EXPECT_LT(last, top + height);
    EXPECT_GE(differingRows(palette, help).first, 0) << "H drew no help";
    EXPECT_EQ(differingRows(before, after).first, -1) << "0 and H left something on the picture";
    // The screenshot is the emulated screen: the title at 640x480, no view in it.
    const std::vector<uint8_t> screenshot = readFile(dir / "seventy-0001.png");
    ASSERT_GT(screenshot.size(), 24u) << run.out;
    EXPECT_EQ(screenshot[18] << 8 | screenshot[19], 640);
    EXPECT_EQ(screenshot[22] << 8 | screenshot[23], 480);
}
