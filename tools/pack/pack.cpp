// The commands of seventy-pack: build a data folder from a manifest, check a folder, extract one.
#include "pack.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "assetgen.h"
#include "base/file_read.h"
#include "driver/assets.h"
#include "driver/datacheck.h"
#include "driver/datadir.h"
#include "engine3d/loader.h"
#include "manifest.h"
#include "pack_objects.h"
#include "pack_pictures.h"
#include "picture_io.h"
#include "pictures/pictures.h"
#include "music/s3m.h"
#include "zip.h"

namespace fs = std::filesystem;

namespace {

// The largest source files read: pictures and OBJ text well past any sensible size.
constexpr size_t largestPictureBytes = size_t{256} << 20;
constexpr size_t largestObjBytes = size_t{256} << 20;
// Bounds the archive file itself; sources unpacked from it still meet their own limits in
// buildEntry.
constexpr size_t largestZipBytes = size_t{512} << 20;

// The generator's recipes, each writing a group of files; a group runs when the pack leaves any
// of its files to the show.
struct Recipe {
    // Gets the path of the dati folder to write into.
    void (*write)(const std::string&);
    std::vector<std::string> files;
};

// buildPack walks this table to find the files a pack leaves out, so a data file missing from
// these lists would never be looked for there. A recipe's list has to match what its function
// writes.
const std::vector<Recipe>& recipes() {
    static const std::vector<Recipe> all = {
        {writeTitlePicture, {"head.raw"}},
        {writeCubePictures, {"lick.raw", "shot.raw", "bite.raw", "title.raw"}},
        {writeEnvironmentMaps, {"text1.raw", "text2.raw", "text3.raw", "text4.raw"}},
        {writeSurfaceTextures, {"text.raw", "croc.raw"}},
        {writeSprites, {"zampa.raw", "blob.raw", "bolla.raw", "ritual.raw"}},
        {writeCredits, {"creds.raw"}},
        {writeObjectTextures, {"textfet.raw", "sctext1.raw", "sctext2.raw", "sctext3.raw"}},
        {writeStillPicture, {"sdru.raw"}},
        {writeStellaPictures, {"maid.raw", "greets.raw", "greets.pal"}},
        {writeTunnelPictures, {"tunna.raw", "tunna.pal"}},
        {writeObjects, {"cubi.3dr", "rimb.3dr", "fettu.3dr", "scena.3dr", "stella.3dr"}},
        {writeMusic, {"demo.s3m"}},
    };
    return all;
}

bool readSource(const fs::path& path, size_t largest, const char* what, std::vector<uint8_t>& bytes, std::string& fault) {
    return readWholeFile(path.string(), largest, what, bytes, fault);
}

// Makes missing parent folders and replaces an existing file.
bool writeFile(const fs::path& path, const std::vector<uint8_t>& bytes, std::string& fault) {
    std::error_code error;
    // The error is not looked at here: without the folder the stream fails to open, and the test
    // below reports it.
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closed before the test, because buffered bytes may reach the disk only now and a full disk
    // would show up here.
    out.close();
    if (!out) {
        fault = path.string() + ": cannot write";
        return false;
    }
    return true;
}

std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Makes one data file from its entry's source.
bool buildEntry(const PackEntry& e, const DataFile& file, const SharedPalettes& palettes, const fs::path& dati,
                std::vector<std::string>& lines) {
    // Opens the messages with both names, the pack's source and the file made from it.
    const std::string who = e.source + " (for " + e.file + "): ";
    std::vector<uint8_t> bytes, out;
    std::string fault;
    if (file.role == DataRole::module) {
        // Throughout this function the comma expression adds the line and returns false.
        if (!readSource(e.path, s3mLargestModuleBytes, "a Scream Tracker 3 module", bytes, fault)) return lines.push_back(who + fault), false;
        DataReport report;
        // The module is copied unchanged, so it is checked first, under its source's name. The
        // first error stops it; lesser findings don't.
        checkDataFile(file, e.source, bytes, bytes.size(), report);
        for (const Finding& f : report.findings)
            if (f.severity == Severity::error) return lines.push_back(findingLine(f)), false;
        out = std::move(bytes);  // the module as it is
    } else if (file.role == DataRole::object) {
        if (!readSource(e.path, largestObjBytes, "a pack's OBJ file", bytes, fault)) return lines.push_back(who + fault), false;
        std::vector<std::string> notes;
        if (!buildObjectFile(e.file, e, std::string(bytes.begin(), bytes.end()), out, notes, fault))
            return lines.push_back(who + fault), false;
        // The set drops repeated notes and sorts the rest.
        for (const std::string& n : std::set<std::string>(notes.begin(), notes.end())) lines.push_back(who + "note: " + n);
    } else {
        if (!readSource(e.path, largestPictureBytes, "a pack's picture", bytes, fault)) return lines.push_back(who + fault), false;
        DecodedPicture picture;
        if (!decodePicture(bytes, picture, fault)) return lines.push_back(who + fault), false;
        if (!buildPictureFile(file, e, picture, palettes, out, fault)) return lines.push_back(who + fault), false;
    }
    // writeFile's message already names the path, so `who` is not put before it.
    if (!writeFile(dati / e.file, out, fault)) return lines.push_back(fault), false;
    return true;
}

// The limit turns away a longer file and the size test a shorter one, so true means exactly
// paletteBytes bytes. The reason for a failure is not passed on.
bool readPalette(const fs::path& path, std::vector<uint8_t>& palette) {
    std::string fault;
    return readWholeFile(path.string(), paletteBytes, "a palette", palette, fault) && palette.size() == paletteBytes;
}

// A zip pack unpacked into `into`; returns the manifest's path inside it, or "" with a line.
std::string unpackZip(const std::string& zipPath, const fs::path& into, std::vector<std::string>& lines) {
    std::vector<uint8_t> archive;
    std::vector<ZipEntry> entries;
    std::string fault;
    // readZip runs only if the file could be read, so `fault` comes from the step that failed.
    if (!readWholeFile(zipPath, largestZipBytes, "a pack archive", archive, fault) || !readZip(archive, entries, fault)) {
        lines.push_back(zipPath + ": " + fault);
        return "";
    }
    std::string manifest;
    for (const ZipEntry& e : entries) {
        // The archive is unpacked in full, so the manifest's relative paths work as they do in an
        // ordinary pack folder.
        if (!writeFile(into / e.name, e.bytes, fault)) return lines.push_back(fault), "";
        const fs::path name(e.name);
        // The shortest path wins: "pack.toml" is preferred to "mypack/pack.toml". Among equal
        // lengths the first stays.
        if (name.filename() == "pack.toml" && (manifest.empty() || e.name.size() < manifest.size())) manifest = e.name;
    }
    if (manifest.empty()) {
        lines.push_back(zipPath + ": holds no pack.toml (the manifest, at its top or in its one folder)");
        return "";
    }
    return (into / manifest).string();
}

// The show's generated data as built or installed with this program: beside it (a build tree) or
// where the installed tree keeps it; "" when neither holds every file.
std::string generatedShowData() {
    const DataEnvironment e = currentDataEnvironment();
    // Both candidates start from the executable's folder, so without it there is nowhere to look.
    if (e.executableFolder.empty()) return "";
    // lexically_normal folds "..": /usr/bin joined with ../share/x becomes /usr/share/x. The
    // folder returned is the one that holds dati, not dati itself.
    for (const std::string& folder : {e.executableFolder, (fs::path(e.executableFolder) / e.installedFromBin).lexically_normal().string()})
        if (firstMissingAsset(folder).empty()) return folder;
    return "";
}

// The length is compared first, since s.size() - n would wrap around for a short string. Case
// counts: a name ending in ".ZIP" is read as a manifest.
bool endsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Help that was asked for goes to stdout with status 0; a wrong command line gets it on stderr
// with status 2, apart from the 1 of a failed command.
int usage(FILE* to) {
    std::fputs("Usage: seventy-pack build MANIFEST OUT   make OUT/dati from a pack's manifest (or a .zip with pack.toml)\n"
               "       seventy-pack check DIR            check DIR/dati as seventy --check-data does\n"
               "       seventy-pack extract DATI OUT     write a data folder as PNG, OBJ and S3M sources with a\n"
               "                                         manifest OUT/pack.toml that builds the same bytes\n"
               "       seventy-pack --help | --version\n"
               "A manifest names a source for any file of the data folder, paths relative to the manifest:\n"
               "  [files]\n"
               "  \"lick.raw\" = { source = \"pictures/lick.png\", filter = \"lanczos\" }\n"
               "  \"rimb.3dr\" = \"objects/ring.obj\"\n"
               "  \"demo.s3m\" = \"music/song.s3m\"\n"
               "Every file it does not name comes from the show's own generated data.\n",
               to);
    return to == stdout ? 0 : 2;
}

}  // namespace

