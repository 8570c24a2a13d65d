// The data folder's checks: each file's size and kind, palettes, index roles, objects and the course.
#include "driver/datacheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "base/file_read.h"
#include "base/pixels.h"
#include "driver/assets.h"
#include "engine3d/loader.h"
#include "music/s3m.h"

namespace {

// Judges a data folder and collects what it finds in one DataReport instead of stopping at the
// first fault. checkDataFolder walks the table of dataFiles, reads a file's bytes and passes them
// to checkDataFile, which tests size and format before it picks a check by role. The module's
// check also plays the order list through on paper, which gives the scenes' start times and the
// show's length. reportLines then turns findings and course into text.
constexpr int32_t showEndOrder = 16;  // the title plays from here; the show ends when it comes back

void add(DataReport& report, Severity severity, const std::string& file, const std::string& fault,
         const std::string& mend) {
    report.findings.push_back({severity, file, fault, mend});
}

std::string number(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

const char* rebuildHint = "rebuild the file with seventy-pack build from a PNG or JPEG picture";

// Palette values above 63: the DAC has 6 bits a component.
void checkPaletteValues(const uint8_t* palette, const std::string& path, DataReport& report) {
    // One finding stands for the whole palette: the first bad byte is named and the rest are only
    // counted. Byte i belongs to entry i / 3 and component i % 3, so byte 100 is the green of
    // entry 33.
    int bad = 0, first = -1;
    for (int i = 0; i < paletteBytes; ++i)
        if (palette[i] > 63) {
            if (first < 0) first = i;
            ++bad;
        }
    if (bad == 0) return;
    static const char* const channel[] = {"red", "green", "blue"};
    add(report, Severity::error, path,
        "palette entry " + std::to_string(first / 3) + " has " + channel[first % 3] + " " +
            std::to_string(palette[first]) + ", above 63 (" + std::to_string(bad) +
            " palette values are out of the range 0..63 of the VGA DAC)",
        "write 6-bit values (8-bit values divided by 4), or " + std::string(rebuildHint));
}

// The checks compare colours after this conversion because Rgb565 keeps only five bits of red and
// blue, so different palette entries can become one colour.
Rgb565 entryColour(const uint8_t* palette, int i) {
    return paletteToRgb565(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
}

// An unweighted sum of the three components, 0..189 for values within 6 bits; the limits of the
// palette checks are on this scale. (2, 2, 4) gives 8.
int brightness(const uint8_t* palette, int i) { return palette[3 * i] + palette[3 * i + 1] + palette[3 * i + 2]; }

// The whole must not be 0; both callers pass the pixel count of a fixed area.
std::string percent(size_t part, size_t whole) { return number(100.0 * static_cast<double>(part) / static_cast<double>(whole), 0) + " %"; }

// Makes two checks in one pass: which palette entries the whole picture uses, and how much of the
// cube's area is window colour. The pixels must hold a full frame.
void checkCubePicture(const uint8_t* palette, const uint8_t* pixels, const std::string& path, DataReport& report) {
    bool used[256] = {};
    size_t inside = 0, windows = 0;
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < frameWidth; ++x) {
            const uint8_t p = pixels[y * frameWidth + x];
            used[p] = true;
            // The bounds are inclusive, so the area is 256 columns by 128 rows, 32768 pixels. The
            // entry is marked as used before this test, so a stray red in the border is reported
            // too.
            if (x < 32 || x > 287 || y < 36 || y > 163) continue;
            ++inside;
            if (entryColour(palette, p) == 0xF800) ++windows;
        }
    for (int i = 0; i < 256; ++i) {
        if (!used[i] || entryColour(palette, i) != 0xF800) continue;
        // Exactly (63, 0, 0) is the intended window marker and passes. Other entries that convert
        // to the same colour get a warning, but only when some pixel uses them.
        if (palette[3 * i] == 63 && palette[3 * i + 1] == 0 && palette[3 * i + 2] == 0) continue;
        add(report, Severity::warning, path,
            "palette entry " + std::to_string(i) + " (" + std::to_string(palette[3 * i]) + ", " +
                std::to_string(palette[3 * i + 1]) + ", " + std::to_string(palette[3 * i + 2]) +
                ") converts to the window colour 0xF800: its pixels show the cube",
            "keep (63, 0, 0) for the windows and give other reds some green or blue (2 or more)");
    }
    // Whole-number forms of "under 25 %" and "over 50 %": of 32768 pixels, fewer than 8192 or more
    // than 16384 windows give the warning, and both limits themselves pass.
    if (windows * 4 < inside || windows * 2 > inside)
        add(report, Severity::warning, path,
            "windows cover " + percent(windows, inside) +
                " of the area where the cube moves (columns 32..287, rows 36..163); it is seen only through them",
            "let the windows (palette entry (63, 0, 0); transparent pixels of a pack's picture) cover 25..50 % of "
            "that area");
}

// Transparency is judged by the converted colour and not by the palette index, so several entries
// may count as clear. A single visible pixel is enough to pass.
void checkEmblem(const uint8_t* palette, const uint8_t* pixels, int count, const std::string& path,
                 DataReport& report) {
    int clear = 0;
    for (int i = 0; i < count; ++i)
        if (entryColour(palette, pixels[i]) == 0) ++clear;
    if (clear == count)
        add(report, Severity::warning, path, "every pixel is transparent (its colour converts to 0x0000): the emblem never shows",
            "give the emblem colours other than (0..1, 0, 0..1)");
}

// Whether every pixel of each frame is `clear`; a wholly clear frame shows nothing.
void checkEmptyFrames(const uint8_t* pixels, int frameBytes, int frames, uint8_t clear, const char* what,
                      const std::string& path, DataReport& report) {
    // Frames lie one after the other, frameBytes apart, and are numbered from 0 in the messages.
    // Each empty one gets its own finding.
    for (int f = 0; f < frames; ++f) {
        const uint8_t* at = pixels + static_cast<size_t>(f) * frameBytes;
        if (std::all_of(at, at + frameBytes, [clear](uint8_t p) { return p == clear; }))
            add(report, Severity::warning, path,
                std::string(what) + " " + std::to_string(f) + " holds only index " + std::to_string(clear) +
                    " (transparent): it shows nothing",
                "draw it, or " + std::string(rebuildHint));
    }
}

// Takes the maximum over the four sides of the 32x32 picture: top row, bottom row, left column and
// right column. The corners are read twice, which does not change a maximum. An edge level of 16
// still passes.
void checkGlow(const uint8_t* pixels, const std::string& path, DataReport& report) {
    int brightest = 0;
    for (int i = 0; i < 32; ++i)
        brightest = std::max({brightest, int{pixels[i]}, int{pixels[31 * 32 + i]}, int{pixels[i * 32]}, int{pixels[i * 32 + 31]}});
    if (brightest > 16)
        add(report, Severity::warning, path,
            "the glow's edge reaches grey level " + std::to_string(brightest) + ": the blobs show square borders",
            "fade the glow to 0 at the edges");
}

// Looks for the index itself and needs no palette; one pixel of 255 anywhere in the frame is
// enough to pass.
void checkRaysPicture(const uint8_t* pixels, const std::string& path, DataReport& report) {
    if (std::none_of(pixels, pixels + framePixels, [](uint8_t p) { return p == 255; }))
        add(report, Severity::warning, path, "no pixel has index 255: the rotating rays never show",
            "mark the sky or backdrop around column 240, row 50 with index 255 (transparent pixels of a pack's picture)");
}

// The first entry of lo + 1..hi darker than the one before it, or -1 when they grow brighter.
int firstDarkerEntry(const uint8_t* palette, int lo, int hi) {
    // Equal neighbours pass, since only a strict drop counts: brightness 10, 10, 9 at entries 195,
    // 196, 197 returns 197. Entry lo is only compared against, so it is not itself returned.
    for (int i = lo + 1; i <= hi; ++i)
        if (brightness(palette, i) < brightness(palette, i - 1)) return i;
    return -1;
}

// The limit is on the sum of the components: (8, 8, 8) gives 24 and passes, (9, 8, 8) warns. Only
// the first drop in the ramp is reported, so mending it may bring up a later one.
void checkGreetsPalette(const uint8_t* palette, const std::string& path, DataReport& report) {
    if (brightness(palette, 0) > 24)
        add(report, Severity::warning, path, "entry 0, the outline colour, is not near black",
            "make entry 0 near black, such as (2, 2, 4)");
    if (const int i = firstDarkerEntry(palette, 195, 226); i >= 0)
        add(report, Severity::warning, path, "entries 195..226, the stella object's ramp, grow darker at entry " + std::to_string(i),
            "make 195..226 one ramp from dark to bright");
}

// Stricter about black than the greetings' palette: a sum of 6, such as (2, 2, 2), is the most
// that passes. Entry 255 lies outside the ramp and may have any brightness.
void checkTunnelPalette(const uint8_t* palette, const std::string& path, DataReport& report) {
    if (brightness(palette, 0) > 6)
        add(report, Severity::warning, path, "entry 0 is not black: the tunnel's far end and the fade-out show it",
            "make entry 0 (0, 0, 0)");
    if (const int i = firstDarkerEntry(palette, 0, 254); i >= 0)
        add(report, Severity::warning, path,
            "entries 0..254 are not one ramp from black to bright: entry " + std::to_string(i) + " is darker than entry " +
                std::to_string(i - 1),
            "make entries 0..254 grow brighter step by step");
}

void checkTunnelPicture(const uint8_t* pixels, const std::string& path, DataReport& report) {
    // The area is 192 of 320 columns and 120 of 200 rows, 60 % of the screen in either direction,
    // which makes 23040 pixels.
    size_t inside = 0, open = 0;
    for (int y = 40; y < 160; ++y)
        for (int x = 64; x < 256; ++x) {
            ++inside;
            if (pixels[y * frameWidth + x] == 255) ++open;
        }
    // Open pixels must make up three quarters of the area without a division: 17280 of the 23040
    // pass, 17279 warn.
    if (open * 4 < inside * 3)
        add(report, Severity::warning, path,
            "index 255 (where the tunnel shows) covers only " + percent(open, inside) +
                " of the middle 60 % of the screen",
            "leave the middle of the picture open: index 255 (transparent pixels of a pack's picture)");
}

void checkBubble(const uint8_t* pixels, const std::string& path, DataReport& report) {
    // The limit follows from the sum in the message: 127 + 2.5 x 50 = 252 stays within a ramp
    // ending at entry 254, while 51 would give 254.5. The pixels must be the full 32x32.
    const uint8_t largest = *std::max_element(pixels, pixels + 1024);
    if (largest > 50)
        add(report, Severity::warning, path,
            "values reach " + std::to_string(largest) + "; added up to 2.5 times to index 127 they pass the ramp's end",
            "keep the bubble's values within 0..50");
}

// The object files: the loader's own checks, then what the scenes need of them.
void checkObject(const std::string& name, const std::string& path, const std::vector<uint8_t>& bytes, DataReport& report) {
    // A load failure is recorded as an error and ends the check, as there is no object to look
    // into. After a successful load the remaining tests run on regardless of one another, so one
    // file can get several findings. Distances of the first viewpoint are judged by file name:
    // rimb.3dr is exempt, the others warn at 512 or less, and stella.3dr also warns below 762.
    Object3D object;
    try {
        loadObject3D(path, bytes, object, 512);
    } catch (const StartupError& e) {
        std::string what = e.what();
        // findingLine puts the path in front again, so a message that already starts with it loses
        // that prefix; otherwise the path would appear twice.
        if (what.rfind(path + ": ", 0) == 0) what = what.substr(path.size() + 2);
        add(report, Severity::error, path, what,
            "export the object again, or rebuild it with seventy-pack build from a Wavefront OBJ file");
        return;
    }
    size_t vertices = 0, faces = 0;
    bool finite = true;
    for (const SubObject& mesh : object.meshes) {
        vertices += mesh.vertexCount;
        faces += mesh.faceCount;
        // x86 float-to-integer conversion gives INT32_MIN for NaN, infinities and values out of
        // range, so that value serves as the mark of a bad number. However many vertices have it,
        // the file gets one finding.
        for (const Vertex& v : mesh.vertices)
            if (v.x == INT32_MIN || v.y == INT32_MIN || v.z == INT32_MIN || v.nx == INT32_MIN || v.ny == INT32_MIN ||
                v.nz == INT32_MIN)
                finite = false;
    }
    if (!finite)
        add(report, Severity::error, path, "a vertex position or normal is not a finite number (NaN or infinite)",
            "give every vertex finite coordinates and a unit normal");
    // What a scene asks of one object file. `required` decides the severity: three meshes in
    // scena.3dr are an error, three in cubi.3dr only a warning.
    struct Need {
        const char* name;
        size_t meshes;
        bool required;
        const char* why;
    };
    static const Need needs[] = {
        {"cubi.3dr", 4, false, "one for each quarter of the picture cube"},
        {"scena.3dr", 4, true, "the scene textures mesh 0 and sways mesh 3"},
    };
    // The left side is a std::string, so this compares the text of the names and not pointers.
    // Files absent from the table have no minimum here.
    for (const Need& need : needs)
        if (name == need.name && object.meshes.size() < need.meshes)
            add(report, need.required ? Severity::error : Severity::warning, path,
                "has " + std::to_string(object.meshes.size()) + " meshes; the scene needs at least " +
                    std::to_string(need.meshes) + " (" + need.why + ")",
                "give the object at least " + std::to_string(need.meshes) + " meshes (OBJ objects or groups)");
    // The bouncing object's scene sets a viewpoint of its own; the others start from the file's.
    if (name != "rimb.3dr" && object.viewpoints[0].viewDistance <= 512)
        add(report, Severity::warning, path,
            "its loaded viewing distance " + std::to_string(object.viewpoints[0].viewDistance) +
                " is no more than the object's half-size (512): the view starts inside it",
            "move the first viewpoint's eye further from its target (seventy-pack build's distance = 1000 or more)");
    else if (name == "stella.3dr" && object.viewpoints[0].viewDistance < 150 + 512 + 100)
        add(report, Severity::warning, path,
            "its loaded viewing distance " + std::to_string(object.viewpoints[0].viewDistance) +
                " is not well above 662: the scene brings it up to 512 nearer and draws a silhouette 100 nearer still",
            "move the viewpoint's eye further from its target");
    // Face counts are summed over the meshes, so splitting an object into more meshes does not
    // avoid this warning.
    if (faces > 65536)
        add(report, Severity::warning, path,
            "has " + std::to_string(faces) + " faces and " + std::to_string(vertices) +
                " vertices: its scene will make few frames a second",
            "simplify the mesh (the show's own objects have up to about 20000 faces)");
}

// Another tracker's module named demo.s3m: said by its signature.
const char* otherTracker(const std::vector<uint8_t>& bytes) {
    // Checks the length before comparing, so a file that ends before the signature simply does not
    // match.
    auto at = [&](size_t offset, const char* text) {
        const size_t n = std::strlen(text);
        return bytes.size() >= offset + n && std::memcmp(bytes.data() + offset, text, n) == 0;
    };
    // A match only names the foreign format for the message. The null answer means "not recognised
    // as another format" and leaves it to readS3mSong to decide whether the bytes are a playable
    // module.
    if (at(0, "Extended Module: ")) return "a FastTracker 2 module (XM)";
    if (at(0, "IMPM")) return "an Impulse Tracker module (IT)";
    if (at(0, "MPTM")) return "an OpenMPT module (MPTM)";
    // A 31-sample MOD has its mark after a 20-byte title, 31 sample headers of 30 bytes, 2 more
    // bytes and a 128-byte order table: 20 + 930 + 2 + 128 = 1080.
    if (at(1080, "M.K.") || at(1080, "M!K!") || at(1080, "FLT4") || at(1080, "8CHN") || at(1080, "6CHN"))
        return "a ProTracker module (MOD)";
    if (at(0, "MTM")) return "a MultiTracker module (MTM)";
    if (at(0, "if") || at(0, "JN")) return "a Composer 669 module (669)";
    if (at(0x2C, "SCRM")) return nullptr;
    return nullptr;
}

// Indexed by the same scene number as lastOrder in sceneRuns, so both lists must keep the same
// order and length. checkCourse counts ten scenes as well.
const char* const sceneNames[] = {"picture cube", "bouncing object", "grey bar", "floor and ceiling", "still picture",
                                  "elliptic tube", "fettu", "scena", "stella", "tunnel"};

// Whether scene k's loop runs at (position, row): the chain's conditions.
bool sceneRuns(int k, int32_t position, int32_t row) {
    // The last order on which scene k still runs. Scenes 1 and 2 share order 2, divided by the row
    // test: at row 59 scene 1 runs, at row 60 it gives way to scene 2. In the same way scene 4
    // ends at row 16 of order 6 and scene 5 takes over. There is no lower bound, because
    // checkCourse asks about a scene only once the one before it has ended.
    static const int32_t lastOrder[] = {1, 2, 2, 5, 6, 7, 9, 11, 13, 15};
    if (position > lastOrder[k]) return false;
    if (k == 1) return row < 60;
    if (k == 4) return row < 16;
    return true;
}

// Follows the song row by row without making sound: first the title's section, then the scenes
// from the first wrap until order 16 comes round again. It adds up the time of the rows, notes
// when scenes change and gathers the W values the scenes depend on. The song must already have
// been accepted by readS3mSong, since header bytes are read directly.
void checkCourse(const S3mSong& song, const std::vector<uint8_t>& bytes, const std::string& path, DataReport& report) {
    // Starting speed and tempo come from the module's header; a speed of 0 and a tempo below 32
    // fall back to 6 and 125.
    double speed = bytes[0x31] ? bytes[0x31] : 6, tempo = bytes[0x32] >= 32 ? bytes[0x32] : 125;
    // Play begins at the title's section, or at the front of the order list when nothing is
    // playable from order 16 on. Only when both fail is the song an error and the course given up.
    int32_t order = s3mPlayableOrder(song, showEndOrder);
    if (order < 0) order = s3mPlayableOrder(song, 0);
    if (order < 0) {
        add(report, Severity::error, path, "the order list holds no pattern to play",
            "put the song's patterns in the order list");
        return;
    }
    if (s3mPlayableOrder(song, showEndOrder) != showEndOrder)
        add(report, Severity::warning, path,
            "order 16 holds no pattern (the order list has " + std::to_string(song.orders.size()) +
                " entries): the title plays from order " + std::to_string(order),
            "give the title its own closing section at orders 16 and 17, ended by an end marker (255)");
    // `title` stays true until the first wrap, and lastOrder at -1 keeps the very first row from
    // counting as one.
    bool title = true, ended = false;
    int32_t row = 0, lastOrder = -1, lastRow = -1;
    double clock = 0, titleEnd = 0;
    int scene = 0;
    // -1 means "not reached yet" in both lists, since 0 is a possible time.
    std::vector<double> starts(10, -1), ends(10, -1);
    std::set<int> greetings;  // order * 16 + value of the W met on orders 12 and 13
    bool inverted = false;
    // The course ends at order 16 after the title, or, when it never does, after this many rows.
    for (long step = 0; step < 200000; ++step) {
        // Any step back counts as a wrap: to an earlier order, or to an earlier row of the same
        // order. Going from order 17, row 63 to order 0, row 0 ends the title. Later steps back
        // have no effect, because `title` is false by then.
        const bool wrapped = lastOrder >= 0 && (order < lastOrder || (order == lastOrder && row < lastRow));
        if (wrapped && title) {
            title = false;
            titleEnd = clock;
        }
        // Tested before the row's time is added, so the clock stops at the moment order 16 is
        // reached.
        if (!title && order >= showEndOrder) {
            ended = true;
            break;
        }
        // The row information may be null, so each use below tests it first; such a row still
        // takes its time on the clock.
        const S3mRowInfo* info = s3mRowInfo(song, song.orders[static_cast<size_t>(order)], row);
        if (!title) {
            // A loop and not a single test, because a jump can end several scenes on one row. From
            // scene 0 straight to order 8, scenes 0 to 5 end together, scenes 1 to 5 start and end
            // at the same clock and so have length 0, and scene 6 takes over.
            while (scene < 10 && !sceneRuns(scene, order, row)) {
                if (starts[scene] < 0) starts[scene] = clock;
                ends[scene] = clock;
                ++scene;
            }
            // Only the first row of a scene sets its start; the following rows find it set
            // already.
            if (scene < 10 && starts[scene] < 0) starts[scene] = clock;
            if (info != nullptr && info->sync >= 0) {
                // Order and value share one number: W03 on order 12 is 12 x 16 + 3 = 195. Values
                // are capped at 15 because 16 on order 12 would give 208, the number of W00 on
                // order 13.
                if (order == 12 || order == 13) greetings.insert(order * 16 + std::min<int>(info->sync, 15));
                if ((order == 14 || order == 15) && info->sync == 1) inverted = true;
            }
        }
        // Speed and tempo changes are taken in before the clock moves, so they already count for
        // the row they stand on and then stay in force.
        if (info != nullptr && info->speed) speed = info->speed;
        if (info != nullptr && info->tempo) tempo = info->tempo;
        // A row lasts `speed` ticks of 2.5 / tempo seconds: at speed 6 and tempo 125 that is 0.12
        // s, or 7.68 s for a pattern of 64 rows.
        clock += speed * 2.5 / tempo;
        lastOrder = order;
        lastRow = row;
        int32_t next = order, nextRow = row + 1;
        // A jump and a break on one row work together: the jump gives the order, the break the
        // row. A jump alone lands on row 0, a break alone on the following order.
        if (info != nullptr && (info->jumpOrder >= 0 || info->breakRow >= 0)) {
            next = info->jumpOrder >= 0 ? info->jumpOrder : order + 1;
            nextRow = info->breakRow >= 0 ? info->breakRow : 0;
        } else if (nextRow >= s3mRowsPerPattern) {
            next = order + 1;
            nextRow = 0;
        }
        // Moves on to an order that can be played. When none follows, the song restarts at the
        // front and row 0, dropping any break row; the wrap test sees that on the next step.
        int32_t playable = s3mPlayableOrder(song, next);
        if (playable < 0) {
            playable = s3mPlayableOrder(song, 0);
            nextRow = 0;
        }
        order = playable;
        row = nextRow;
    }
    // No wrap within the step limit. Returning here leaves the scene list empty, which makes
    // reportLines leave out the course.
    if (title) {
        add(report, Severity::warning, path,
            "the song never wraps to its first order: the title plays until Escape and no scene follows",
            "end the song with an end marker (255) after its last order");
        return;
    }
    report.scenes.push_back({"title picture", 0, titleEnd});
    for (int k = 0; k < 10; ++k) {
        // Scenes the music did not get to are left out of the report.
        if (starts[k] < 0) continue;
        // A scene still running when the loop stopped has no end of its own and lasts until the
        // final clock. That is the usual case for the tunnel, since reaching order 16 leaves the
        // loop before the scenes are tested.
        const double until = ends[k] >= 0 ? ends[k] : clock;
        report.scenes.push_back({sceneNames[k], starts[k], until - starts[k]});
    }
    report.showEnds = ended;
    // Counted from the title's first row, so the title's time is part of the length.
    report.showSeconds = clock;
    if (!ended)
        add(report, Severity::warning, path,
            "after the title the music never reaches order 16: the show does not end by itself",
            "let orders 0..15 lead on to order 16 (no jump back below it)");
    // Order 12 stands for greeting frames 0..3 and order 13 for 4..7: a missing W02 on order 13
    // means frame 2 + 4 x 1 = 6. Up to eight separate warnings can come from here.
    for (int o = 12; o <= 13; ++o)
        for (int value = 0; value <= 3; ++value)
            if (!greetings.count(o * 16 + value))
                add(report, Severity::warning, path,
                    "order " + std::to_string(o) + " has no W0" + std::to_string(value) + ": stella's greeting frame " +
                        std::to_string(value + 4 * (o - 12)) + " never shows",
                    "put a W command with info 0" + std::to_string(value) + " on a row of order " + std::to_string(o) +
                        " (rows " + std::to_string(16 * value) + " by the plan)");
    if (!inverted)
        add(report, Severity::warning, path, "no W01 on orders 14 and 15: the tunnel's palette never inverts",
            "put W01 on strong accents of orders 14 and 15, and a W with another value right after each");
}

// Foreign formats are tested first, so that the user reads which kind of module it is instead of a
// parser's complaint. The course is followed only for a song that was read without error.
void checkModule(const std::string& path, const std::vector<uint8_t>& bytes, DataReport& report) {
    if (const char* other = otherTracker(bytes)) {
        add(report, Severity::error, path,
            std::string("not a playable Scream Tracker 3 module: it is ") + other +
                "; the show follows the S3M order list, rows and W sync commands, which other formats store otherwise",
            "save the song as a Scream Tracker 3 module (.s3m) in your tracker");
        return;
    }
    S3mSong song;
    std::string error;
    if (!readS3mSong(bytes, song, error)) {
        add(report, Severity::error, path, "not a playable Scream Tracker 3 module: " + error,
            "save the song again as a Scream Tracker 3 module (.s3m)");
        return;
    }
    checkCourse(song, bytes, path, report);
}

// The bytes of a picture or palette file: what the show reads, the file's size and the faults.
bool readPicture(const std::string& path, size_t wanted, std::vector<uint8_t>& bytes, uint64_t& size,
                 DataReport& report) {
    InputFile file;
    std::string fault;
    if (!openInputFile(path, file, fault)) {
        add(report, Severity::error, path, fault, "put the file in place (seventy-pack build makes a whole data folder)");
        return false;
    }
    bytes.resize(wanted);
    size_t got = 0;
    // A read may deliver fewer bytes than asked, so reading goes on until the buffer is full or a
    // read brings nothing, which means the end of the file.
    while (got < wanted) {
        size_t n = 0;
        if (!readInput(file, bytes.data() + got, wanted - got, n, fault)) {
            add(report, Severity::error, path, fault, "replace the file with a readable one");
            return false;
        }
        if (n == 0) break;
        got += n;
    }
    // The larger of the two is kept, so `size` is at least the number of bytes really read.
    size = std::max<uint64_t>(file.size, got);  // a file of /proc says 0
    // Reported here with a false result, so checkDataFolder skips checkDataFile and the fault is
    // not listed twice.
    if (got < wanted) {
        add(report, Severity::error, path,
            "file too short: needs at least " + std::to_string(wanted) + " bytes, has " + std::to_string(got),
            rebuildHint);
        return false;
    }
    return true;
}

}  // namespace

const std::vector<DataFile>& dataFiles() {
    using R = DataRole;
    // A row holds name, role, whether a palette comes first, then width, height and number of
    // frames. The sizes are 0 for palette files, which have no pixels, and for objects and
    // modules, which have no fixed length. The order of the rows is the order of the findings. A
    // cube picture, emblem or palette role needs the palette flag set, because its check reads the
    // palette without testing for null.
    static const std::vector<DataFile> files = {
        {"bite.raw", R::cubePicture, true, 320, 200, 1},     {"blob.raw", R::glow, false, 32, 32, 1},
        {"bolla.raw", R::bubble, false, 32, 32, 1},          {"creds.raw", R::creditPanels, false, 320, 100, 4},
        {"croc.raw", R::brightnessTexture, true, 256, 256, 1}, {"cubi.3dr", R::object, false, 0, 0, 0},
        {"demo.s3m", R::module, false, 0, 0, 0},             {"fettu.3dr", R::object, false, 0, 0, 0},
        {"greets.pal", R::greetsPalette, true, 0, 0, 0},     {"greets.raw", R::greetingFrames, false, 120, 30, 8},
        {"head.raw", R::indexedPicture, true, 640, 480, 1},  {"lick.raw", R::cubePicture, true, 320, 200, 1},
        {"maid.raw", R::stellaPicture, false, 320, 200, 1},  {"rimb.3dr", R::object, false, 0, 0, 0},
        {"ritual.raw", R::emblem, true, 40, 25, 1},          {"scena.3dr", R::object, false, 0, 0, 0},
        {"sctext1.raw", R::hiColorTexture, true, 256, 256, 1}, {"sctext2.raw", R::hiColorTexture, true, 256, 256, 1},
        {"sctext3.raw", R::hiColorTexture, true, 256, 256, 1}, {"sdru.raw", R::indexedPicture, true, 320, 200, 1},
        {"shot.raw", R::cubePicture, true, 320, 200, 1},     {"stella.3dr", R::object, false, 0, 0, 0},
        {"text.raw", R::brightnessTexture, true, 256, 256, 1}, {"text1.raw", R::hiColorTexture, true, 256, 256, 1},
        {"text2.raw", R::hiColorTexture, true, 256, 256, 1}, {"text3.raw", R::hiColorTexture, true, 256, 256, 1},
        {"text4.raw", R::hiColorTexture, true, 256, 256, 1}, {"textfet.raw", R::hiColorTexture, true, 256, 256, 1},
        {"title.raw", R::cubePicture, true, 320, 200, 1},    {"tunna.pal", R::tunnelPalette, true, 0, 0, 0},
        {"tunna.raw", R::tunnelPicture, false, 320, 200, 1}, {"zampa.raw", R::cornerSprite, false, 32, 32, 1},
    };
    return files;
}

// Matches the exact name, case included, and gives null for an unknown one. The pointer goes into
// the static table, so it stays valid and must not be freed.
const DataFile* findDataFile(const std::string& name) {
    for (const DataFile& f : dataFiles())
        if (name == f.name) return &f;
    return nullptr;
}

// Palette plus pixels of all frames: bite.raw needs 768 + 320 x 200 = 64768 bytes, creds.raw 320 x
// 100 x 4 = 128000. Objects and modules give 0, which is no usable minimum for them.
size_t dataFileBytes(const DataFile& file) {
    return (file.palette ? paletteBytes : 0) + static_cast<size_t>(file.width) * file.height * file.frames;
}

bool hiColorRole(DataRole role) {
    return role == DataRole::cubePicture || role == DataRole::hiColorTexture || role == DataRole::emblem;
}

// Warnings alone leave this false.
bool DataReport::errors() const {
    return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.severity == Severity::error; });
}

