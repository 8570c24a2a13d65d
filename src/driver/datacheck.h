// Checks a data folder file by file against what the show's code relies on, in findings of one line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What a file of dati is to the show, which decides its layout and its rules.
enum class DataRole {
    cubePicture,        // hi-colour through its palette; (63, 0, 0) windows show the cube
    hiColorTexture,     // hi-colour through its palette
    emblem,             // hi-colour; entries converting to 0x0000 are transparent
    indexedPicture,     // shown with its own palette (sdru, head)
    brightnessTexture,  // values are brightness indices into the scene's palette (text, croc)
    cornerSprite,       // indices into the bouncing-object palette; 0 transparent
    creditPanels,       // four panels; 255 transparent, other values added
    glow,               // grey levels
    stellaPicture,      // colours of greets.pal; 255 where the rays show
    greetingFrames,     // eight frames in greets.pal colours; 255 transparent
    greetsPalette,      // 0 outline, 192..194 rays, 195..226 a ramp, 255 the backdrop
    tunnelPicture,      // colours of tunna.pal; 255 the tunnel, 127 where bubbles shine
    tunnelPalette,      // 0..254 one ramp from black to bright
    bubble,             // small values added to index 127
    object,             // .3dr
    module,             // .s3m
};

struct DataFile {
    const char* name;
    DataRole role;
    bool palette;  // a 768-byte palette comes first
    int width, height, frames;
};

// Every file of dati, by name.
const std::vector<DataFile>& dataFiles();
const DataFile* findDataFile(const std::string& name);
// The bytes the show reads of a picture or palette file (0 for objects and the module).
size_t dataFileBytes(const DataFile& file);
// True for the files whose pixels the show turns into hi-colour through their palettes.
bool hiColorRole(DataRole role);

enum class Severity { error, warning };

// One finding: the file, what is wrong and how to mend it.
struct Finding {
    Severity severity;
    std::string file;
    std::string fault;
    std::string mend;
};
// "FILE: FAULT (to mend: MEND)", with "warning: " before the fault of a warning.
std::string findingLine(const Finding& finding);

// One scene's time in the show as the module plays it.
struct SceneSpan {
    std::string scene;
    double start = 0, length = 0;  // seconds from the start of the music
};

struct DataReport {
    std::vector<Finding> findings;
    std::vector<SceneSpan> scenes;  // empty when the module could not be followed
    bool showEnds = false;
    double showSeconds = 0;
    bool errors() const;
};

// Checks what the start-up reads (every file but head.raw when `withTitle` is false) in
// folder/dati: presence, size and kind, palette values, index roles, object limits and the module's
// course.
DataReport checkDataFolder(const std::string& folder, bool withTitle = true);

// The checks of one file from its bytes; `path` names it in the findings, `size` is the whole
// file's size when known (0 when it is not: the extra bytes then go unmentioned). For a picture
// or palette `bytes` may hold just the bytes the show reads. greets.pal and tunna.pal, when
// given, let the pictures in their colours be checked against them.
void checkDataFile(const DataFile& file, const std::string& path, const std::vector<uint8_t>& bytes, uint64_t size,
                   DataReport& report);

// The lines --check-data prints: every finding, then the module's course as a table.
std::vector<std::string> reportLines(const DataReport& report, const std::string& modulePath);
