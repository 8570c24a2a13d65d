// Shared set-up for tests and benchmarks: built tables and shows on the generated data.
#pragma once
#include <memory>
#include <vector>

#include "driver/assets.h"
#include "driver/show.h"
#include "driver/startup.h"
#include "driver/tables.h"
#include "engine3d/loader.h"

namespace fixture {

inline std::vector<int32_t> sineTable() {
    std::vector<int32_t> s(sineTableSize);
    buildSineTable(s.data());
    return s;
}

inline std::vector<int32_t> cubeTable() {
    std::vector<int32_t> c(cubeTableSize);
    buildCubeTable(c.data());
    return c;
}

// A show with its memory blocks and tables, reading the generated data folder.
inline void initShow(Show& show) {
    show.memory = obtainMemoryBlocks();
    buildSineTable(show.memory.sineTable);
    buildCubeTable(show.memory.cubeTable);
    show.dataDir = SEVENTY_DATA_DIR;
}

// Loads one generated object as the start-up does.
inline void loadObject(Show& show, const char* storedName, Object3D& object) {
    std::vector<uint8_t> file = readWholeAsset(show.dataDir, storedName, object3DLargestFileBytes, "an object file");
    loadObject3D(assetPath(show.dataDir, storedName), file, object, 512);
}

// The show as the start-up leaves it: every object loaded and every scene prepared, made once.
inline Show& preparedShow() {
    static std::unique_ptr<Show> show = [] {
        auto s = std::make_unique<Show>();
        initShow(*s);
        prepareShow(*s);
        return s;
    }();
    return *show;
}

}  // namespace fixture
