// Reads and writes a pack's TOML manifest (toml++); every source must lie below the pack's folder.
#include "manifest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

#include <toml++/toml.h>

#include "driver/datacheck.h"

namespace {

std::string lineOf(const toml::node& node) {
    const auto line = node.source().begin.line;
    return line > 0 ? "line " + std::to_string(line) + ": " : "";
}

bool readNumber(const toml::node& node, double& out) {
    // toml++ also converts a whole number here, so `units = 2` reads as 2.0.
    if (auto v = node.value<double>()) {
        out = *v;
        // TOML can spell inf and nan, which are refused. `out` has been overwritten by then, so
        // callers must go by the result.
        return std::isfinite(out);
    }
    return false;
}

// Needs exactly three numbers; on false, `out` may be partly filled.
bool readTriple(const toml::node& node, std::array<double, 3>& out) {
    const toml::array* a = node.as_array();
    if (a == nullptr || a->size() != 3) return false;
    for (size_t i = 0; i < 3; ++i)
        if (!readNumber(*a->get(i), out[i])) return false;
    return true;
}

bool readView(const toml::node& node, PackView& view, std::string& fault) {
    const toml::table* t = node.as_table();
    // The comma expression sets the message and yields false in one return.
    if (t == nullptr) return (fault = "a view is a table { eye = [x, y, z], target = [x, y, z], roll = 0 }", false);
    bool eye = false, target = false;
    for (const auto& [key, value] : *t) {
        const std::string k(key.str());
        bool ok = true;
        // `eye` notes for the check after the loop that the key was given, while `ok` judges this
        // key alone.
        if (k == "eye") ok = eye = readTriple(value, view.eye);
        else if (k == "target") ok = target = readTriple(value, view.target);
        else if (k == "roll") ok = readNumber(value, view.roll);
        else if (k == "spare") ok = readNumber(value, view.spare);
        else return (fault = "a view has no key \"" + k + "\" (eye, target, roll)", false);
        if (!ok) return (fault = "the view's " + k + " must be " + (k == "eye" || k == "target" ? "three finite numbers" : "a finite number"), false);
    }
    // Roll and spare may be left out and then stay 0, as PackView sets them.
    if (!eye || !target) return (fault = "a view needs both eye and target", false);
    return true;
}

// A data file's source entry: a path, or a table of a source and its settings.
void readEntry(const std::string& file, const toml::node& node, const std::filesystem::path& folder,
               const std::string& where, PackManifest& manifest, std::vector<std::string>& faults) {
    const DataFile* data = findDataFile(file);
    // Each fault carries the manifest's name, the line of the node at fault and the data file's
    // name.
    auto fault = [&](const toml::node& at, const std::string& what) {
        faults.push_back(where + ": " + lineOf(at) + "\"" + file + "\": " + what);
    };
    if (data == nullptr) {
        fault(node, "is not a file of the show's data folder (the names are those of seventy-pack extract's manifest)");
        return;
    }
    PackEntry entry;
    entry.file = file;
    // Faults in the settings don't stop the loop, so one run shows several; the count tells
    // afterwards whether this entry added one.
    const size_t faultsBefore = faults.size();
    // Whatever is neither object nor module counts as a picture, so the palette files take the
    // picture settings too.
    const bool object = data->role == DataRole::object, picture = data->role != DataRole::object && data->role != DataRole::module;
    // The short form, a bare path: the other settings keep PackEntry's defaults.
    if (auto text = node.value<std::string>()) {
        entry.source = *text;
    } else if (const toml::table* t = node.as_table()) {
        for (const auto& [key, value] : *t) {
            const std::string k(key.str());
            std::string why;
            // Most branches test the value's type along with the key, so a known key with the
            // wrong type, such as exact = "yes", ends in the last branch, which lists the settings
            // this kind of file takes.
            if (k == "source" && value.is_string()) {
                entry.source = *value.value<std::string>();
            } else if (k == "filter" && picture && value.is_string()) {
                if (!parseFitFilter(*value.value<std::string>(), entry.filter))
                    fault(value, std::string("filter must be ") + fitFilterNames());
            } else if (k == "exact" && picture && value.is_boolean()) {
                entry.exact = *value.value<bool>();
            } else if (k == "dither" && picture && value.is_boolean()) {
                entry.dither = *value.value<bool>();
            } else if (k == "up" && object && value.is_string()) {
                const std::string up = *value.value<std::string>();
                if (up != "y" && up != "z") fault(value, "up must be \"y\" or \"z\"");
                entry.yUp = up == "y";
            } else if ((k == "units" || k == "distance") && object) {
                double& out = k == "units" ? entry.units : entry.distance;
                // 0 is refused because in PackEntry it stands for "not given".
                if (!readNumber(value, out) || out <= 0 || out > 1e9) fault(value, k + " must be a number above 0");
            } else if (k == "view" && object) {
                // A single `view` goes into the same list that `views` fills.
                PackView view;
                if (!readView(value, view, why)) fault(value, why);
                else entry.views.push_back(view);
            } else if (k == "views" && object && value.is_array()) {
                for (const toml::node& v : *value.as_array()) {
                    PackView view;
                    if (!readView(v, view, why)) fault(v, why);
                    else entry.views.push_back(view);
                }
                // An empty list can't be let through: PackEntry takes empty `views` to mean the
                // default viewpoint.
                if (entry.views.empty() || entry.views.size() > 255) fault(value, "views must list 1 to 255 views");
            } else {
                fault(value, "has no setting \"" + k + "\" of that kind here (" +
                                 (picture ? "source, filter, exact, dither" : object ? "source, up, units, distance, view, views" : "source") + ")");
            }
        }
    } else {
        fault(node, "must be a source path in quotes, or a table { source = \"...\", ... }");
        return;
    }
    std::string why;
    // Any fault above drops the entry, so the checks below see only settings that were read in
    // full.
    if (faults.size() != faultsBefore) return;
    if (entry.source.empty()) {
        fault(node, "names no source");
        return;
    }
    // Tested on the text alone, before the path is looked up on disk.
    if (!packPathAllowed(entry.source, why)) {
        fault(node, "source \"" + entry.source + "\": " + why);
        return;
    }
    // The lexical rules keep the path below the folder; a link may still lead out of it.
    std::error_code error;
    const std::filesystem::path base = std::filesystem::canonical(folder, error);
    // canonical() follows links and fails for a path that doesn't exist, so a missing source is
    // reported here with the system's message.
    const std::filesystem::path full = std::filesystem::canonical(folder / entry.source, error);
    if (error) {
        fault(node, "source \"" + entry.source + "\": " + error.message());
        return;
    }
    // Compares whole path components, not characters: for the folder /packs/a, the source
    // /packs/ab/x.png shares a text prefix but differs at the component "a". The source lies below
    // the folder when the folder's components are used up first.
    const auto mismatch = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
    if (mismatch.first != base.end()) {
        fault(node, "source \"" + entry.source + "\" leads out of the pack's folder through a link: a pack reads only below its own folder");
        return;
    }
    // A folder or a device is turned away here, before the build tries to read it.
    if (!std::filesystem::is_regular_file(full, error)) {
        fault(node, "source \"" + entry.source + "\" is not a plain file");
        return;
    }
    // The build reads this resolved path; `source` stays as written, for messages and for
    // writeManifest.
    entry.path = full;
    for (const PackEntry& e : manifest.entries)
        if (e.file == file) {
            fault(node, "is named twice");
            return;
        }
    manifest.entries.push_back(entry);
}

// A TOML basic string: quotes, backslashes and control characters escaped.
std::string quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // Where char is signed, UTF-8 bytes above 0x7F are negative and would pass for control
        // characters; as unsigned they are copied unchanged.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            // Six characters and the terminator, 7 bytes in all.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string real(double v) {
    char text[40];
    // 17 significant digits bring back the same double when read again.
    std::snprintf(text, sizeof text, "%.17g", v);
    std::string s = text;
    // Keeps a whole value a TOML float: 10000 prints as "10000" and becomes "10000.0". The "e"
    // spots exponents, the "n" spots inf and nan.
    if (s.find_first_of(".en") == std::string::npos) s += ".0";
    return s;
}

