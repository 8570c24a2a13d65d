// The music module of the data folder (not written yet).
#include "assetgen.h"

void writeMusic(const std::string&) {}
