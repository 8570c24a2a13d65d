// The five 3D objects of the data folder (not written yet).
#include "assetgen.h"

void writeObjects(const std::string&) {}
