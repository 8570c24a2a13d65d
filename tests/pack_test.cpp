// Content packs: building, extracting and playing them, and the hostile sources a pack may hold.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <cstring>

#include "driver/datacheck.h"
#include "engine3d/loader.h"
#include "manifest.h"
#include "pack_objects.h"
#include "pack_pictures.h"
#include "picture_io.h"
#include "music_builder.h"
#include "program_run.h"
#include "zip.h"
#include "zip_builder.h"

using namespace programrun;
namespace fs = std::filesystem;

namespace {

// Runs the pack tool through the shell. Its error stream is merged into the output, so tests can
// look for fault lines in out. Paths inside the arguments must already be quoted by the caller.
RunResult pack(const std::string& arguments) { return runCommand("'" SEVENTY_PACK_BINARY "' " + arguments + " 2>&1"); }

std::vector<uint8_t> textBytes(const std::string& s) { return {s.begin(), s.end()}; }

// Makes the parent folders first, since opening a stream creates none. The stream is a temporary
// that closes at the end of the statement, so the text is on disk before any command started
// afterwards reads it.
void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A snapshot of a headless run from `folder` at `seconds` after starting at `order`.
// The frame `seconds` after the start of `order` (the tune's orders last 7.68 s, the title's two 15.36 s;
// the times of the run are the show's own).
std::vector<uint8_t> frameOf(const fs::path& folder, int order, const char* seconds, const fs::path& out) {
    // The order number is part of the prefix, so the search below can tell this run's picture from
    // those of other orders in the same folder.
    const std::string prefix = (out / ("s" + std::to_string(order))).string();
    // Time of the wanted frame on the run's own clock, in milliseconds. Order 6 at "0.5" gives
    // 15360 + 46080 + 500 = 61940.
    const int64_t at = 15360 + 7680 * order + std::llround(std::stod(seconds) * 1000);
    // Writes milliseconds as decimal seconds with exactly three decimals. Adding 1000 and dropping
    // the first digit keeps the leading zeros: 62040 has remainder 40, which becomes "1040", then
    // "040", so the text is "62.040" and not "62.40".
    auto text = [](int64_t ms) { return std::to_string(ms / 1000) + "." + std::to_string(1000 + ms % 1000).substr(1); };
    // The run stops 100 ms after the snapshot time, which leaves it room to write the picture. Its
    // exit status and output are dropped, so a failed run shows only as an empty result from this
    // function.
    runCommand("'" SEVENTY_BINARY "' --data=" + programrun::quoted(folder) + " --headless --start=" + std::to_string(order) +
               " --snapshot=" + text(at) + " --stop-after=" + text(at + 100) + " --snapshot-prefix=" + programrun::quoted(prefix) + " >/dev/null 2>&1");
    // The program adds the time to the file name, so the picture is found by its prefix. The "-"
    // belongs to the comparison: without it "s1" would also match a picture of order 16.
    for (const auto& e : fs::directory_iterator(out))
        if (e.path().string().rfind(prefix + "-", 0) == 0) {
            std::vector<uint8_t> bytes = readFile(e.path());
            // Removed once read, because callers may ask for the same order in the same folder
            // again, as the sample pack test does. A picture left behind could be taken for the
            // one of the next run.
            fs::remove(e.path());
            return bytes;
        }
    // No picture was written. Callers must check for empty before comparing, since two failed runs
    // would compare as equal frames.
    return {};
}

// A picture of w x h RGBA pixels from a function of the position.
template <typename F>
DecodedPicture pictureOf(uint32_t w, uint32_t h, F rgbaAt) {
    // Pixels are appended row by row from the top, four bytes each, so rgba ends up with w * h * 4
    // bytes. No palette is filled in, which the exact = true check further down relies on.
    DecodedPicture p;
    p.width = w;
    p.height = h;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const std::array<uint8_t, 4> c = rgbaAt(x, y);
            p.rgba.insert(p.rgba.end(), c.begin(), c.end());
        }
    return p;
}

// Colour of palette entry i as the show converts it. The file must begin with its palette of 256
// entries, three bytes each, so i runs from 0 to 255 and the pixels start at byte 768.
Rgb565 entryOf(const std::vector<uint8_t>& file, int i) { return paletteToRgb565(file[3 * i], file[3 * i + 1], file[3 * i + 2]); }

}  // namespace

