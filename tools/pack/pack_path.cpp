// Paths inside a pack: only relative names that stay below the pack's folder.
#include "pack_path.h"

// Splits the path at its slashes and refuses it at the first thing that breaks the rule, leaving
// the reason in `fault`; it looks only at the text and never at the disk.
bool packPathAllowed(const std::string& source, std::string& fault) {
    if (source.empty()) return (fault = "is empty", false);
    if (source.find('\0') != std::string::npos) return (fault = "holds a NUL character", false);
    if (source.find('\\') != std::string::npos) return (fault = "holds a backslash: write \"/\" between names", false);
    // The second test catches drive letters such as "C:".
    if (source.front() == '/' || (source.size() > 1 && source[1] == ':'))
        return (fault = "is an absolute path: a pack reads only below its own folder; write it relative to the manifest", false);
    size_t start = 0;
    // Equality is allowed so that a trailing slash yields one last, empty name: "a/" reaches start
    // = 2, its size, and is refused.
    while (start <= source.size()) {
        const size_t slash = source.find('/', start);
        const std::string part = source.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..") return (fault = "climbs out with \"..\": a pack reads only below its own folder", false);
        if (part.empty() || part == ".") return (fault = "has an empty or \".\" name in it", false);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return true;
}
