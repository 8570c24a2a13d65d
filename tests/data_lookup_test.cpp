// Finding the data folder: the places tried and their order, what counts as complete, the message.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "driver/datadir.h"
#include "driver/options.h"
#include "program_run.h"

namespace fs = std::filesystem;

namespace {

// Drops the origins, so the order of the places can be compared as plain lists. The origins have
// their own test below.
std::vector<std::string> folders(const std::vector<DataPlace>& places) {
    std::vector<std::string> out;
    for (const DataPlace& p : places) out.push_back(p.folder);
    return out;
}

// Fills `dir` with dati holding the show's files (copied from the generated data), less `without`.
fs::path fillDataFolder(const fs::path& dir, const std::string& without = "") {
    // Creates missing parents too, so dir may be a folder that does not exist yet, such as home /
    // "seventy" further down.
    fs::create_directories(dir / "dati");
    // Copies by the program's own list, so what is complete here is exactly what firstMissingAsset
    // looks for. A name missing from that list would go unnoticed here, which is why the list
    // itself is tested against the sources.
    for (const std::string& file : showAssetFiles())
        if (file != without) fs::copy_file(fs::path(SEVENTY_DATA_DIR) / "dati" / file, dir / "dati" / file);
    return dir;
}

// A fresh folder holding dati with the show's files, less `without`.
fs::path dataFolder(const std::string& name, const std::string& without = "") {
    return fillDataFolder(programrun::freshFolder(name), without);
}

}  // namespace

TEST(DataLookup, PlacesInOrderForEachEnvironment) {
    struct Case {
        const char* what;
        // The values stand in this order: XDG_DATA_HOME, XDG_DATA_DIRS, the home folder, the
        // program's folder, and the data folder relative to the program's folder.
        DataEnvironment environment;
        // The empty first entry is the current folder. Where the program's folder is not known,
        // both places derived from it drop out, as in the second case.
        std::vector<std::string> expected;
    };
    // A relative path is resolved by name: /opt/seventy/bin with ../share/seventy gives
    // /opt/seventy/share/seventy. In ":/b/:rel::/a" only /b/ and /a are absolute, so they alone
    // remain, without a doubled slash. A place that comes up twice keeps its earlier position:
    // from /usr/bin the installed folder is /usr/share/seventy, which the defaults have already
    // listed.
    const std::vector<Case> cases = {
        {"nothing set: the XDG defaults, then beside the program",
         {"", "", "/home/u", "/opt/seventy/bin", "../share/seventy"},
         {"", "/opt/seventy/bin", "/home/u/.local/share/seventy", "/usr/local/share/seventy",
          "/usr/share/seventy", "/opt/seventy/share/seventy"}},
        {"XDG_DATA_HOME replaces the home default",
         {"/data/home", "", "/home/u", "", "../share/seventy"},
         {"", "/data/home/seventy", "/usr/local/share/seventy", "/usr/share/seventy"}},
        {"a relative XDG_DATA_HOME is ignored",
         {"rel/home", "", "/home/u", "", "../share/seventy"},
         {"", "/home/u/.local/share/seventy", "/usr/local/share/seventy", "/usr/share/seventy"}},
        {"XDG_DATA_DIRS in its order replaces the defaults; relative and empty entries are ignored",
         {"", ":/b/:rel::/a", "/home/u", "", "../share/seventy"},
         {"", "/home/u/.local/share/seventy", "/b/seventy", "/a/seventy"}},
        {"no home and only relative XDG entries: the defaults still apply",
         {"rel", "rel2", "", "", "../share/seventy"},
         {"", "/usr/local/share/seventy", "/usr/share/seventy"}},
        {"the data beside /usr/bin/seventy is /usr/share/seventy, listed once",
         {"", "", "/home/u", "/usr/bin", "../share/seventy"},
         {"", "/usr/bin", "/home/u/.local/share/seventy", "/usr/local/share/seventy", "/usr/share/seventy"}},
        {"an install with other folders: the relative path from the program's folder",
         {"", "/x", "/home/u", "/p/games", "../share/games/seventy"},
         {"", "/p/games", "/home/u/.local/share/seventy", "/x/seventy", "/p/share/games/seventy"}},
    };
    for (const Case& c : cases) EXPECT_EQ(folders(dataPlaces(c.environment)), c.expected) << c.what;
}