// The generated folder goes out as sources and comes back byte for byte.
TEST(PackExtract, TheShowsFolderBuildsBackByteForByte) {
    const fs::path dir = freshFolder("pack-extract");
    RunResult out = pack("extract '" SEVENTY_DATA_DIR "/dati' " + programrun::quoted(dir / "src"));
    ASSERT_EQ(out.status, 0) << out.out;
    EXPECT_TRUE(fs::exists(dir / "src" / "pictures" / "lick.png"));
    EXPECT_TRUE(fs::exists(dir / "src" / "objects" / "cubi.obj"));
    // The manifest built from here is the one that extract wrote beside the sources, so the round
    // trip covers the manifest writer as well as the picture and object converters.
    RunResult built = pack("build " + programrun::quoted(dir / "src" / "pack.toml") + " " + programrun::quoted(dir / "out"));
    ASSERT_EQ(built.status, 0) << built.out;
    for (const DataFile& f : dataFiles()) {
        const std::vector<uint8_t> original = readFile(fs::path(SEVENTY_DATA_DIR) / "dati" / f.name);
        // Two empty vectors compare equal, so an original without bytes has to stop the test
        // before the comparison can pass for nothing.
        ASSERT_FALSE(original.empty()) << f.name;
        EXPECT_TRUE(original == readFile(dir / "out" / "dati" / f.name)) << f.name << " differs after extract and build";
    }
}

// The sample pack: built from the sources made by code, checked clean, played headless; its
// frames differ from the show's in the scenes whose files it replaces and in no other.
TEST(PackBuild, TheSamplePackBuildsChecksAndPlays) {
    const fs::path dir = freshFolder("pack-sample");
    RunResult built = pack("build '" SEVENTY_SAMPLE_PACK "/pack.toml' " + programrun::quoted(dir));
    ASSERT_EQ(built.status, 0) << built.out;
    RunResult check = runCommand("'" SEVENTY_BINARY "' --check-data=" + programrun::quoted(dir) + " 2>&1");
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out.find("warning"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("the show lasts 2:18.2 and ends at order 16"), std::string::npos) << check.out;
    // Both commands merge their error stream into the output, so this compares warnings and errors
    // too, not just the normal lines.
    EXPECT_EQ(pack("check " + programrun::quoted(dir)).out, check.out) << "the two commands say the same";
    struct Moment {
        int order;
        const char* seconds;
        bool replaced;
    };
    // The last moment expects equal frames, so it also needs two separate runs to draw the same
    // picture byte for byte. Order 8 at 1 s is 15360 + 61440 + 1000 = 77800 ms into each run.
    const Moment moments[] = {{0, "3", true}, {2, "2", true}, {6, "0.5", true}, {8, "1", false}};
    for (const Moment& m : moments) {
        // Both runs write to the same folder with the same prefix. That works because the first
        // call has finished and removed its picture before the second one starts.
        const std::vector<uint8_t> ours = frameOf(dir, m.order, m.seconds, dir), shows = frameOf(SEVENTY_DATA_DIR, m.order, m.seconds, dir);
        ASSERT_FALSE(ours.empty()) << "order " << m.order;
        ASSERT_FALSE(shows.empty()) << "order " << m.order;
        EXPECT_EQ(ours != shows, m.replaced) << "order " << m.order;
    }
    // The same pack as one zip file.
    std::vector<ZipFile> files;
    // Every file goes in below "sample/", so pack.toml is not at the top of the archive and the
    // build has to find it one folder down. The .stamp file is left out, as it is not a source of
    // the pack.
    for (const auto& e : fs::recursive_directory_iterator(SEVENTY_SAMPLE_PACK))
        if (e.is_regular_file() && e.path().filename() != ".stamp") {
            const std::vector<uint8_t> bytes = readFile(e.path());
            files.push_back({"sample/" + fs::relative(e.path(), SEVENTY_SAMPLE_PACK).string(), std::string(bytes.begin(), bytes.end())});
        }
    ASSERT_TRUE(writeTestFile((dir / "sample.zip").string(), makeZip(files)));
    RunResult zipped = pack("build " + programrun::quoted(dir / "sample.zip") + " " + programrun::quoted(dir / "zipped"));
    ASSERT_EQ(zipped.status, 0) << zipped.out;
    for (const DataFile& f : dataFiles())
        EXPECT_TRUE(readFile(dir / "dati" / f.name) == readFile(dir / "zipped" / "dati" / f.name)) << f.name;
}

