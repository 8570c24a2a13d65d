// The study tools of a run: which views are on, the inspection record, the module's rows and
// the key help, applied to the pictures the window shows and the snapshots and videos written.
#include "study/study.h"

#include <algorithm>

#include "base/file_read.h"
#include "music/s3m.h"
#include "study/frame_record.h"

namespace {

// The picture width the views are drawn at in the window and in snapshots: 320x200 becomes
// 1280x800, the title's 640x480 1280x960.
constexpr int windowViewWidth = 1280;

// One object holds the state of a run. The window's views and --view's are kept apart because keys
// change the former while snapshots go on using the latter; both feed the single inspection
// record.
struct Study {
    ViewSet outputViews = 0;  // --view
    ViewSet windowViews = 0;  // keys 0 to 6
    bool help = false;
    // Pixels of the emulated screen, not of the enlarged picture; both are -1 while the pointer is
    // not over it.
    double pointerX = -1, pointerY = -1;
    Inspection inspection;
    uint64_t sealedAtStart = 0;  // frames sealed when the inspection last started
    std::string dataDir = ".";
    bool scriptedMusic = false;
    // Set at the first attempt, even one that fails, so a module that cannot be read is not tried
    // again for each picture.
    bool moduleRead = false;
    ModuleRows module;
    // Empty means `module` can be used; otherwise it holds the reason shown in its place.
    std::string moduleNote;
};

// The object is made at the first call and stays at one address, which matters because the active
// inspection is recognised by comparing pointers to it.
Study& study() {
    static Study s;
    return s;
}

void sealOnPresent() { sealInspectedFrame(study().inspection); }

}  // namespace

void studyFramePresented() {
    if (activeInspection() == &study().inspection) sealOnPresent();
}

namespace {

// The inspection runs while any view is on.
void updateInspection() {
    Study& s = study();
    const bool wanted = (s.outputViews | s.windowViews) != 0;
    // Runs only on the change from off to on. A half-filled drawing from an earlier spell is
    // dropped, and the count of presented frames is kept so that drawOver can tell an old sealed
    // frame from a new one. Adding a second view leaves the record going.
    if (wanted && activeInspection() != &s.inspection) {
        s.inspection.drawing = FrameInspection{};
        s.sealedAtStart = s.inspection.presented;
    }
    setActiveInspection(wanted ? &s.inspection : nullptr);
}

// Reads the module when the music view first needs it and returns null, with the reason in `note`,
// when there are no rows to show.
const ModuleRows* moduleRows(std::string& note) {
    Study& s = study();
    if (s.scriptedMusic) {
        note = "no module plays (a scripted timeline stands in)";
        return nullptr;
    }
    if (!s.moduleRead) {
        s.moduleRead = true;
        std::vector<uint8_t> bytes;
        std::string fault;
        const std::string path = s.dataDir + "/dati/demo.s3m";
        // The parse is reached only if the read succeeded, so `fault` tells of the step that
        // failed.
        if (!readWholeFile(path, s3mLargestModuleBytes, "a module", bytes, fault) ||
            !readModuleRows(bytes, s.module, fault))
            s.moduleNote = path + ": " + fault;
    }
    note = s.moduleNote;
    return s.moduleNote.empty() ? &s.module : nullptr;
}

void drawOver(const Pc& pc, ScreenImage& image, int wantedWidth, ViewSet views, bool help, double pointerX, double pointerY) {
    // Taken before the swap below, since afterwards `image` is the enlarged canvas; drawViews
    // needs both sizes to work out its scale.
    const int screenWidth = image.width, screenHeight = image.height;
    const int factor = viewEnlargement(screenWidth, wantedWidth);
    if (factor > 1) {
        ScreenImage canvas;
        enlargePicture(image, factor, canvas);
        std::swap(image, canvas);
    }
    ViewSources sources;
    const Study& s = study();
    // Null until a frame has been sealed since the inspection started, so a stale picture from
    // before is not drawn.
    sources.frame = s.inspection.presented > s.sealedAtStart ? &s.inspection.shown : nullptr;
    sources.display = &pc.display;
    sources.status = pc.musicStatus;
    sources.module = (views & viewBit(View::music)) ? moduleRows(sources.moduleNote) : nullptr;
    sources.pointerX = pointerX;
    sources.pointerY = pointerY;
    drawViews(image, screenWidth, screenHeight, views, sources);
    if (help) {
        // In the middle of the picture: the overlay and the pause box keep the top left corner.
        const std::vector<std::string> lines = keyHelpLines();
        const int scale = image.width >= 2400 ? 2 : 1;
        size_t longest = 0;
        for (const std::string& line : lines) longest = std::max(longest, line.size());
        // Glyphs are 8 by 16 with a margin of 4 on each side, as textBox draws them: 50 characters
        // at scale 1 make a box 408 wide.
        const int boxWidth = (static_cast<int>(longest) * 8 + 8) * scale, boxHeight = (static_cast<int>(lines.size()) * 16 + 8) * scale;
        drawFontBox(image, std::max(0, (image.width - boxWidth) / 2), std::max(0, (image.height - boxHeight) / 2), lines, scale);
    }
}

}  // namespace