// Assembles the data folder in a work folder and moves it to OUT/dati only after it passes the
// check, so a build that fails earlier leaves an existing OUT/dati as it was. The order matters:
// the show's files, then the pack's palettes, then the files coloured by them.
bool buildPack(const std::string& manifestPath, const std::string& folder, std::vector<std::string>& lines) {
    // Inside the output folder, so that the final rename stays on one file system, where a folder
    // can be moved whole.
    const fs::path work = fs::path(folder) / ".pack-build";
    std::error_code error;
    // Clears what an interrupted run may have left, which would otherwise mix with this build.
    fs::remove_all(work, error);
    fs::create_directories(work / "dati", error);
    if (error) {
        lines.push_back(folder + ": cannot make the folder: " + error.message());
        return false;
    }
    // Removes the work folder on each way out, exceptions included. After a success dati has
    // already been moved out of it, so the result is not touched.
    struct Cleanup {
        fs::path path;
        ~Cleanup() {
            // The overload with an error code doesn't throw for file system errors, which matters
            // in a destructor.
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } cleanup{work};
    std::string manifestFile = manifestPath;
    if (endsWith(manifestPath, ".zip")) {
        manifestFile = unpackZip(manifestPath, work / "source", lines);
        if (manifestFile.empty()) return false;
    }
    std::vector<uint8_t> text;
    std::string fault;
    if (!readWholeFile(manifestFile, packLargestManifestBytes, "a manifest", text, fault)) {
        // Names the path the user gave, not the copy unpacked from an archive.
        lines.push_back(manifestPath + ": " + fault);
        return false;
    }
    PackManifest manifest;
    std::vector<std::string> faults;
    fs::path packFolder = fs::path(manifestFile).parent_path();
    // A bare "pack.toml" has no parent path, and an empty path can't be resolved; "." is the
    // folder it lies in.
    if (packFolder.empty()) packFolder = ".";
    readManifest(std::string(text.begin(), text.end()), manifestPath, packFolder, manifest, faults);
    // One fault stops the build before any data file is made.
    if (!faults.empty()) {
        lines.insert(lines.end(), faults.begin(), faults.end());
        return false;
    }
    std::set<std::string> named;
    for (const PackEntry& e : manifest.entries) named.insert(e.file);
    const fs::path dati = work / "dati";
    // The files the pack leaves to the show: copied from its generated data when it is at hand,
    // or else made by the generator's recipes.
    const std::string shown = generatedShowData();
    try {
        for (const Recipe& r : recipes())
            for (const std::string& f : r.files) {
                // A file the pack names doesn't start a recipe, so a group named in full is never
                // generated.
                if (named.count(f)) continue;
                if (shown.empty()) {
                    // One call writes the whole group, hence the break. It may also write files
                    // the pack names: with only lick.raw named, shot.raw sets off
                    // writeCubePictures, which writes lick.raw too. buildEntry then replaces that
                    // one, so the entries must come after this loop.
                    r.write(dati.string());
                    break;
                }
                // This overload throws when the copy fails; the handler below turns that into a
                // line.
                fs::copy_file(fs::path(shown) / "dati" / f, dati / f, fs::copy_options::overwrite_existing);
            }
    } catch (const std::exception& e) {
        lines.push_back(std::string("the show's own data: ") + e.what());
        return false;
    }
    // The palettes first: the pictures in their colours are quantised to them.
    bool ok = true;
    // The palette files don't get shared palettes, since those are read from the finished folder
    // just afterwards.
    for (const PackEntry& e : manifest.entries) {
        const DataFile* file = findDataFile(e.file);
        if (file->role == DataRole::greetsPalette || file->role == DataRole::tunnelPalette)
            ok = buildEntry(e, *file, SharedPalettes{}, dati, lines) && ok;
    }
    SharedPalettes palettes;
    // Read from the work folder, where each palette is by now either the pack's or the show's;
    // later steps needn't know which.
    if (!ok || !readPalette(dati / "greets.pal", palettes.greets) || !readPalette(dati / "tunna.pal", palettes.tunnel)) return false;
    // Only a note: the picture's indices were made for the show's palette, but the build goes on.
    if (named.count("greets.pal") && !named.count("maid.raw"))
        lines.push_back("note: maid.raw comes from the show and is seen through the pack's greets.pal");
    if (named.count("tunna.pal") && !named.count("tunna.raw"))
        lines.push_back("note: tunna.raw comes from the show and is seen through the pack's tunna.pal");
    for (const PackEntry& e : manifest.entries) {
        const DataFile* file = findDataFile(e.file);
        if (file->role != DataRole::greetsPalette && file->role != DataRole::tunnelPalette)
            ok = buildEntry(e, *file, palettes, dati, lines) && ok;
    }
    if (!ok) return false;
    // Looks at the assembled folder as a whole, the show's files along with the pack's.
    const DataReport report = checkDataFolder(work.string());
    for (const std::string& line : reportLines(report, (work / "dati" / "demo.s3m").string())) {
        // Said of the folder it becomes.
        std::string said = line;
        const std::string from = (work / "dati").string(), to = (fs::path(folder) / "dati").string();
        // Only a path at the start of the line is changed: "out/.pack-build/dati/lick.raw: ..."
        // becomes "out/dati/lick.raw: ...".
        if (said.rfind(from, 0) == 0) said = to + said.substr(from.size());
        lines.push_back(said);
    }
    // Errors stop the build here; the other findings are listed and let through.
    if (report.errors()) return false;
    const fs::path target = fs::path(folder) / "dati";
    // A folder can't be renamed onto one that still has files in it, so the former dati has to go
    // first. `error` is set anew by the rename, whose outcome decides.
    fs::remove_all(target, error);
    fs::rename(dati, target, error);
    if (error) {
        lines.push_back(target.string() + ": cannot put the folder in place: " + error.message());
        return false;
    }
    return true;
}

// The way back from buildPack: turns each data file into a source a person can edit and records it
// in a manifest. A file that fails is reported and skipped, the others still come out, and the
// result is then false.
bool extractPack(const std::string& datiFolder, const std::string& out, std::vector<std::string>& lines) {
    const fs::path dati(datiFolder), target(out);
    SharedPalettes palettes;
    // Both are needed before the loop, because pictureOfFile takes them for each picture.
    if (!readPalette(dati / "greets.pal", palettes.greets) || !readPalette(dati / "tunna.pal", palettes.tunnel)) {
        lines.push_back(datiFolder + ": needs greets.pal and tunna.pal of 768 bytes to show its pictures");
        return false;
    }
    PackManifest manifest;
    manifest.name = "extracted from " + datiFolder;
    bool ok = true;
    for (const DataFile& file : dataFiles()) {
        const fs::path path = dati / file.name;
        std::vector<uint8_t> bytes;
        std::string fault;
        PackEntry entry;
        entry.file = file.name;
        std::string stem = fs::path(file.name).stem().string();
        if (file.role == DataRole::module) {
            // The module is copied byte for byte; it needs no other form to be edited.
            entry.source = "music/" + std::string(file.name);
            if (!readSource(path, s3mLargestModuleBytes, "a Scream Tracker 3 module", bytes, fault) ||
                !writeFile(target / entry.source, bytes, fault)) {
                lines.push_back(path.string() + ": " + fault);
                ok = false;
                continue;
            }
        } else if (file.role == DataRole::object) {
            std::string obj;
            entry.source = "objects/" + stem + ".obj";
            // The steps run in order and stop at the first that fails, so `fault` holds that
            // step's message.
            if (!readSource(path, object3DLargestFileBytes, "an object file", bytes, fault) ||
                !objectToObj(bytes, file.name, obj, entry, fault) || !writeFile(target / entry.source, bytesOf(obj), fault)) {
                lines.push_back(path.string() + ": " + fault);
                ok = false;
                continue;
            }
        } else {
            // greets.raw and greets.pal share a stem and both become PNG files; the suffix gives
            // greets.png and greets-palette.png, so neither overwrites the other. The same goes
            // for tunna.
            if (file.role == DataRole::greetsPalette || file.role == DataRole::tunnelPalette) stem += "-palette";
            entry.source = "pictures/" + stem + ".png";
            // Makes a later build take the indices and palette as they are, without resampling or
            // quantising them again.
            entry.exact = true;
            // Up to 1 MiB beyond the expected size is accepted; a shorter file is not.
            if (!readSource(path, dataFileBytes(file) + (uint64_t{1} << 20), "a data file", bytes, fault) ||
                bytes.size() < dataFileBytes(file)) {
                // `fault` is empty when the read itself worked and only the length was wrong.
                lines.push_back(path.string() + ": " + (fault.empty() ? "file too short" : fault));
                ok = false;
                continue;
            }
            std::vector<uint8_t> indices, palette8;
            pictureOfFile(file, bytes, palettes, indices, palette8);
            int width = 0, height = 0;
            packPictureSize(file, width, height);
            const std::vector<uint8_t> png = encodeIndexedPng(static_cast<uint32_t>(width), static_cast<uint32_t>(height), indices, palette8.data());
            // An empty result means the encoder failed; it gives no message, so one is supplied
            // below.
            if (png.empty() || !writeFile(target / entry.source, png, fault)) {
                lines.push_back(path.string() + ": " + (fault.empty() ? "cannot encode the picture" : fault));
                ok = false;
                continue;
            }
        }
        // Reached only when the source was written, so the manifest names no file that is missing
        // from the output.
        manifest.entries.push_back(entry);
    }
    std::string fault;
    // Written last, once the list of entries is complete, and also when some files failed.
    if (!writeFile(target / "pack.toml", bytesOf(writeManifest(manifest)), fault)) {
        lines.push_back(fault);
        return false;
    }
    lines.push_back((target / "pack.toml").string() + ": " + std::to_string(manifest.entries.size()) +
                    " files, built again by: seventy-pack build " + (target / "pack.toml").string() + " OUT");
    return ok;
}

// Returns 0 for success, 1 for a command that failed and 2 for a wrong command line.
int packMain(int argc, const char* const* argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) return usage(stdout);
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("seventy-pack %s\n", SEVENTY_VERSION);
        return 0;
    }
    if (argc < 2) return usage(stderr);
    const std::string command = argv[1];
    std::vector<std::string> lines;
    bool ok = false;
    // Each command needs its exact number of arguments; with any other number it falls through to
    // the usage text.
    if (command == "build" && argc == 4) {
        ok = buildPack(argv[2], argv[3], lines);
    } else if (command == "check" && argc == 3) {
        const DataReport report = checkDataFolder(argv[2]);
        lines = reportLines(report, assetPath(argv[2], "dati\\demo.s3m"));
        if (report.findings.empty()) lines.push_back(assetPath(argv[2], "dati") + ": no faults found");
        ok = !report.errors();
    } else if (command == "extract" && argc == 4) {
        ok = extractPack(argv[2], argv[3], lines);
    } else {
        return usage(stderr);
    }
    // The lines are printed after success and failure alike, since notes and warnings come with a
    // good build too.
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    if (!ok && command == "build") std::fprintf(stderr, "seventy-pack: no data folder made\n");
    return ok ? 0 : 1;
}