// The first part calls the manifest reader directly, one fault per case; the last part runs the
// whole command on the first bad manifest to see the exit status and that no data folder appears.
TEST(PackManifest, SourcesOutsideThePacksFolderAreRefused) {
    const fs::path dir = freshFolder("pack-manifest");
    // The picture holds just "x". Reading a manifest checks paths and settings without decoding
    // the sources, so this is enough even for the good manifest below.
    writeText(dir / "pack" / "pictures" / "a.png", "x");
    // This file really exists next to the pack's folder, so a refusal must come from the path
    // rules and not from a missing file.
    writeText(dir / "secret.png", "x");
    // The link's own path has no ".." and lies inside the pack, so only following it shows that
    // the target is outside.
    fs::create_symlink(dir / "secret.png", dir / "pack" / "pictures" / "link.png");
    struct Case {
        std::string toml, fault;
    };
    // The second path goes down into a real folder before it climbs, so looking only at the start
    // of a path would miss it. In the backslash case the four backslashes here are two in the TOML
    // text and one in the path it stands for.
    const Case cases[] = {
        {"[files]\n\"lick.raw\" = \"../secret.png\"\n", "climbs out with \"..\""},
        {"[files]\n\"lick.raw\" = \"pictures/../../secret.png\"\n", "climbs out with \"..\""},
        {"[files]\n\"lick.raw\" = \"" + (dir / "secret.png").string() + "\"\n", "is an absolute path"},
        {"[files]\n\"lick.raw\" = \"pictures\\\\a.png\"\n", "backslash"},
        {"[files]\n\"lick.raw\" = \"pictures/link.png\"\n", "leads out of the pack's folder through a link"},
        {"[files]\n\"lick.raw\" = \"pictures/none.png\"\n", "No such file"},
        {"[files]\n\"lick.gif\" = \"pictures/a.png\"\n", "is not a file of the show's data folder"},
        {"[files]\n\"lick.raw\" = { source = \"pictures/a.png\", filter = \"bicubic\" }\n", "filter must be lanczos"},
        {"[files]\n\"lick.raw\" = { source = \"pictures/a.png\", up = \"y\" }\n", "has no setting \"up\""},
        {"[files]\n\"lick.raw\" = \"pictures/a.png\n", "line 2: not valid TOML"},
        {"[file]\n", "\"file\" is not a part of a manifest"},
    };
    // A case must give exactly one fault, starting with the file name passed in, and must leave no
    // entry behind. The count is asserted because the lines after it read faults[0].
    for (const Case& c : cases) {
        PackManifest manifest;
        std::vector<std::string> faults;
        readManifest(c.toml, "pack.toml", dir / "pack", manifest, faults);
        ASSERT_EQ(faults.size(), 1u) << c.toml;
        EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
        EXPECT_EQ(faults[0].rfind("pack.toml: ", 0), 0u) << faults[0];
        EXPECT_TRUE(manifest.entries.empty()) << c.toml;
    }
    // A good one, and the whole command on a bad one (no folder made).
    PackManifest manifest;
    std::vector<std::string> faults;
    readManifest("[pack]\nname = \"x\"\n[files]\n\"lick.raw\" = { source = \"pictures/a.png\", filter = \"box\" }\n", "pack.toml",
                 dir / "pack", manifest, faults);
    ASSERT_TRUE(faults.empty()) << faults[0];
    ASSERT_EQ(manifest.entries.size(), 1u);
    EXPECT_EQ(manifest.entries[0].filter, FitFilter::box);
    // What the writer makes reads back the same, control characters and quotes included.
    manifest.name = "tab\there \"quoted\" back\\slash\r";
    PackManifest again;
    // The text is read against the same folder, since the entry's source must still be found
    // there. The name forces the writer to escape: a raw carriage return, a bare quote or a lone
    // backslash would not be valid in a TOML basic string.
    readManifest(writeManifest(manifest), "pack.toml", dir / "pack", again, faults);
    ASSERT_TRUE(faults.empty()) << faults[0];
    EXPECT_EQ(again.name, manifest.name);
    ASSERT_EQ(again.entries.size(), 1u);
    EXPECT_EQ(again.entries[0].filter, FitFilter::box);
    writeText(dir / "pack" / "pack.toml", cases[0].toml);
    RunResult run = pack("build " + programrun::quoted(dir / "pack" / "pack.toml") + " " + programrun::quoted(dir / "out"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("a pack reads only below its own folder"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(dir / "out" / "dati"));
}

// Hostile pictures end in a line, never in a crash or a huge allocation.
TEST(PackPictures, DamagedAndHugePicturesAreRefused) {
    const std::vector<uint8_t> good = encodeRgbaPng(4, 3, std::vector<uint8_t>(48, 200));
    std::vector<uint8_t> huge = good;  // the IHDR says 65535 x 65535 (its CRC mended)
    // After the 8-byte signature and the chunk's length and type, the width is at byte 16 and the
    // height at 20, both big-endian: 00 00 FF FF is 65535.
    for (int i : {16, 20}) huge[static_cast<size_t>(i)] = 0, huge[static_cast<size_t>(i) + 1] = 0, huge[static_cast<size_t>(i) + 2] = 0xFF,
                                                   huge[static_cast<size_t>(i) + 3] = 0xFF;
    // The checksum covers the chunk's type and its 13 data bytes, 17 in all from byte 12, and is
    // stored big-endian at byte 29. With the old checksum the header could be refused for that
    // alone, and the size would go untested.
    const uint32_t crc = static_cast<uint32_t>(crc32(0, &huge[12], 17));
    for (int k = 0; k < 4; ++k) huge[static_cast<size_t>(29 + k)] = static_cast<uint8_t>(crc >> (24 - 8 * k));
    const std::vector<uint8_t> jpeg = encodeJpeg(8, 8, std::vector<uint8_t>(192, 90), 80);
    std::vector<uint8_t> hugeJpeg = jpeg;  // the frame header's height and width set to 65500
    // Looks for the baseline frame marker FF C0. After it come two length bytes and one for
    // precision, so the height is at i + 5 and the width at i + 7; FF DC is 65500. The loop bound
    // keeps i + 8 inside the file.
    for (size_t i = 0; i + 8 < hugeJpeg.size(); ++i)
        if (hugeJpeg[i] == 0xFF && hugeJpeg[i + 1] == 0xC0) {
            hugeJpeg[i + 5] = hugeJpeg[i + 7] = 0xFF;
            hugeJpeg[i + 6] = hugeJpeg[i + 8] = 0xDC;
            break;
        }
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* fault;
    };
    // Cutting the PNG at 40 bytes keeps the signature and the whole header chunk, 33 bytes, and
    // ends inside the next chunk's head. The reader therefore knows the size of the picture but
    // has no pixels for it.
    const Case cases[] = {
        {"not a picture", textBytes("GIF89a...."), "not a PNG or JPEG picture"},
        {"a cut PNG", std::vector<uint8_t>(good.begin(), good.begin() + 40), "damaged PNG"},
        {"a 65535 x 65535 PNG header", huge, "damaged PNG"},
        {"a cut JPEG", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 30), "damaged JPEG"},
        {"a 65500 x 65500 JPEG header", hugeJpeg, "65500 x 65500 pixels, more than a pack's picture may have"},
    };
    for (const Case& c : cases) {
        DecodedPicture picture;
        std::string fault;
        EXPECT_FALSE(decodePicture(c.bytes, picture, fault)) << c.what;
        EXPECT_NE(fault.find(c.fault), std::string::npos) << c.what << ": " << fault;
        EXPECT_TRUE(picture.rgba.empty()) << c.what;
    }
    DecodedPicture picture;
    std::string fault;
    // The same JPEG undamaged must decode, which ties the refusals above to the damage and not to
    // the way the test encodes its pictures.
    ASSERT_TRUE(decodePicture(jpeg, picture, fault)) << fault;
    EXPECT_EQ(picture.width, 8u);
}