std::string triple(const std::array<double, 3>& v) { return "[" + real(v[0]) + ", " + real(v[1]) + ", " + real(v[2]) + "]"; }

}  // namespace

// Gathers faults instead of stopping at the first, except when the text isn't TOML at all. Entries
// that passed stay in `manifest` even then, so a caller must look at `faults` before using it.
void readManifest(const std::string& text, const std::string& manifestName, const std::filesystem::path& folder,
                  PackManifest& manifest, std::vector<std::string>& faults) {
    manifest = PackManifest{};
    toml::table root;
    try {
        root = toml::parse(text, manifestName);
    } catch (const toml::parse_error& e) {
        faults.push_back(manifestName + ": line " + std::to_string(e.source().begin.line) + ": not valid TOML: " +
                         std::string(e.description()));
        return;
    }
    for (const auto& [key, value] : root) {
        const std::string k(key.str());
        // A `pack` or `files` that isn't a table falls through to the last branch. Neither has to
        // be present: without [files] the pack simply has no entries.
        if (k == "pack" && value.is_table()) {
            for (const auto& [pk, pv] : *value.as_table()) {
                if (pk.str() == "name" && pv.is_string()) manifest.name = *pv.value<std::string>();
                else faults.push_back(manifestName + ": " + lineOf(pv) + "[pack] has no setting \"" + std::string(pk.str()) + "\" (name)");
            }
        } else if (k == "files" && value.is_table()) {
            for (const auto& [file, entry] : *value.as_table()) readEntry(std::string(file.str()), entry, folder, manifestName, manifest, faults);
        } else {
            faults.push_back(manifestName + ": " + lineOf(value) + "\"" + k + "\" is not a part of a manifest ([pack] and [files])");
        }
    }
    // Keeps the order by file that PackManifest promises, whatever order the table is walked in.
    std::sort(manifest.entries.begin(), manifest.entries.end(), [](const PackEntry& a, const PackEntry& b) { return a.file < b.file; });
}

