// The generator run: tiles at reduced size, determinism, files and errors.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "picture_read.h"
#include "registry.h"
#include "tile_checks.h"
#include "tiles.h"

namespace { namespace VELLORA_TEST_FILE {

namespace fs = std::filesystem;

namespace {

// Tests the resource generator at three levels: single tiles made in memory, whole runs through
// resgen::generate into a temporary folder, and the built program started through the shell. Tiles
// pass through toGrey so that the tilecheck measurements can be applied to them. The runs are
// judged by what is on disk afterwards: which files exist, their bytes, and whether a second run
// touched them.
tilecheck::Grey toGrey(const resgen::GreyImage& img) {
    tilecheck::Grey g;
    g.w = img.width;
    g.h = img.height;
    g.p = img.pixels;
    return g;
}

TEST(ShrunkTiles, SeamlessCentredAndSized) {
    resgen::Options options;
    options.shrink = 3;
    const auto& table = resgen::tileTable();
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].path);
        const tilecheck::Grey g = toGrey(resgen::makeTile(i, options));
        // Each step of shrink halves the side, so 3 leaves an eighth: a tile of 1024 comes out at
        // 128.
        ASSERT_EQ(g.w, table[i].size >> 3);
        ASSERT_EQ(g.h, table[i].size >> 3);
        EXPECT_NEAR(tilecheck::mean(g), 128.0, 6.0);
        // Rules out a blank tile, which would meet the limit on the mean and show no seam.
        EXPECT_GT(tilecheck::stdDev(g), 1.5);
        const auto seam = tilecheck::worstSeam(g);
        EXPECT_LT(seam.columns, 1.3);
        EXPECT_LT(seam.rows, 1.3);
    }
}

TEST(ShrunkTiles, SeamCheckSeesACutTile) {
    // The same check on a tile with columns cut off must fail, or the
    // seamless expectations above prove nothing.
    resgen::Options options;
    options.shrink = 3;
    const tilecheck::Grey full = toGrey(resgen::makeTile(0, options));
    tilecheck::Grey cut;
    // Drops a fifth of each side, so the opposite edges no longer continue one another: a side of
    // 128 becomes 128 - 25 = 103.
    cut.w = full.w - full.w / 5;
    cut.h = full.h - full.h / 5;
    for (int y = 0; y < cut.h; ++y)
        for (int x = 0; x < cut.w; ++x) cut.p.push_back(static_cast<uint8_t>(full.at(x, y)));
    const auto seam = tilecheck::worstSeam(cut);
    EXPECT_GT(seam.columns, 2.0);
    EXPECT_GT(seam.rows, 2.0);
}

TEST(Png, DecodesToTheSameOneChannelPixels) {
    resgen::Options options;
    options.shrink = 4;
    const resgen::GreyImage img = resgen::makeTile(9, options);
    const std::vector<unsigned char> png = resgen::encodePng(img);
    ASSERT_FALSE(png.empty());
    const picread::Picture back = picread::decode(png.data(), png.size(), 0);
    ASSERT_TRUE(back.ok) << back.error;
    // The file itself must be grey; matching pixels alone would not say how many channels were
    // stored.
    EXPECT_EQ(back.fileChannels, 1);
    ASSERT_EQ(back.w, img.width);
    ASSERT_EQ(back.h, img.height);
    EXPECT_EQ(back.px, img.pixels);
}

// Gives each test its own new folder and deletes it with its contents afterwards, so the tests
// cannot see each other's files.
class GeneratorRun : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so it needs a writable string, and tmpl holds the
        // real folder name only after the call.
        std::string tmpl = (fs::temp_directory_path() / "vellora-resgen-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Names are relative to the root, so two output folders can be compared; the set makes the
    // order of the directory walk irrelevant.
    static std::set<std::string> filesUnder(const fs::path& root) {
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file()) names.insert(fs::relative(e.path(), root).string());
        return names;
    }
    static std::string readAll(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    fs::path dir_;
};