// Each role keeps the indices its scene relies on, from any size of picture.
TEST(PackPictures, QuantisedFilesKeepTheirIndexRoles) {
    SharedPalettes palettes;
    palettes.greets = readFile(fs::path(SEVENTY_DATA_DIR) / "dati" / "greets.pal");
    palettes.tunnel = readFile(fs::path(SEVENTY_DATA_DIR) / "dati" / "tunna.pal");
    ASSERT_EQ(palettes.greets.size(), 768u);
    // A colourful picture with a clear left third, and pure magenta in its lowest rows.
    const DecodedPicture picture = pictureOf(300, 240, [](uint32_t x, uint32_t y) {
        // Tested first, so the magenta rows are opaque over the whole width, the left third
        // included. Scaled to 200 rows, row 220 lands near 183, which is why the checks below stop
        // at row 180.
        if (y >= 220) return std::array<uint8_t, 4>{255, 0, 255, 255};
        return std::array<uint8_t, 4>{static_cast<uint8_t>(x * 255 / 299), static_cast<uint8_t>(y), 200,
                                      static_cast<uint8_t>(x < 100 ? 0 : 255)};
    });
    // Builds one data file from the common picture and checks its size. ASSERT cannot be used in
    // here, because it returns without a value and this lambda returns the bytes.
    auto build = [&](const char* name, FitFilter filter = FitFilter::lanczos) {
        PackEntry entry;
        entry.filter = filter;
        std::vector<uint8_t> out;
        std::string fault;
        EXPECT_TRUE(buildPictureFile(*findDataFile(name), entry, picture, palettes, out, fault)) << fault;
        EXPECT_EQ(out.size(), dataFileBytes(*findDataFile(name))) << name;
        return out;
    };
    for (FitFilter filter : {FitFilter::lanczos, FitFilter::box, FitFilter::bilinear, FitFilter::nearest}) {
        // Cube picture: the clear third is the window, and only it converts to 0xF800.
        const std::vector<uint8_t> lick = build("lick.raw", filter);
        // Scaled from 300 to 320 columns, the clear edge at x = 100 lands near column 106. Filters
        // may blend pixels around it, so columns 100 to 110 are not judged.
        for (int y = 0; y < 180; y += 7)
            for (int x = 0; x < 320; x += 5) {
                // The pixel is looked up in the file's own palette and compared as a colour, so
                // the test does not depend on which index the quantiser gave the window.
                const bool window = entryOf(lick, lick[768 + y * 320 + x]) == 0xF800;
                if (x < 100 || x > 110) {
                    EXPECT_EQ(window, x < 100) << x << "," << y;
                }
            }
    }
    const std::vector<uint8_t> ritual = build("ritual.raw");  // 40 x 25: clear pixels alone convert to 0x0000
    // In 40 columns the clear edge lands near 13, so columns 12 to 15 are skipped. The magenta
    // starts near row 22.9 of 25, so only the first 22 rows are read.
    for (int i = 0; i < 22 * 40; ++i)
        if (i % 40 < 12 || i % 40 > 15) {
            EXPECT_EQ(entryOf(ritual, ritual[768 + i]) == 0, i % 40 < 12) << i;
        }
    const std::vector<uint8_t> maid = build("maid.raw");
    // Pixels are read from byte 0 here, with no palette in front of them. Clear pixels must be
    // index 255 and opaque ones must not be, apart from columns 98 to 110 where the filter may mix
    // the two.
    for (int i = 0; i < 180 * 320; ++i) {
        const int p = maid[static_cast<size_t>(i)];
        EXPECT_FALSE(p >= 192 && p <= 226) << "the rays' and the object's entries stay free, pixel " << i;
        if (i % 320 < 98 || i % 320 > 110) {
            ASSERT_EQ(p == 255, i % 320 < 100) << i;
        }
    }
    const std::vector<uint8_t> tunnel = build("tunna.raw");
    EXPECT_EQ(tunnel[199 * 320 + 200], 127) << "magenta marks where bubbles shine";
    EXPECT_EQ(tunnel[10 * 320 + 10], 255) << "clear pixels show the tunnel";
    // Right of the edge and above the magenta there are only ordinary colours. They must stay off
    // 127, 254 and 255, or plain parts of the picture would be taken for marked ones.
    for (int i = 0; i < 180 * 320; ++i)
        if (i % 320 > 110) {
            ASSERT_TRUE(tunnel[static_cast<size_t>(i)] != 127 && tunnel[static_cast<size_t>(i)] < 254) << i;
        }
    // These files are judged by the show's own data check instead of by index. Only findings of
    // severity error fail the test; milder ones are let through.
    for (const char* name : {"creds.raw", "bolla.raw", "zampa.raw", "text.raw", "sdru.raw"}) {
        DataReport report;
        const std::vector<uint8_t> bytes = build(name);
        checkDataFile(*findDataFile(name), name, bytes, bytes.size(), report);
        for (const Finding& f : report.findings) EXPECT_NE(f.severity, Severity::error) << findingLine(f);
    }
    // An exact picture must be an indexed PNG of the file's size.
    PackEntry exact;
    // The common picture is 300 x 240 RGBA, so it has neither the palette nor the size that exact
    // asks for.
    exact.exact = true;
    std::vector<uint8_t> out;
    std::string fault;
    EXPECT_FALSE(buildPictureFile(*findDataFile("lick.raw"), exact, picture, palettes, out, fault));
    EXPECT_NE(fault.find("exact = true takes an indexed (palette) PNG of exactly 320 x 200 pixels"), std::string::npos) << fault;
}