// Each of the five inputs is absolute and leads to a folder of its own, so no place is dropped or
// merged and the index of each origin is fixed.
TEST(DataLookup, EveryPlaceSaysWhereItComesFrom) {
    std::vector<DataPlace> places = dataPlaces({"/d", "/s", "/home/u", "/opt/bin", "../share/seventy"});
    // An ASSERT, because the lines below index the vector and must not run on a shorter one.
    ASSERT_EQ(places.size(), 5u);
    EXPECT_EQ(places[0].origin, "the current folder");
    EXPECT_EQ(places[1].origin, "the program's folder");
    EXPECT_EQ(places[2].origin, "$XDG_DATA_HOME/seventy");
    EXPECT_EQ(places[3].origin, "$XDG_DATA_DIRS");
    EXPECT_EQ(places[4].origin, "installed beside the program");
}

// The list is what the show reads: every name of dati the sources mention, and every file the
// generator writes.
TEST(DataLookup, AssetListIsWhatTheShowReadsAndTheGeneratorWrites) {
    // A set drops repeated names, so the sizes agree only when the list has none.
    std::set<std::string> listed(showAssetFiles().begin(), showAssetFiles().end());
    EXPECT_EQ(listed.size(), showAssetFiles().size()) << "a name is listed twice";

    std::set<std::string> mentioned;
    // The pattern matches dati followed by two backslashes, which is how a single backslash is
    // written in a C++ string literal. Group 1 is the bare file name. A name put together at run
    // time or written with a forward slash is not found.
    const std::regex storedName(R"(dati\\\\([A-Za-z0-9_]+\.[a-z0-9]+))");
    // Whole files are searched as text, so a name that stands only in a comment counts as
    // mentioned too.
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(SEVENTY_SOURCE_DIR) / "src")) {
        if (!entry.is_regular_file()) continue;
        std::vector<uint8_t> bytes = programrun::readFile(entry.path());
        std::string text(bytes.begin(), bytes.end());
        for (std::sregex_iterator m(text.begin(), text.end(), storedName), end; m != end; ++m)
            mentioned.insert((*m)[1].str());
    }
    // Equality works both ways: a listed file that no source names fails as much as a named file
    // that is not listed.
    EXPECT_EQ(listed, mentioned);

    // Entries starting with a dot are skipped, so hidden files beside the data do not count as
    // generated.
    std::set<std::string> generated;
    for (const auto& entry : fs::directory_iterator(fs::path(SEVENTY_DATA_DIR) / "dati"))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
            generated.insert(entry.path().filename().string());
    EXPECT_EQ(listed, generated);
}

TEST(DataLookup, FirstCompletePlaceIsTaken) {
    fs::path incomplete = dataFolder("lookup-incomplete", "demo.s3m");
    fs::path complete = dataFolder("lookup-complete");
    fs::path empty = programrun::freshFolder("lookup-empty");
    EXPECT_EQ(firstMissingAsset(incomplete.string()), "demo.s3m");
    EXPECT_EQ(firstMissingAsset(complete.string()), "");
    // With nothing there the first name of the list is reported, so the files are looked for in
    // list order.
    EXPECT_EQ(firstMissingAsset(empty.string()), showAssetFiles().front());

    // The complete folder stands third, so the choice must pass over a folder without dati and one
    // that lacks a single file. It returns the folder that holds dati, not dati itself.
    DataChoice choice = chooseDataFolder({{empty.string(), "a"}, {incomplete.string(), "b"}, {complete.string(), "c"},
                                          {empty.string(), "d"}});
    EXPECT_TRUE(choice.found);
    EXPECT_EQ(choice.folder, complete.string());
    EXPECT_TRUE(choice.message.empty());

    // A folder named like a file of dati does not count as the file.
    fs::remove(complete / "dati" / "head.raw");
    // The file has to be removed first, since a directory cannot be created where a file of that
    // name stands. A test for mere existence would accept this folder.
    fs::create_directory(complete / "dati" / "head.raw");
    EXPECT_EQ(firstMissingAsset(complete.string()), "head.raw");
    for (const fs::path& dir : {incomplete, complete, empty}) fs::remove_all(dir);
}

