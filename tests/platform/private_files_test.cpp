// The per-user diagnostics folder and its files. Every case points the
// folder variables at its own scratch folder; the real user's folders are
// never read or made.
#include "platform/private_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;

// Another user's id, for the owner checks: only root can give a file away,
// so those cases run only as root.
constexpr uid_t kOtherUser = 65534;

// Uses the effective id, since that is the one the kernel checks when a file is given to another
// user.
bool isRoot() { return ::geteuid() == 0; }

std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The mode is set by chmod once the text is in place: a mode like 0400 would refuse the write, and
// chmod, unlike file creation, isn't narrowed by the umask. The stream is a temporary, so it is
// flushed and closed before chmod runs.
void spit(const fs::path& p, const std::string& text, mode_t mode = 0600) {
    std::ofstream(p, std::ios::binary) << text;
    ::chmod(p.c_str(), mode);
}

// lstat reports on a link itself, not on what it points to. The mask keeps the permission, setuid,
// setgid and sticky bits and drops the file type; on failure the result is mode_t(-1), which no
// masked mode can equal.
mode_t modeOf(const fs::path& p) {
    struct stat st{};
    return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : mode_t(-1);
}

// Runs body in a child that an alarm ends, so a call that blocks fails the
// test instead of hanging it. "passed", "failed" or "hung".
std::string inBoundedChild(const std::function<bool()>& body) {
    // The body's answer travels back as the exit status, because a gtest failure recorded in the
    // child would never reach the parent. _exit also keeps the child from running the parent's
    // exit handlers or flushing its copied buffers.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(10);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    // A failed fork has to be caught before waitpid, which would take -1 to mean any child.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return "no child";
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return "hung";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "passed" : "failed";
}

