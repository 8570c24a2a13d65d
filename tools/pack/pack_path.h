// The rule for a path inside a pack (a manifest's source, an archive's entry): relative, below.
#pragma once
#include <string>

// Checks a path as a pack writes it: relative, with "/" between its names, none of them "..",
// "." or empty, no NUL and no backslash. The fault says why not.
bool packPathAllowed(const std::string& path, std::string& fault);
