#include "platform/files.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace { namespace VELLORA_TEST_FILE {

namespace {

class AtomicWrite : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = "/tmp/vellora-files-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        for (const auto& name : listDir()) ::remove((dir_ + "/" + name).c_str());
        ::rmdir(dir_.c_str());
    }
    std::set<std::string> listDir() const {
        std::set<std::string> names;
        if (DIR* d = ::opendir(dir_.c_str())) {
            while (dirent* e = ::readdir(d)) {
                std::string n = e->d_name;
                if (n != "." && n != "..") names.insert(n);
            }
            ::closedir(d);
        }
        return names;
    }
    static std::string readAll(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    std::string dir_;
};

TEST_F(AtomicWrite, ReplacesContentAndLeavesNoTemporaryFile) {
    const std::string path = dir_ + "/preset.txt";
    std::string error;
    ASSERT_TRUE(platform::writeFileAtomically(path, std::string(5000, 'a'), &error)) << error;
    EXPECT_EQ(readAll(path), std::string(5000, 'a'));

    const std::string binary("new\0content\n", 12);
    ASSERT_TRUE(platform::writeFileAtomically(path, binary, &error)) << error;
    EXPECT_EQ(readAll(path), binary);

    ASSERT_TRUE(platform::writeFileAtomically(path, "", &error)) << error;
    EXPECT_EQ(readAll(path), "");
    EXPECT_EQ(listDir(), std::set<std::string>{"preset.txt"});
}

TEST_F(AtomicWrite, FailsIntoMissingFolderWithMessage) {
    const std::string path = dir_ + "/missing/preset.txt";
    std::string error;
    EXPECT_FALSE(platform::writeFileAtomically(path, "x", &error));
    // The folder, not the temporary file the write starts with.
    EXPECT_EQ(error, "no such folder: " + dir_ + "/missing");
    EXPECT_TRUE(listDir().empty());
    EXPECT_FALSE(platform::writeFileAtomically(path, "x", nullptr));
}

// A folder that is there but takes no new file is named as such, with the
// system's reason, not as missing (/proc answers a create with ENOENT).
TEST_F(AtomicWrite, CreateFailureNamesWhatKeepsTheFileOut) {
    const std::string plain = dir_ + "/plain";
    ASSERT_TRUE(platform::writeFileAtomically(plain, "x", nullptr));
    const struct {
        std::string path;
        int err;
        std::string says;
    } cases[] = {
        {dir_ + "/gone/a.png", ENOENT, "no such folder: " + dir_ + "/gone"},
        {plain + "/a.png", ENOTDIR, "no such folder: " + plain},
        {dir_ + "/a.png", ENOENT, "cannot write " + dir_ + "/a.png: the folder " + dir_ + " can't be written (" +
                                      std::strerror(ENOENT) + ")"},
        {dir_ + "/a.png", EACCES, "cannot write " + dir_ + "/a.png: the folder " + dir_ + " can't be written (" +
                                      std::strerror(EACCES) + ")"},
        {dir_ + "/a.png", ENOSPC, "cannot write " + dir_ + "/a.png: " + std::strerror(ENOSPC)},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::createFailure(c.path, c.err), c.says) << c.path;
    struct stat proc {};
    if (::stat("/proc", &proc) == 0 && S_ISDIR(proc.st_mode) && ::access("/proc/vellora.txt", F_OK) != 0) {
        std::string error;
        EXPECT_FALSE(platform::writeFileAtomically("/proc/vellora.txt", "x", &error));
        EXPECT_EQ(error.rfind("cannot write /proc/vellora.txt: the folder /proc can't be written (", 0), 0u) << error;
    }
}

TEST_F(AtomicWrite, FailedRenameKeepsTargetAndCleansUp) {
    // A folder in the target's place makes the final rename fail after the
    // temporary file was fully written.
    const std::string path = dir_ + "/taken";
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    std::string error;
    EXPECT_FALSE(platform::writeFileAtomically(path, "data", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(listDir(), std::set<std::string>{"taken"});
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(AtomicWrite, ConcurrentWritersNeverMixContent) {
    const std::string path = dir_ + "/stats.bin";
    std::vector<std::thread> writers;
    std::vector<std::string> contents;
    for (int t = 0; t < 6; ++t) contents.push_back(std::string(64 * 1024, static_cast<char>('A' + t)));
    std::vector<int> failures(contents.size(), 0);
    for (size_t t = 0; t < contents.size(); ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i)
                if (!platform::writeFileAtomically(path, contents[t], nullptr)) ++failures[t];
        });
    }
    for (auto& w : writers) w.join();
    for (int f : failures) EXPECT_EQ(f, 0);
    const std::string final = readAll(path);
    bool matchesOne = false;
    for (const auto& c : contents) matchesOne = matchesOne || final == c;
    EXPECT_TRUE(matchesOne);
    EXPECT_EQ(listDir(), std::set<std::string>{"stats.bin"});
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