// Only warnings carry their severity in the text; a line without that word is an error.
std::string findingLine(const Finding& f) {
    return f.file + ": " + (f.severity == Severity::warning ? "warning: " : "") + f.fault + " (to mend: " + f.mend + ")";
}

// `bytes` needs to hold only the part the show reads, while `size` is the length of the whole
// file, so the two may differ. Objects and modules branch off first because the fixed byte count
// does not apply to them.
void checkDataFile(const DataFile& file, const std::string& path, const std::vector<uint8_t>& bytes, uint64_t size,
                   DataReport& report) {
    if (file.role == DataRole::object) return checkObject(file.name, path, bytes, report);
    if (file.role == DataRole::module) return checkModule(path, bytes, report);
    const size_t wanted = dataFileBytes(file);
    if (bytes.size() < wanted) {
        add(report, Severity::error, path,
            "file too short: needs at least " + std::to_string(wanted) + " bytes, has " + std::to_string(bytes.size()),
            rebuildHint);
        return;
    }
    // The length test above makes these comparisons stay inside the buffer, the shortest file in
    // the table being 768 bytes. A match ends the check, since compressed data read as palette and
    // pixels would only bring misleading findings.
    static const uint8_t pngSignature[] = {0x89, 'P', 'N', 'G'}, jpegSignature[] = {0xFF, 0xD8, 0xFF};
    if (std::equal(pngSignature, pngSignature + 4, bytes.begin()) || std::equal(jpegSignature, jpegSignature + 3, bytes.begin())) {
        add(report, Severity::error, path, "holds a PNG or JPEG picture, not the show's raw palette and pixel bytes",
            "name the picture in a pack's manifest and build the folder with seventy-pack build");
        return;
    }
    // Extra bytes are only a warning. The comparison also keeps the unsigned subtraction in the
    // message from wrapping.
    if (size > wanted)
        add(report, Severity::warning, path,
            std::to_string(size - wanted) + " bytes after the " + std::to_string(wanted) + " the show reads are ignored",
            "cut the file to " + std::to_string(wanted) + " bytes");
    // The palette, where the file has one, comes first and the pixels follow it directly; without
    // one the pixels start at byte 0.
    const uint8_t* palette = file.palette ? bytes.data() : nullptr;
    const uint8_t* pixels = bytes.data() + (file.palette ? paletteBytes : 0);
    if (palette) checkPaletteValues(palette, path, report);
    // Roles that fall to the default, such as the textures, have no check of their own beyond
    // size, format and palette range.
    switch (file.role) {
        case DataRole::cubePicture: checkCubePicture(palette, pixels, path, report); break;
        case DataRole::emblem: checkEmblem(palette, pixels, file.width * file.height, path, report); break;
        // The frame sizes and counts here repeat the table's, 320 x 100 = 32000 and 4, so a change
        // to a row there must be made here too. The same goes for the greeting frames (120 x 30 =
        // 3600) and the sprite.
        case DataRole::creditPanels: checkEmptyFrames(pixels, 32000, 4, 255, "panel", path, report); break;
        case DataRole::greetingFrames: checkEmptyFrames(pixels, 3600, 8, 255, "frame", path, report); break;
        case DataRole::cornerSprite: checkEmptyFrames(pixels, 1024, 1, 0, "sprite", path, report); break;
        case DataRole::glow: checkGlow(pixels, path, report); break;
        case DataRole::stellaPicture: checkRaysPicture(pixels, path, report); break;
        case DataRole::greetsPalette: checkGreetsPalette(palette, path, report); break;
        case DataRole::tunnelPalette: checkTunnelPalette(palette, path, report); break;
        case DataRole::tunnelPicture: checkTunnelPicture(pixels, path, report); break;
        case DataRole::bubble: checkBubble(pixels, path, report); break;
        default: break;
    }
}