TEST_F(GeneratorRun, TwoRunsWriteIdenticalFilesWhateverTheThreadCount) {
    resgen::RunSettings a;
    a.outDir = (dir_ / "a").string();
    a.options.shrink = 3;
    a.threads = 1;
    // Copied once shrink is set, so the runs differ only in folder and thread count.
    resgen::RunSettings b = a;
    b.outDir = (dir_ / "b").string();
    b.threads = 4;
    std::vector<std::string> errors;
    ASSERT_TRUE(resgen::generate(a, &errors)) << (errors.empty() ? "" : errors[0]);
    ASSERT_TRUE(resgen::generate(b, &errors)) << (errors.empty() ? "" : errors[0]);

    std::set<std::string> expected;
    for (const auto& job : resgen::allJobs()) expected.insert(job.path);  // every family
    EXPECT_EQ(filesUnder(dir_ / "a"), expected);  // and no temporary files left
    EXPECT_EQ(filesUnder(dir_ / "b"), expected);
    for (const auto& name : expected) EXPECT_EQ(readAll(dir_ / "a" / name), readAll(dir_ / "b" / name)) << name;
}

TEST_F(GeneratorRun, RerunLeavesUpToDateFilesAlone) {
    resgen::RunSettings s;
    s.outDir = dir_.string();
    s.options.shrink = 4;
    // Matches inside a path and not just at its start, as the files looked at below are under
    // tiles/types/.
    s.only = "types/";
    ASSERT_TRUE(resgen::generate(s, nullptr));
    const fs::path kraft = dir_ / "tiles/types/kraft.png";
    // Taken between the two runs, since the inode is what shows whether the second one replaced
    // the file.
    struct stat before{};
    ASSERT_EQ(::stat(kraft.c_str(), &before), 0);

    // A damaged file is replaced; an intact one keeps its inode (not rewritten).
    const fs::path copy = dir_ / "tiles/types/copy.png";
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << "broken";
    ASSERT_TRUE(resgen::generate(s, nullptr));
    struct stat after{};
    ASSERT_EQ(::stat(kraft.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_NE(readAll(copy), "broken");
    // A PNG begins with a non-letter byte followed by the letters PNG, hence the offset of 1.
    EXPECT_EQ(readAll(copy).substr(1, 3), "PNG");
}

TEST_F(GeneratorRun, UnwritableOutputReportsEveryFile) {
    // A plain file where the output folder should be makes writing fail even for root, whom
    // permission bits would not stop.
    const fs::path blocker = dir_ / "not-a-folder";
    std::ofstream(blocker) << "x";
    resgen::RunSettings s;
    s.outDir = blocker.string();
    s.options.shrink = 4;
    s.only = "tiles/grain";
    std::vector<std::string> errors;
    EXPECT_FALSE(resgen::generate(s, &errors));
    // The filter selects a single tile, so one error is expected, and it must name the path.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(blocker.string()), std::string::npos) << errors[0];
}

// std::system returns a wait status, not an exit code, so it has to be unpacked before comparing.
// The result is -1 if the shell did not exit normally. Output is discarded, so only the code can
// be checked.
int runResgen(const std::string& args) {
    const int status = std::system((std::string(VELLORA_TEST_RESGEN) + " " + args + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(GeneratorRun, CommandLine) {
    // Usage mistakes exit with 2: no arguments, an option without its value, a value that is not a
    // number, an unknown option.
    EXPECT_EQ(runResgen(""), 2);
    EXPECT_EQ(runResgen("--out"), 2);
    EXPECT_EQ(runResgen("--out x --shrink nine"), 2);
    EXPECT_EQ(runResgen("--out x --bogus"), 2);

    // The quotes keep a temporary path with spaces together as one argument in the shell.
    EXPECT_EQ(runResgen("--out '" + dir_.string() + "' --shrink 4 --only tiles/grain/"), 0);
    EXPECT_EQ(filesUnder(dir_), std::set<std::string>{"tiles/grain/grain.png"});

    // Created only after the listing above, which would otherwise include it.
    const fs::path blocker = dir_ / "file";
    std::ofstream(blocker) << "x";
    // The arguments are valid but the run fails, which gives 1 and not the 2 of a usage mistake.
    EXPECT_EQ(runResgen("--out '" + blocker.string() + "' --shrink 4 --only tiles/grain/"), 1);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