// The three sides differ in length, so a mixed-up axis shows in the extents. The longest side, 10,
// spans -512 to 512, or 102.4 per unit; side 4 then reaches 204.8 from the middle and side 2
// reaches 102.4.
TEST(PackObjects, AnObjIsTurnedZUpAndLoadsAsTheShowsObjects) {
    // A 10 x 4 x 2 box, y up, of quads wound outward (counter-clockwise from outside).
    const std::string box =
        "v 0 0 0\nv 10 0 0\nv 10 4 0\nv 0 4 0\nv 0 0 2\nv 10 0 2\nv 10 4 2\nv 0 4 2\nvt 0 0\n"
        "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8/1\n";
    std::vector<uint8_t> out;
    std::vector<std::string> notes;
    std::string fault;
    PackEntry entry;
    ASSERT_TRUE(buildObjectFile("rimb.3dr", entry, box, out, notes, fault)) << fault;
    Object3D object;
    loadObject3D("rimb.3dr", out, object, 512);
    ASSERT_EQ(object.meshes.size(), 1u);
    // Six quads, each split into two triangles.
    EXPECT_EQ(object.meshes[0].faceCount, 12u);
    int32_t hi[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
    double volume = 0;
    const SubObject& m = object.meshes[0];
    for (const Vertex& v : m.vertices) hi[0] = std::max(hi[0], v.x), hi[1] = std::max(hi[1], v.y), hi[2] = std::max(hi[2], v.z);
    EXPECT_NEAR(hi[0], 512, 1);
    EXPECT_NEAR(hi[1], 102, 1) << "the OBJ's depth (z, 2) becomes y";
    EXPECT_NEAR(hi[2], 204, 1) << "the OBJ's height (y, 4) becomes z";
    for (const Face& f : m.faces) {
        const Vertex &a = m.vertices[f.a], &b = m.vertices[f.b], &c = m.vertices[f.c];
        const double ax = a.x, ay = a.y, az = a.z, bx = b.x, by = b.y, bz = b.z, cx = c.x, cy = c.y, cz = c.z;
        // Adds a . (b x c) for each face, which sums to six times the signed volume of the closed
        // box. Merely swapping y and z would mirror the box and make the sum negative, and the
        // extents above could not tell, since the box is symmetric about its middle.
        volume += ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx);
    }
    EXPECT_GT(volume, 0) << "faces still wound outward after the turn";
    EXPECT_NEAR(object.viewpoints[0].viewDistance, 1300, 2) << "the scene's own distance";
    EXPECT_EQ(notes.size(), 1u) << "texture coordinates left out";
    DataReport report;
    // The same bytes are checked under another file's name. The object itself is sound, so the one
    // finding must come from that scene's need for more meshes.
    checkDataFile(*findDataFile("scena.3dr"), "scena.3dr", out, out.size(), report);
    ASSERT_EQ(report.findings.size(), 1u);
    EXPECT_NE(findingLine(report.findings[0]).find("has 1 meshes; the scene needs at least 4"), std::string::npos);
}