// The counterpart of readManifest: `source` and an object's `up` are written out each time, other
// settings only where they differ from the defaults. The resolved `path` is not written.
std::string writeManifest(const PackManifest& manifest) {
    std::string out =
        "# A seventy content pack: `seventy-pack build` makes a data folder from it. Each file named\n"
        "# under [files] is made from its source (paths relative to this file); any file not named\n"
        "# comes from the show's own generated data.\n[pack]\nname = " +
        quote(manifest.name) + "\n\n[files]\n";
    for (const PackEntry& e : manifest.entries) {
        out += quote(e.file) + " = { source = " + quote(e.source);
        const DataFile* data = findDataFile(e.file);
        // Settings go out by role, because readEntry refuses a picture's setting on an object and
        // the reverse.
        if (data && data->role == DataRole::object) {
            out += std::string(", up = ") + (e.yUp ? "\"y\"" : "\"z\"");
            // 0 means "not given", and readEntry would reject it if it were written.
            if (e.units > 0) out += ", units = " + real(e.units);
            if (e.distance > 0) out += ", distance = " + real(e.distance);
            if (!e.views.empty()) {
                out += ", views = [";
                for (size_t i = 0; i < e.views.size(); ++i) {
                    const PackView& v = e.views[i];
                    out += std::string(i ? ", " : "") + "{ eye = " + triple(v.eye) + ", target = " + triple(v.target) +
                           ", roll = " + real(v.roll) + ", spare = " + real(v.spare) + " }";
                }
                out += "]";
            }
        } else if (data && data->role != DataRole::module) {
            if (e.exact) out += ", exact = true";
            if (e.filter != FitFilter::lanczos) {
                // Indexed by the enum's value, so the order must follow FitFilter and the spelling
                // must be what parseFitFilter accepts.
                static const char* const names[] = {"lanczos", "box", "bilinear", "nearest"};
                out += std::string(", filter = \"") + names[static_cast<int>(e.filter)] + "\"";
            }
            if (!e.dither) out += ", dither = false";
        }
        out += " }\n";
    }
    return out;
}