// Goes on to the next file after one that cannot be read, so a single run covers the whole folder.
// Without the title, head.raw is neither opened nor reported missing.
DataReport checkDataFolder(const std::string& folder, bool withTitle) {
    DataReport report;
    for (const DataFile& file : dataFiles()) {
        if (!withTitle && std::strcmp(file.name, "head.raw") == 0) continue;
        // Built in the stored form so that assetPath makes the path: folder "data" and bite.raw
        // give "data/dati/bite.raw".
        const std::string stored = std::string("dati\\") + file.name;
        const std::string path = assetPath(folder, stored.c_str());
        std::vector<uint8_t> bytes;
        uint64_t size = 0;
        // Objects and modules are read whole, up to their largest size, because their length is
        // not known beforehand; the other files are read only as far as the table says.
        if (file.role == DataRole::object || file.role == DataRole::module) {
            const bool object = file.role == DataRole::object;
            std::string fault;
            if (!readWholeFile(path, object ? object3DLargestFileBytes : s3mLargestModuleBytes,
                               object ? "an object file" : "a Scream Tracker 3 module", bytes, fault)) {
                add(report, Severity::error, path, fault,
                    std::string("put a readable ") + (object ? "object" : "module") +
                        " in place (seventy-pack build makes a whole data folder)");
                continue;
            }
            size = bytes.size();
        } else if (!readPicture(path, dataFileBytes(file), bytes, size, report)) {
            continue;
        }
        checkDataFile(file, path, bytes, size, report);
    }
    return report;
}

