/*
 * Checks environment lookup, the temp and data folder rules, path joining and finding the file a
 * code address belongs to. The folder tests change the process's real environment, so EnvTest
 * clears the variables first and restores them afterwards; each table row sets every variable its
 * rule is tested on, so that nothing carries over from the row before.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace { namespace VELLORA_TEST_FILE {

namespace {

// Saves the variables the folder rules read and puts them back afterwards.
class EnvTest : public ::testing::Test {
protected:
    static constexpr const char* kVars[] = {"TEMP", "TMPDIR", "APPDATA", "XDG_CONFIG_HOME", "HOME"};

    void SetUp() override {
        for (const char* v : kVars) {
            // Copied into a string before unsetenv, which may make getenv's pointer invalid.
            if (const char* s = std::getenv(v)) saved_[v] = s;
            ::unsetenv(v);
        }
    }
    void TearDown() override {
        // A variable missing from saved_ was unset before the test. One that was set but empty is
        // in the map and comes back empty, not unset.
        for (const char* v : kVars) {
            auto it = saved_.find(v);
            if (it != saved_.end()) ::setenv(v, it->second.c_str(), 1);
            else ::unsetenv(v);
        }
    }
    // nullptr = unset.
    static void put(const char* name, const char* value) {
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }

private:
    // Holds only the variables that were set when the test began.
    std::map<std::string, std::string> saved_;
};

TEST_F(EnvTest, GetEnvTellsEmptyFromUnset) {
    put("TEMP", "");
    ASSERT_TRUE(platform::getEnv("TEMP").has_value());
    EXPECT_EQ(*platform::getEnv("TEMP"), "");
    EXPECT_FALSE(platform::getEnv("TMPDIR").has_value());
    put("TMPDIR", "/x");
    EXPECT_EQ(platform::getEnv("TMPDIR"), std::optional<std::string>("/x"));
}

TEST_F(EnvTest, TempFolderFallsBackInOrder) {
    // The first variable that is set and not empty wins, and trailing slashes are dropped:
    // "/w/temp//" gives "/w/temp". With neither usable the answer is /tmp.
    struct Case { const char* temp; const char* tmpdir; const char* expected; };
    const Case cases[] = {
        {"/w/temp", "/w/tmpdir", "/w/temp"},
        {"/w/temp//", nullptr, "/w/temp"},
        {"", "/w/tmpdir/", "/w/tmpdir"},
        {nullptr, "/w/tmpdir", "/w/tmpdir"},
        {nullptr, "", "/tmp"},
        {nullptr, nullptr, "/tmp"},
    };
    for (const Case& c : cases) {
        put("TEMP", c.temp);
        put("TMPDIR", c.tmpdir);
        EXPECT_EQ(platform::tempFolder(), c.expected)
            << "TEMP=" << (c.temp ? c.temp : "(unset)") << " TMPDIR=" << (c.tmpdir ? c.tmpdir : "(unset)");
    }
}

TEST_F(EnvTest, DataFolderFallsBackInOrder) {
    // The order is APPDATA, XDG_CONFIG_HOME, then HOME with /.config added, then the temp folder.
    // A relative XDG path is passed over: "relative/xdg" with home /w/home gives /w/home/.config.
    struct Case { const char* appdata; const char* xdg; const char* home; const char* expected; };
    const Case cases[] = {
        {"/w/appdata/", "/w/xdg", "/w/home", "/w/appdata/Tolvane/Vellora"},
        {"", "/w/xdg/", "/w/home", "/w/xdg/Tolvane/Vellora"},
        {nullptr, "relative/xdg", "/w/home", "/w/home/.config/Tolvane/Vellora"},
        {nullptr, nullptr, "/w/home/", "/w/home/.config/Tolvane/Vellora"},
        {nullptr, nullptr, "", "/w/temp/Tolvane/Vellora"},
        {nullptr, nullptr, nullptr, "/w/temp/Tolvane/Vellora"},
    };
    // Fixed for the whole table, so the last two rows have a known folder to fall back on.
    put("TEMP", "/w/temp");
    for (const Case& c : cases) {
        put("APPDATA", c.appdata);
        put("XDG_CONFIG_HOME", c.xdg);
        put("HOME", c.home);
        EXPECT_EQ(platform::dataFolder("Tolvane/Vellora"), c.expected)
            << "APPDATA=" << (c.appdata ? c.appdata : "(unset)") << " XDG=" << (c.xdg ? c.xdg : "(unset)")
            << " HOME=" << (c.home ? c.home : "(unset)");
    }
    put("APPDATA", "/w/appdata");
    // An empty name adds no slash at the end.
    EXPECT_EQ(platform::dataFolder(""), "/w/appdata");
}

TEST(JoinPath, PutsExactlyOneSlashBetween) {
    // An empty side adds no slash: "" and "b" give "b", not "/b", which would turn a relative name
    // into an absolute one.
    struct Case { const char* a; const char* b; const char* expected; };
    const Case cases[] = {
        {"a", "b", "a/b"},     {"a/", "b", "a/b"},   {"a", "/b", "a/b"}, {"a/", "/b", "a/b"},
        {"", "b", "b"},        {"a", "", "a"},       {"/", "b", "/b"},   {"/x/y", "c/d.png", "/x/y/c/d.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::joinPath(c.a, c.b), c.expected) << c.a << " + " << c.b;
}

// stat follows links, so a library reached through one counts as a file.
bool isFile(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Gives an address inside this program.
int localFunction() { return 7; }

TEST(ModulePath, FindsSharedObjectAndProgram) {
    // dlsym gives libc's own address, not a PLT stub in this program.
    void* inLibc = ::dlsym(RTLD_DEFAULT, "getpid");
    ASSERT_NE(inLibc, nullptr);
    const std::string libc = platform::modulePath(inLibc);
    ASSERT_FALSE(libc.empty());
    EXPECT_EQ(libc.front(), '/');
    EXPECT_NE(libc.find("libc"), std::string::npos) << libc;
    EXPECT_TRUE(isFile(libc)) << libc;

    const std::string self = platform::modulePath(reinterpret_cast<const void*>(&localFunction));
    char expected[PATH_MAX];
    // /proc/self/exe is a link to the running program; realpath resolves it, so modulePath has to
    // return the resolved path too.
    ASSERT_NE(::realpath("/proc/self/exe", expected), nullptr);
    EXPECT_EQ(self, expected);
    EXPECT_TRUE(isFile(self));
}

TEST(ModulePath, EmptyForAddressesOutsideAnyModule) {
    EXPECT_EQ(platform::modulePath(nullptr), "");
    // A stack address is valid memory but belongs to no loaded file.
    int onStack = 0;
    EXPECT_EQ(platform::modulePath(&onStack), "");
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