void startStudy(const PlatformOptions& options) {
    Study& s = study();
    s.outputViews = s.windowViews = options.views;
    s.help = false;
    s.pointerX = s.pointerY = -1;
    // Cleared before updateInspection, which takes its starting count from this record.
    s.inspection = Inspection{};
    s.dataDir = options.dataDir;
    s.scriptedMusic = options.scriptedMusic;
    s.moduleRead = false;
    s.moduleNote.clear();
    updateInspection();
}

void stopStudy() {
    Study& s = study();
    s.outputViews = s.windowViews = 0;
    s.help = false;
    updateInspection();
}

ViewSet windowViews() { return study().windowViews; }

void setWindowViews(ViewSet views) {
    study().windowViews = views;
    updateInspection();
}

bool keyHelpShown() { return study().help; }
void setKeyHelpShown(bool shown) { study().help = shown; }

void setStudyPointerAt(const Pc& pc, double x, double y) {
    Study& s = study();
    // Written as a negated test so that NaN also counts as outside. 1 itself is excluded because
    // it would land one pixel past the last: 1 * 320 is column 320.
    if (!(x >= 0 && y >= 0 && x < 1 && y < 1)) {
        s.pointerX = s.pointerY = -1;
        return;
    }
    // In pixels of the screen shown now.
    const DisplayState& d = pc.display;
    const bool text = d.mode == VideoMode::text, vga = d.mode == VideoMode::mode13h;
    s.pointerX = x * (text ? textScreenWidth : vga ? 320 : d.width);
    s.pointerY = y * (text ? textScreenHeight : vga ? 200 : d.height);
}

void addWindowViews(const Pc& pc, ScreenImage& image) {
    const Study& s = study();
    if (s.windowViews == 0 && !s.help) return;
    drawOver(pc, image, windowViewWidth, s.windowViews, s.help, s.pointerX, s.pointerY);
}

void addOutputViews(const Pc& pc, ScreenImage& image, int wantedWidth) {
    // Snapshots take neither the key help nor the pointer, so what is written does not depend on
    // the state of the window.
    const Study& s = study();
    if (s.outputViews == 0) return;
    drawOver(pc, image, wantedWidth, s.outputViews, false, -1, -1);
}

const std::vector<KeyHelp>& windowKeys() {
    static const std::vector<KeyHelp> keys = {
        {"Keys of the window", ""},
        {"Escape", "end the show"},
        {"P", "pause and resume"},
        {"M", "mute and unmute the sound"},
        {"O", "music position, sync value, frame rates"},
        {"F12", "screenshots: the emulated screen, and as seen"},
        {"V", "look: sharp, scan lines, CRT"},
        {"Up, Down", "sound volume up and down"},
        {"Alt+Enter", "full screen on and off"},
        {"H, F1", "this help on and off"},
        {"X-ray views (drawn over the picture only)", ""},
        {"1", "palette: the 256 DAC colours, the index under the pointer"},
        {"2", "grid: the block mapper's rays, their u, v and light"},
        {"3", "wireframe: triangle edges, back faces dim, near-plane cuts red"},
        {"4", "depth: the depth buffer as greys, nearer brighter"},
        {"5", "texture: the texture in use, where the frame samples it"},
        {"6", "music: channels, pattern rows around the playing one, sync"},
        {"0", "every view off"},
    };
    return keys;
}

std::vector<std::string> keyHelpLines() {
    std::vector<std::string> lines;
    for (const KeyHelp& k : windowKeys()) {
        if (*k.what == 0) {
            if (!lines.empty()) lines.emplace_back("");
            lines.emplace_back(k.keys);
            continue;
        }
        std::string line = k.keys;
        // Pads the key names to a column of 12, and would cut a longer name, so new entries in
        // windowKeys must stay below 12 characters to keep a gap.
        line.resize(12, ' ');
        lines.push_back(line + k.what);
    }
    return lines;
}