TEST(PackObjects, HostileObjFilesEndInALine) {
    // Each face line is 8 characters, hence the 80000000 bytes reserved. The text holds almost ten
    // times the permitted number of triangles.
    std::string tenMillion = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    tenMillion.reserve(tenMillion.size() + 80000000);
    for (int i = 0; i < 10000000; ++i) tenMillion += "f 1 2 3\n";
    struct Case {
        const char* what;
        std::string text;
        const char* fault;
    };
    const Case cases[] = {
        {"10 million faces", tenMillion, "more than 1048576 triangles"},
        {"an index past the end", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n", "line 4: refers to vertex 4, past the 3 defined"},
        {"a normal past the end", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//2 3//1\n", "refers to normal 2"},
        {"index 0", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n", "refers to vertex 0"},
        {"a relative index before the start", "v 0 0 0\nf -1 -2 -3\n", "refers to vertex -2"},
        {"NaN coordinates", "v nan 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "line 1: a coordinate that is not a finite number"},
        {"an infinite normal", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 inf 0\nf 1//1 2//1 3//1\n", "line 4: a coordinate"},
        {"a face of two corners", "v 0 0 0\nv 1 0 0\nf 1 2\n", "fewer than 3 corners"},
        {"a corner that is no index", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 x\n", "not an index"},
        {"no faces", "v 0 0 0\n", "no faces"},
        {"one point", "v 1 1 1\nf 1 1 1\n", "no size"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        std::vector<std::string> notes;
        std::string fault;
        EXPECT_FALSE(buildObjectFile("rimb.3dr", PackEntry{}, c.text, out, notes, fault)) << c.what;
        EXPECT_NE(fault.find(c.fault), std::string::npos) << c.what << ": " << fault;
    }
}

TEST(PackZip, ArchivesAreReadWithinBounds) {
    const std::string big(4u << 20, 'a');  // 4 MiB that deflate packs about a thousand times
    struct Case {
        const char* what;
        std::vector<ZipFile> files;
        const char* fault;  // nullptr: read
    };
    // The fourth value of a file is the size the archive declares for it: 5000 bytes stand behind
    // a declared 100, so the reader cannot trust that field when unpacking.
    const Case cases[] = {
        {"stored and deflated", {{"pack.toml", "[files]\n", false}, {"pictures/a.png", "pixels", true}}, nullptr},
        {"a name climbing out", {{"../evil.png", "x"}}, "climbs out with \"..\""},
        {"an absolute name", {{"/etc/evil", "x"}}, "is an absolute path"},
        {"a zip bomb", {{"bomb.raw", big}}, "a zip bomb"},
        {"more than it declares", {{"a.raw", std::string(5000, 'b'), true, 100}}, "more data than the 100 bytes it declares"},
        {"twice the same name", {{"a.raw", "1"}, {"a.raw", "2"}}, "in the archive twice"},
    };
    for (const Case& c : cases) {
        std::vector<ZipEntry> entries;
        std::string fault;
        const bool read = readZip(makeZip(c.files), entries, fault);
        EXPECT_EQ(read, c.fault == nullptr) << c.what << ": " << fault;
        if (c.fault) {
            EXPECT_NE(fault.find(c.fault), std::string::npos) << c.what << ": " << fault;
            // A refusal also drops what was read before the fault. In the last case the first
            // a.raw is good by itself, yet the list must end empty.
            EXPECT_TRUE(entries.empty());
        } else {
            ASSERT_EQ(entries.size(), c.files.size());
            for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(std::string(entries[i].bytes.begin(), entries[i].bytes.end()), c.files[i].data);
        }
    }
    std::vector<uint8_t> damaged = makeZip({{"a.raw", "hello hello hello", true}});
    // The name takes 5 bytes after the header, so the data starts at byte 35 and this is its third
    // byte. The test asks only for some fault, since the damage may show in unpacking or in the
    // checksum.
    damaged[37] ^= 0x55;  // inside the deflate data (after the 30-byte header and the name)
    std::vector<ZipEntry> entries;
    std::string fault;
    EXPECT_FALSE(readZip(damaged, entries, fault));
    EXPECT_FALSE(fault.empty());
    // At 33 bytes the text is longer than the 22-byte record that ends a zip, so its length alone
    // does not rule it out and the reader has to search for the record.
    EXPECT_FALSE(readZip(textBytes("not an archive at all, not at all"), entries, fault));
    EXPECT_NE(fault.find("no end of central directory"), std::string::npos) << fault;
}