std::vector<std::string> reportLines(const DataReport& report, const std::string& modulePath) {
    std::vector<std::string> lines;
    for (const Finding& f : report.findings) lines.push_back(findingLine(f));
    // No scenes means that the course was not followed to the end of the title, so the findings
    // stand alone.
    if (report.scenes.empty()) return lines;
    // Minutes and seconds with one decimal: 125.5 s has 125 whole seconds, so 2 minutes, a padding
    // zero because 5 is below 10, and 125.5 - 120 = 5.5, giving "2:05.5".
    auto clock = [](double seconds) {
        const int whole = static_cast<int>(seconds);
        return std::to_string(whole / 60) + ":" + (whole % 60 < 10 ? "0" : "") + number(seconds - whole / 60 * 60, 1);
    };
    char line[160];
    std::snprintf(line, sizeof line, "%s: course: %-18s %8s %8s", modulePath.c_str(), "scene", "start", "length");
    lines.push_back(line);
    // The length takes seven columns plus the unit "s", which lines it up with the eight columns
    // of the heading.
    for (const SceneSpan& s : report.scenes) {
        std::snprintf(line, sizeof line, "%s: course: %-18s %8s %7ss", modulePath.c_str(), s.scene.c_str(),
                      clock(s.start).c_str(), number(s.length, 1).c_str());
        lines.push_back(line);
    }
    lines.push_back(modulePath + ": course: the show lasts " + clock(report.showSeconds) +
                    (report.showEnds ? " and ends at order 16" : " (the show does not end by itself: up to the last order played)"));
    return lines;
}
