// libFuzzer target: any environment for the data-folder lookup (XDG_DATA_HOME, XDG_DATA_DIRS,
// HOME and the executable's folder, separated by NUL bytes), its places and its choice; the data
// folder beside the executable is the installed one's.
#include <cstdint>
#include <string>
#include <vector>

#include "driver/datadir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string fields[4];
    size_t field = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && field < 3) ++field;
        else fields[field] += static_cast<char>(data[i]);
    }
    const DataEnvironment environment{fields[0], fields[1], fields[2], fields[3], "../share/seventy"};
    const std::vector<DataPlace> places = dataPlaces(environment);
    // The current folder first, then only absolute folders, each once, each with its origin.
    if (places.empty() || !places[0].folder.empty()) __builtin_trap();
    for (size_t i = 1; i < places.size(); ++i) {
        if (places[i].folder.empty() || places[i].folder[0] != '/' || places[i].origin.empty()) __builtin_trap();
        for (size_t j = 0; j < i; ++j)
            if (places[j].folder == places[i].folder) __builtin_trap();
    }
    const DataChoice choice = chooseDataFolder(places);
    if (choice.found ? !choice.message.empty() : choice.message.empty()) __builtin_trap();
    return 0;
}
