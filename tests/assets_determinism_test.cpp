// The generator writes the same bytes on every run, and the bytes listed in
// tests/data/assets.sha256. After a deliberate change to a recipe, regenerate the list with
//   build/assetgen --checksums build/dati | grep -v demo.s3m > tests/data/assets.sha256
// (demo.s3m has its own tests; the list covers the pictures, palettes and objects).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

#include "assets_files.h"
#include "program_run.h"

namespace {

// Reads lines of a hash, white space and a file name into a map from name to hash. The committed
// list and the generator's --checksums output share this form, so one parser serves both. If a
// name occurs twice, the later hash wins.
std::map<std::string, std::string> parseChecksums(std::istream& in) {
    std::map<std::string, std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string hash, name;
        fields >> hash >> name;
        out[name] = hash;
    }
    return out;
}

}  // namespace

TEST(AssetsDeterminism, SecondRunWritesIdenticalFilesAndMatchesTheList) {
    namespace fs = std::filesystem;
    std::string generator = std::string(SEVENTY_DATA_DIR) + "/assetgen";
    ASSERT_TRUE(fs::exists(generator));
    // The process id keeps test processes that run at the same time out of each other's folders.
    fs::path again = fs::temp_directory_path() / ("seventy_assets_" + std::to_string(::getpid()));
    // Files left by an earlier process with the same id would otherwise be compared and counted
    // below.
    fs::remove_all(again);
    programrun::RunResult generated = programrun::runArguments({generator, again.string()});
    ASSERT_EQ(generated.status, 0) << generated.out;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(again)) {
        std::string name = entry.path().filename().string();
        std::vector<uint8_t> second;
        {
            std::ifstream in(entry.path(), std::ios::binary);
            second.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        // The reader gives an empty vector for a file it cannot open, so a file with content that
        // the data folder lacks fails here too.
        EXPECT_EQ(second, assetfiles::read(name)) << name << " differs between two runs";
        ++files;
    }
    // Without a minimum, a run that wrote nothing would pass, as the loop would compare nothing.
    EXPECT_GE(files, 32);
    // The committed list.
    fs::path listed = fs::path(SEVENTY_SOURCE_DIR) / "tests/data/assets.sha256";
    std::ifstream listFile(listed);
    ASSERT_TRUE(listFile) << listed;
    std::map<std::string, std::string> expected = parseChecksums(listFile);
    EXPECT_GE(expected.size(), 31u);
    // This hashes the data folder, not the second copy; the loop above has already compared the
    // two.
    programrun::RunResult printed = programrun::runArguments({generator, "--checksums", std::string(SEVENTY_DATA_DIR) + "/dati"});
    ASSERT_EQ(printed.status, 0) << printed.out;
    std::istringstream printedLines(printed.out);
    std::map<std::string, std::string> actual = parseChecksums(printedLines);
    // The loop goes over the list, so printed files that are not in it, such as demo.s3m, are
    // ignored. A listed file that was not printed gets an empty hash from the map and fails.
    for (const auto& [name, hash] : expected) EXPECT_EQ(actual[name], hash) << name << " changed";
    fs::remove_all(again);
}

TEST(AssetsDeterminism, ChecksumsAreSha256) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("seventy_sha_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the generator reads it.
    std::ofstream(dir / "abc") << "abc";
    std::ofstream(dir / "empty");
    programrun::RunResult printed = programrun::runArguments({std::string(SEVENTY_DATA_DIR) + "/assetgen", "--checksums", dir.string()});
    ASSERT_EQ(printed.status, 0) << printed.out;
    std::istringstream in(printed.out);
    std::map<std::string, std::string> sums = parseChecksums(in);
    // The standard SHA-256 digests of the three bytes "abc" and, below, of empty input.
    EXPECT_EQ(sums["abc"], "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sums["empty"], "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    fs::remove_all(dir);
}
