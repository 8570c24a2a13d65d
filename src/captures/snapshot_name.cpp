// Snapshot file names: the prefix and the time in seconds, to the hundredth or, where needed, the thousandth.
#include <cstdio>
#include <string>

#include "captures/snapshot.h"

std::string snapshotFileName(const std::string& prefix, int64_t milliseconds) {
    char time[48];
    const auto whole = static_cast<long long>(milliseconds / 1000);
    const auto thousandths = static_cast<int>(milliseconds % 1000);
    if (thousandths % 10 == 0)
        std::snprintf(time, sizeof time, "%03lld.%02d", whole, thousandths / 10);
    else
        std::snprintf(time, sizeof time, "%03lld.%03d", whole, thousandths);
    return prefix + "-" + time + ".png";
}