// Gives each case a fresh folder tree and points the three variables into it, then puts the
// caller's environment back. Cases may change the variables and modes freely, since nothing
// outlives TearDown.
class PrivateFolderTest : public ::testing::Test {
protected:
    static constexpr const char* kVars[] = {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"};

    void SetUp() override {
        for (const char* v : kVars) {
            // The value is copied into a string at once, because getenv's pointer may not survive
            // the unsetenv that follows. A variable that was not set gets no entry, which TearDown
            // reads as "unset it again".
            if (const char* s = std::getenv(v)) saved_[v] = s;
            ::unsetenv(v);
        }
        // mkdtemp replaces the X's in place, so it needs a writable buffer, and root can be taken
        // from it only after the call.
        std::string tmpl = (fs::temp_directory_path() / "vellora-private-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        // Only the runtime folder is made here. The cache and home paths are left missing on
        // purpose for the cases that check whether and how they get created.
        runtime = root / "runtime";
        cache = root / "cache";
        fs::create_directory(runtime);
        ::chmod(runtime.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        ::setenv("HOME", (root / "home").c_str(), 1);
    }
    void TearDown() override {
        // With an error code, remove_all doesn't throw, so the variables are restored even if the
        // scratch tree can't be removed.
        std::error_code ec;
        fs::remove_all(root, ec);
        for (const char* v : kVars) {
            auto it = saved_.find(v);
            if (it != saved_.end()) ::setenv(v, it->second.c_str(), 1);
            else ::unsetenv(v);
        }
    }

    fs::path root, runtime, cache;

private:
    std::map<std::string, std::string> saved_;
};

TEST_F(PrivateFolderTest, RuntimeFolderOnlyWhenOursAndClosed) {
    // Passing false is enough here, as the runtime folder already exists and nothing has to be
    // made.
    EXPECT_EQ(platform::privateFolder(false), runtime.string());

    // Anything looser than 0700 falls back to the cache folder.
    for (mode_t mode : {0750, 0705, 0711, 0770, 0777}) {
        ::chmod(runtime.c_str(), mode);
        EXPECT_EQ(platform::privateFolder(true), (cache / "vellora").string()) << std::oct << mode;
    }
    ::chmod(runtime.c_str(), 0700);

    // The link leads to a folder that is ours and 0700, so the link itself is the only reason left
    // to turn it down.
    const fs::path link = root / "runtime-link";
    fs::create_directory_symlink(runtime, link);
    ::setenv("XDG_RUNTIME_DIR", link.c_str(), 1);
    EXPECT_EQ(platform::privateFolder(true), (cache / "vellora").string()) << "a link is not the folder";

    ::setenv("XDG_RUNTIME_DIR", "relative/runtime", 1);
    EXPECT_EQ(platform::privateFolder(true), (cache / "vellora").string());

    if (isRoot()) {
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        // The mode is still 0700 and the variable names the real folder again, so ownership alone
        // decides. Root could use the folder anyway, which shows that the refusal doesn't come
        // from file permissions.
        ASSERT_EQ(::chown(runtime.c_str(), kOtherUser, kOtherUser), 0);
        EXPECT_EQ(platform::privateFolder(true), (cache / "vellora").string()) << "another user's folder";
    }
}

TEST_F(PrivateFolderTest, CacheFolderIsMade0700OnlyWhenAsked) {
    ::unsetenv("XDG_RUNTIME_DIR");
    // Asking with false must leave no trace: the answer is empty and not even the parent cache
    // folder appears.
    EXPECT_EQ(platform::privateFolder(false), "");
    EXPECT_FALSE(fs::exists(cache));
    EXPECT_EQ(platform::privateFolder(true), (cache / "vellora").string());
    EXPECT_EQ(modeOf(cache / "vellora"), 0700u);
    // The parent had to be made as well, and it gets the same closed mode as the folder inside it.
    EXPECT_EQ(modeOf(cache), 0700u);
    // Now that the folder exists, the call that makes nothing finds it too.
    EXPECT_EQ(platform::privateFolder(false), (cache / "vellora").string());

    // Without XDG_CACHE_HOME (or with a relative one) the home's .cache.
    for (const char* value : {static_cast<const char*>(nullptr), "relative/cache"}) {
        // The null entry stands for a variable that isn't set. SetUp made no home folder, so the
        // first pass also needs every missing parent created.
        if (value) ::setenv("XDG_CACHE_HOME", value, 1);
        else ::unsetenv("XDG_CACHE_HOME");
        EXPECT_EQ(platform::privateFolder(true), (root / "home" / ".cache" / "vellora").string());
    }
}

TEST_F(PrivateFolderTest, ExistingCacheFolderRefusedUnlessOursAndUnshared) {
    ::unsetenv("XDG_RUNTIME_DIR");
    const fs::path own = cache / "vellora";
    fs::create_directories(own);
    struct Case {
        mode_t mode;
        bool accepted;
    };
    // The write bits for group and others decide: 0755 has neither and passes, 0770 has the
    // group's and 0702 the others', so both are refused. This is looser than the rule for the
    // runtime folder, where 0750 is already too open.
    const Case cases[] = {{0700, true}, {0750, true}, {0755, true}, {0770, false}, {0702, false}, {0777, false}};
    for (const Case& c : cases) {
        ::chmod(own.c_str(), c.mode);
        EXPECT_EQ(platform::privateFolder(true), c.accepted ? own.string() : "") << std::oct << c.mode;
        // This holds for the accepted rows as well: a folder at 0755 stays at 0755 and isn't
        // tightened to 0700.
        EXPECT_EQ(modeOf(own), c.mode) << "a refused folder is left as it was";
    }
    ::chmod(own.c_str(), 0700);
    if (isRoot()) {
        ASSERT_EQ(::chown(own.c_str(), kOtherUser, kOtherUser), 0);
        EXPECT_EQ(platform::privateFolder(true), "") << "another user's folder";
        ASSERT_EQ(::chown(own.c_str(), 0, 0), 0);
    }

    // A link planted in place of the folder is not followed.
    fs::remove(own);
    const fs::path elsewhere = root / "elsewhere";
    // The link's target is ours, 0700 and empty, so it would be accepted if the link were
    // followed, and anything written through it would show up in the is_empty check.
    fs::create_directory(elsewhere);
    ::chmod(elsewhere.c_str(), 0700);
    fs::create_directory_symlink(elsewhere, own);
    EXPECT_EQ(platform::privateFolder(true), "");
    EXPECT_FALSE(platform::appendPrivateFile("VelloraSuite-diag.txt", "x\n"));
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(PrivateFolderTest, ReadsOnlyOwnRegularFilesNobodyElseCanWrite) {
    const std::string name = "VelloraSuite-debug.txt";
    const fs::path path = runtime / name;
    struct Case {
        const char* what;
        mode_t mode;
        bool read;
    };
    // As with the cache folder, write access for group or others rules a file out, while read
    // access doesn't: 0644 is read, 0660 and 0606 are not.
    const Case cases[] = {{"owner only", 0600, true},     {"readable by all", 0644, true},
                          {"group writable", 0660, false}, {"world writable", 0606, false},
                          {"read only", 0400, true}};
    for (const Case& c : cases) {
        spit(path, "diag", c.mode);
        const auto text = platform::readPrivateFile(name, 511);
        EXPECT_EQ(text.has_value(), c.read) << c.what;
        if (text) {
            EXPECT_EQ(text->bytes, "diag") << c.what;
        }
        // The stamp has to agree with the read: zero or more where the text is given, -1 where it
        // is refused.
        EXPECT_EQ(platform::privateFileStamp(name) >= 0, c.read) << c.what;
        // Each row starts without a file, as a leftover one at 0400 couldn't be reopened for
        // writing by an ordinary user. The link made below needs the name free too.
        fs::remove(path);
    }

    // A link to a file we could read ourselves is still not followed.
    const fs::path target = root / "target.txt";
    spit(target, "diag");
    fs::create_symlink(target, path);
    EXPECT_FALSE(platform::readPrivateFile(name, 511));
    EXPECT_EQ(platform::privateFileStamp(name), -1);
    fs::remove(path);

    fs::create_directory(path);
    EXPECT_FALSE(platform::readPrivateFile(name, 511));
    fs::remove(path);

    if (isRoot()) {
        // Root can open this 0600 file whoever owns it, so only a check of the owner can refuse
        // it.
        spit(path, "diag");
        ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherUser), 0);
        EXPECT_FALSE(platform::readPrivateFile(name, 511)) << "another user's file";
        EXPECT_EQ(platform::privateFileStamp(name), -1);
        fs::remove(path);
    }

    // A name has to be a single plain component: the empty name, the dot names and those with a
    // slash give no text.
    for (const char* bad : {"", ".", "..", "../runtime/VelloraSuite-debug.txt", "sub/name"})
        EXPECT_FALSE(platform::readPrivateFile(bad, 511)) << bad;
}

TEST_F(PrivateFolderTest, ReadIsBoundedAndStamped) {
    const fs::path path = runtime / "big.txt";
    spit(path, std::string(600, 'a'));
    // The file is 600 bytes long and the limit 511, so the first 511 bytes come back and complete
    // is false.
    auto text = platform::readPrivateFile("big.txt", 511);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->bytes, std::string(511, 'a'));
    EXPECT_FALSE(text->complete);
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The stamp is the modification time in seconds times 1000, plus the file's size: at second
    // 1000 this file gives 1000600. The size is the full 600, not the 511 bytes read.
    EXPECT_EQ(text->stamp, int64_t(st.st_mtime) * 1000 + 600);
    EXPECT_EQ(platform::privateFileStamp("big.txt"), text->stamp);

    // A limit equal to the size still counts as a complete read.
    text = platform::readPrivateFile("big.txt", 600);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->complete);
    EXPECT_EQ(text->bytes.size(), 600u);