TEST(DataLookup, NoCompletePlaceListsEveryPlaceTried) {
    // One folder lacks a file and the other has no dati at all, because the message words these
    // two cases differently.
    fs::path incomplete = dataFolder("lookup-lacking", "zampa.raw");
    fs::path empty = programrun::freshFolder("lookup-nothing");
    DataChoice choice = chooseDataFolder({{empty.string(), "first"}, {incomplete.string(), "second"},
                                          {"/nonexistent/seventy", "third"}});
    EXPECT_FALSE(choice.found);
    // "no such folder" refers to dati: the folder above it exists here, while in the third place
    // neither does.
    EXPECT_NE(choice.message.find("  " + empty.string() + "/dati (first): no such folder\n"), std::string::npos)
        << choice.message;
    EXPECT_NE(choice.message.find("  " + incomplete.string() + "/dati (second): lacks zampa.raw\n"),
              std::string::npos)
        << choice.message;
    EXPECT_NE(choice.message.find("  /nonexistent/seventy/dati (third): no such folder\n"), std::string::npos)
        << choice.message;
    EXPECT_NE(choice.message.find("--data=DIR"), std::string::npos);
    for (const fs::path& dir : {incomplete, empty}) fs::remove_all(dir);
}

// The program itself, started from a folder without dati, with the environment's places set.
TEST(DataLookup, ProgramFindsTheDataThroughTheEnvironment) {
    // The program adds seventy to an XDG folder, so the files go to home/seventy/dati and the
    // variables below name home alone.
    fs::path home = programrun::freshFolder("lookup-xdg-home");
    fillDataFolder(home / "seventy");
    fs::path elsewhere = programrun::freshFolder("lookup-cwd");
    // This path is never created. It fills the variables that must lead nowhere, so that data
    // installed on the machine under the default places cannot make a run succeed.
    fs::path nowhere = elsewhere / "nowhere";
    // A copy of the program in a folder without dati, so that only the environment's places hold it.
    fs::create_directories(elsewhere / "bin");
    fs::copy_file(SEVENTY_BINARY, elsewhere / "bin" / "seventy");
    const std::string program =
        " " + programrun::quoted(elsewhere / "bin" / "seventy") + " --headless --music=scripted --stop-after=0.5 2>&1";
    // The cd makes elsewhere the current folder, the first place tried, and it has no dati. The
    // variables are set through env, so they hold for that one run and do not leak into the test
    // process.
    auto runWith = [&](const std::string& environment) {
        return programrun::runCommand("cd " + programrun::quoted(elsewhere) + " && env " + environment + program);
    };
    // The show prints this line when it starts, so finding it proves that the data was accepted,
    // beyond the exit status.
    const std::string hint = " -s for manual sound config, -m to use just 8 bit videomode\n";

    programrun::RunResult viaHome = runWith("XDG_DATA_HOME=" + home.string() + " XDG_DATA_DIRS=" + nowhere.string());
    EXPECT_EQ(viaHome.status, 0) << viaHome.out;
    EXPECT_NE(viaHome.out.find(hint), std::string::npos) << viaHome.out;

    // Now the home place fails, and so does the first entry of XDG_DATA_DIRS. The search must go
    // on to the second entry to find the files.
    programrun::RunResult viaDirs =
        runWith("XDG_DATA_HOME=" + nowhere.string() + " XDG_DATA_DIRS=" + nowhere.string() + ":" + home.string());
    EXPECT_EQ(viaDirs.status, 0) << viaDirs.out;

    // XDG_DATA_HOME is set but empty, which counts as not set: the place tried is
    // .local/share/seventy under HOME, as checked below.
    programrun::RunResult none = runWith("HOME=" + nowhere.string() + " XDG_DATA_HOME= XDG_DATA_DIRS=" +
                                         nowhere.string());
    EXPECT_EQ(none.status, 1);
    // The current folder is kept as an empty string in the list of places, and the message shows
    // it as a dot.
    EXPECT_NE(none.out.find("./dati (the current folder): no such folder"), std::string::npos) << none.out;
    EXPECT_NE(none.out.find(nowhere.string() + "/.local/share/seventy/dati"), std::string::npos) << none.out;
    EXPECT_NE(none.out.find(nowhere.string() + "/seventy/dati ($XDG_DATA_DIRS)"), std::string::npos) << none.out;
    EXPECT_NE(none.out.find("(installed beside the program)"), std::string::npos) << none.out;

    // The build's own program, run from elsewhere with no place set, finds the dati beside it.
    programrun::RunResult beside = programrun::runCommand("cd " + programrun::quoted(elsewhere) + " && env HOME=" +
                                                          nowhere.string() + " XDG_DATA_HOME= XDG_DATA_DIRS=" +
                                                          nowhere.string() + " '" SEVENTY_BINARY "'" +
                                                          " --headless --music=scripted --stop-after=0.5 2>&1");
    EXPECT_EQ(beside.status, 0) << beside.out;
    EXPECT_NE(beside.out.find(hint), std::string::npos) << beside.out;

    // With --data nothing else is looked at, and the missing file is named.
    programrun::RunResult given = programrun::runCommand("cd " + programrun::quoted(elsewhere) + " && env XDG_DATA_HOME=" +
                                                         home.string() + " '" SEVENTY_BINARY "' --data=" +
                                                         nowhere.string() + " --headless 2>&1");
    // XDG_DATA_HOME names a complete folder here, so the failure shows that --data replaces the
    // search and does not merely come first in it.
    EXPECT_EQ(given.status, 1);
    // Every file the folder lacks is named, each on its line.
    EXPECT_NE(given.out.find("seventy: " + nowhere.string() + "/dati/cubi.3dr: cannot open: No such file or directory"),
              std::string::npos) << given.out;
    EXPECT_NE(given.out.find("seventy: " + nowhere.string() + "/dati/demo.s3m: cannot open: No such file or directory"),
              std::string::npos) << given.out;
    for (const fs::path& dir : {home, elsewhere}) fs::remove_all(dir);
}

// --help and the manual page tell the places in the order they are tried.
TEST(DataLookup, HelpAndManualPageSayTheOrder) {
    // The page is read from the source tree, so the test needs no installed manual.
    std::vector<uint8_t> page = programrun::readFile(fs::path(SEVENTY_SOURCE_DIR) / "doc" / "seventy.1");
    ASSERT_FALSE(page.empty());
    const std::string manual(page.begin(), page.end());
    const std::string help = helpText();
    // Pointers let the failure message tell by address which of the two texts lacks the place.
    for (const std::string* text : {&help, &manual}) {
        // Each search starts where the last place was found, so a name that occurs only earlier in
        // the text counts as missing, and that is what checks the order. After a miss the position
        // stays, so the later places are still checked.
        size_t previous = 0;
        for (const char* place : {"current folder", "program's folder", "XDG_DATA_HOME/seventy", "local/share/seventy", "XDG_DATA_DIRS",
                                  "/usr/local/share:/usr/share", "../share/seventy"}) {
            size_t at = text->find(place, previous);
            EXPECT_NE(at, std::string::npos) << place << (text == &help ? " in --help" : " in the manual page");
            if (at != std::string::npos) previous = at;
        }
    }
}