    // An empty file is a successful read of no bytes, which callers can tell from a refusal, where
    // there is no value at all.
    spit(path, "");
    text = platform::readPrivateFile("big.txt", 511);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->complete);
    EXPECT_EQ(text->bytes, "");
}

TEST_F(PrivateFolderTest, FifosNeitherBlockAReadNorAnAppend) {
    // A plain open of a FIFO waits for the other end, and here nobody opens it. Both the reading
    // and the appending side are covered, inside a child that inherits the scratch environment.
    ASSERT_EQ(::mkfifo((runtime / "VelloraSuite-debug.txt").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((runtime / "VelloraSuite-diag.txt").c_str(), 0600), 0);
    EXPECT_EQ(inBoundedChild([] {
                  return !platform::readPrivateFile("VelloraSuite-debug.txt", 511) &&
                         platform::privateFileStamp("VelloraSuite-debug.txt") == -1 &&
                         !platform::appendPrivateFile("VelloraSuite-diag.txt", "line\n");
              }),
              "passed");
}

TEST_F(PrivateFolderTest, AppendMakesAPrivateFileAndNeverFollowsALink) {
    const fs::path path = runtime / "VelloraSuite-diag.txt";
    ASSERT_TRUE(platform::appendPrivateFile("VelloraSuite-diag.txt", "one\n"));
    // The first call had to create the file; this one must add to it without truncating.
    ASSERT_TRUE(platform::appendPrivateFile("VelloraSuite-diag.txt", "two\n"));
    EXPECT_EQ(slurp(path), "one\ntwo\n");
    EXPECT_EQ(modeOf(path), 0600u);
    fs::remove(path);

    const fs::path target = root / "victim.txt";
    // The target is our own writable file, so an append that followed the link would succeed and
    // change its text.
    spit(target, "victim\n", 0644);
    fs::create_symlink(target, path);
    EXPECT_FALSE(platform::appendPrivateFile("VelloraSuite-diag.txt", "planted\n"));
    EXPECT_EQ(platform::openPrivateFileForAppend("VelloraSuite-diag.txt"), -1);
    EXPECT_EQ(slurp(target), "victim\n");
    // The link must also still be there: a refusal doesn't replace it with a fresh file.
    EXPECT_TRUE(fs::is_symlink(path));
    fs::remove(path);

    fs::create_directory(path);
    EXPECT_FALSE(platform::appendPrivateFile("VelloraSuite-diag.txt", "x\n"));
    fs::remove(path);

    if (isRoot()) {
        spit(path, "theirs\n");
        // Root could write to this file despite its owner, so the unchanged text shows that the
        // owner was checked before any write.
        ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherUser), 0);
        EXPECT_FALSE(platform::appendPrivateFile("VelloraSuite-diag.txt", "x\n")) << "another user's file";
        EXPECT_EQ(slurp(path), "theirs\n");
    }
}

TEST_F(PrivateFolderTest, NoSafeFolderMeansNothingIsWritten) {
    ::unsetenv("XDG_RUNTIME_DIR");
    // With the runtime variable unset and the cache folder open to all, there is no third place to
    // fall back on.
    fs::create_directories(cache / "vellora");
    ::chmod((cache / "vellora").c_str(), 0777);
    EXPECT_FALSE(platform::appendPrivateFile("VelloraSuite-diag.txt", "x\n"));
    EXPECT_TRUE(fs::is_empty(cache / "vellora"));
    // The file itself is ours and 0600 and would pass on its own; the folder around it is what
    // makes the read fail.
    spit(cache / "vellora" / "VelloraSuite-debug.txt", "diag");
    EXPECT_FALSE(platform::readPrivateFile("VelloraSuite-debug.txt", 511));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
