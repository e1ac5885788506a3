/*
 * Checks atomic file writing, the wording of create failures and piecewise output against real
 * files under /tmp. The fixture gives each test a fresh folder, and the tests compare its listing
 * as well as the bytes, since a leftover temporary is a failure even when the content is right.
 * Where a write lands is judged by taking lstat before and after it: a changed inode means the
 * file was replaced, the same inode means it was written in place or left alone. Pipes get their
 * reader thread before the write starts, so that opening them finds a reader.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "output_kinds.h"
#include "platform/output_file.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

class AtomicWrite : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in the buffer it is given, so this must be a
        // writable string, and it holds the real folder name only after the call.
        std::string tmpl = "/tmp/vellora-files-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        // Set only once the folder exists. If mkdtemp fails, dir_ stays empty, and TearDown, which
        // still runs, finds nothing to list or remove.
        dir_ = tmpl;
    }
    void TearDown() override {
        // Goes one level deep: remove takes files and empty folders, so a test that fills a
        // subfolder has to empty it itself or the rmdir below fails. listDir returns a finished
        // set, so deleting here doesn't disturb a folder being read.
        for (const auto& name : listDir()) ::remove((dir_ + "/" + name).c_str());
        ::rmdir(dir_.c_str());
    }
    // The names in the test's folder, sorted by the set so that the order readdir gives them in
    // doesn't matter. A folder that can't be opened also gives an empty set.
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
    // The whole file as bytes. A missing file reads as "" just like an empty one, so a test that
    // expects "" needs the folder listing to tell the two apart.
    static std::string readAll(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    // Absolute and without a trailing slash; tests append "/name" themselves.
    std::string dir_;
};

// Writes 5000 bytes, then 12, then none to the same path. Each write is shorter than the last, so
// any tail left over from the older content would show.
TEST_F(AtomicWrite, ReplacesContentAndLeavesNoTemporaryFile) {
    const std::string path = dir_ + "/preset.txt";
    std::string error;
    ASSERT_TRUE(platform::writeFileAtomically(path, std::string(5000, 'a'), &error)) << error;
    EXPECT_EQ(readAll(path), std::string(5000, 'a'));

    // The length is given because the text holds a zero byte: 3 + 1 + 7 + 1 = 12. Without it the
    // string would end after "new".
    const std::string binary("new\0content\n", 12);
    ASSERT_TRUE(platform::writeFileAtomically(path, binary, &error)) << error;
    EXPECT_EQ(readAll(path), binary);

    ASSERT_TRUE(platform::writeFileAtomically(path, "", &error)) << error;
    EXPECT_EQ(readAll(path), "");
    // One check after three writes: a temporary left by any of them would appear here.
    EXPECT_EQ(listDir(), std::set<std::string>{"preset.txt"});
}

TEST_F(AtomicWrite, FailsIntoMissingFolderWithMessage) {
    const std::string path = dir_ + "/missing/preset.txt";
    std::string error;
    EXPECT_FALSE(platform::writeFileAtomically(path, "x", &error));
    // The folder, not the temporary file the write starts with.
    EXPECT_EQ(error, "no such folder: " + dir_ + "/missing");
    // The missing folder must not have been created on the way either.
    EXPECT_TRUE(listDir().empty());
    // The error pointer is optional; a failure without one must still return false and not write
    // through null.
    EXPECT_FALSE(platform::writeFileAtomically(path, "x", nullptr));
}

// A folder that is there but takes no new file is named as such, with the
// system's reason, not as missing (/proc answers a create with ENOENT).
TEST_F(AtomicWrite, CreateFailureNamesWhatKeepsTheFileOut) {
    // A regular file, used below as if it were a folder.
    const std::string plain = dir_ + "/plain";
    ASSERT_TRUE(platform::writeFileAtomically(plain, "x", nullptr));
    // createFailure is handed the errno value directly, so a full disk or a denied folder needn't
    // be brought about. The same ENOENT gives two messages: /gone doesn't exist and is called
    // missing, while dir_ does exist and is called unwritable. ENOSPC is not the folder's fault,
    // so its message leaves the folder out.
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
    // Runs only where /proc is a folder and the name is not taken; elsewhere this part is passed
    // over.
    if (::stat("/proc", &proc) == 0 && S_ISDIR(proc.st_mode) && ::access("/proc/vellora.txt", F_OK) != 0) {
        std::string error;
        EXPECT_FALSE(platform::writeFileAtomically("/proc/vellora.txt", "x", &error));
        // rfind with position 0 is a prefix test. The system's reason after the bracket is left
        // open.
        EXPECT_EQ(error.rfind("cannot write /proc/vellora.txt: the folder /proc can't be written (", 0), 0u) << error;
    }
}

TEST_F(AtomicWrite, FailedRenameKeepsTargetAndCleansUp) {
    // A folder in the target's place: nothing replaces it.
    const std::string path = dir_ + "/taken";
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    std::string error;
    EXPECT_FALSE(platform::writeFileAtomically(path, "data", &error));
    EXPECT_FALSE(error.empty());
    // Just the folder itself: a temporary made for the failed write would be a second name.
    EXPECT_EQ(listDir(), std::set<std::string>{"taken"});
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// What stands at the name decides where the bytes go: a regular file (or
// nothing) is replaced through a temporary, a device or pipe written into in
// place, a link followed and kept, anything else refused with nothing
// changed. Nothing here needs root, and /dev/null is used only where this
// process can't replace it.
TEST_F(AtomicWrite, AWriteLandsByWhatStandsAtTheName) {
    const std::string bytes = "the new bytes\n";
    const std::string outside = dir_ + "/outside";
    ASSERT_EQ(::mkdir(outside.c_str(), 0755), 0);
    // Hands back the link's own path so that a case can end with it. The target is stored as
    // written, and a relative one is resolved from the folder the link is in: "outside/target" at
    // dir_/out leads to dir_/outside/target.
    const auto link = [](const std::string& to, const std::string& at) {
        EXPECT_EQ(::symlink(to.c_str(), at.c_str()), 0) << at;
        return at;
    };
    // What should become of the write; it picks the branch of checks in the loop below.
    enum class Then { file, device, fifo, refused };
    const struct {
        const char* what;
        // Makes what stands at the name first; the name to write ("" when it
        // can't be made here).
        std::function<std::string(const std::string& at)> make;
        Then then;
        std::string said;   // for refused: after "cannot write NAME: "
        std::string lands;  // for a file reached through a link: where it is
    } cases[] = {
        {"nothing", [](const std::string& at) { return at; }, Then::file, "", ""},
        {"a regular file", [](const std::string& at) { std::ofstream(at) << "old"; return at; }, Then::file, "", ""},
        {"a link to a file elsewhere",
         [&](const std::string& at) {
             std::ofstream(outside + "/target") << "old";
             // Set by chmod, which the umask doesn't touch, so the check on the kept bits has an
             // exact value to compare with.
             EXPECT_EQ(::chmod((outside + "/target").c_str(), 0640), 0);
             return link("outside/target", at);
         },
         Then::file, "", "outside/target"},
        {"a link to a link to nothing yet",
         [&](const std::string& at) {
             // Two hops: out leads to outside/hop, which leads to outside/made. That last name
             // doesn't exist, so the write has to create it there and leave both links alone.
             link("made", outside + "/hop");
             return link("outside/hop", at);
         },
         Then::file, "", "outside/made"},
        {"a null device", [&](const std::string& at) { return outputkinds::nullDevice(at); }, Then::device, "", ""},
        {"a link to a null device",
         [&](const std::string& at) {
             // An empty name is passed on as it is, so the loop reports the missing device instead
             // of linking to nothing.
             const std::string device = outputkinds::nullDevice(outside + "/null");
             return device.empty() ? device : link(device, at);
         },
         Then::device, "", ""},
        {"a named pipe", [](const std::string& at) { return at; }, Then::fifo, "", ""},
        {"a folder", [](const std::string& at) { EXPECT_EQ(::mkdir(at.c_str(), 0755), 0); return at; },
         Then::refused, "it is a folder", ""},
        {"a link to a folder", [&](const std::string& at) { return link(outside, at); }, Then::refused,
         "it is a folder", ""},
        {"a socket",
         [](const std::string& at) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             EXPECT_LT(at.size(), sizeof addr.sun_path);
             // Copies at most one byte less than the array holds. addr was zeroed, so the path
             // stays terminated even if the size check above has failed.
             std::memcpy(addr.sun_path, at.c_str(), std::min(at.size(), sizeof addr.sun_path - 1));
             // bind is what creates the socket's name in the folder. Closing the descriptor
             // afterwards doesn't remove it, so the socket still stands there for the write.
             EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
             ::close(fd);
             return at;
         },
         Then::refused, "it is a socket", ""},
        {"a loop of links",
         [&](const std::string& at) {
             // out leads to loop-b and loop-b back to out, so following them ends in ELOOP, whose
             // system text is the expected reason.
             link("out", dir_ + "/loop-b");
             return link("loop-b", at);
         },
         Then::refused, std::strerror(ELOOP), ""},
    };
    // Every case uses the same name, dir_/out, so each round has to clear away what it made before
    // the next begins.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string at = c.make(dir_ + "/out");
        if (at.empty()) {
            ADD_FAILURE() << "no null device could be made here";
            continue;
        }
        std::unique_ptr<outputkinds::FifoReader> reader;
        // The pipe is made here, not in the case's make, because the reader creates it. This has
        // to come before the lstat below, so that before describes the pipe, and before the write,
        // whose open could otherwise wait for a reader.
        if (c.then == Then::fifo) reader = std::make_unique<outputkinds::FifoReader>(at);
        struct stat before {};
        // lstat looks at the link itself and not at what it leads to. there is false for a name
        // with nothing at it, and before then holds no inode to compare.
        const bool there = ::lstat(at.c_str(), &before) == 0;
        std::string error;
        const bool wrote = platform::writeFileAtomically(at, bytes, &error);
        struct stat after {};
        // Whatever the outcome, something must stand at the name now: the new file, or what was
        // there before.
        ASSERT_EQ(::lstat(at.c_str(), &after), 0);
        switch (c.then) {
            case Then::file:
                EXPECT_TRUE(wrote) << error;
                if (c.lands.empty()) {
                    EXPECT_TRUE(S_ISREG(after.st_mode));
                    EXPECT_EQ(readAll(at), bytes);
                    // The old file still exists while its replacement is being written, so the two
                    // can't share an inode number.
                    if (there) {
                        EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not written into";
                    }
                } else {
                    // The link is still the link, and what it leads to holds the bytes.
                    EXPECT_TRUE(S_ISLNK(after.st_mode));
                    EXPECT_EQ(after.st_ino, before.st_ino);
                    EXPECT_EQ(readAll(dir_ + "/" + c.lands), bytes);
                    struct stat target {};
                    ASSERT_EQ(::stat(at.c_str(), &target), 0);
                    // Only this target existed beforehand with known bits; outside/made is new, so
                    // there are none to keep.
                    if (c.lands == "outside/target") {
                        EXPECT_EQ(target.st_mode & 0777, 0640u) << "its bits are kept";
                    }
                }
                break;
            case Then::device: {
                EXPECT_TRUE(wrote) << error;
                EXPECT_EQ(after.st_ino, before.st_ino);
                EXPECT_EQ(after.st_mode, before.st_mode);
                struct stat device {};
                // stat follows a link, so the linked case checks the device at its end, while the
                // inode and mode above are those of the name itself.
                ASSERT_EQ(::stat(at.c_str(), &device), 0);
                EXPECT_TRUE(S_ISCHR(device.st_mode));
                break;
            }
            case Then::fifo:
                EXPECT_TRUE(wrote) << error;
                // finish waits until the reader has seen the end of the data and joins its thread,
                // so the bytes are complete when compared.
                EXPECT_EQ(reader->finish(), bytes);
                EXPECT_TRUE(outputkinds::isFifo(at));
                break;
            case Then::refused:
                EXPECT_FALSE(wrote);
                // The message names the path as the caller gave it, even when the folder was
                // reached through a link.
                EXPECT_EQ(error, "cannot write " + at + ": " + c.said);
                EXPECT_EQ(after.st_ino, before.st_ino);
                EXPECT_EQ(after.st_mode, before.st_mode);
                break;
        }
        // Joins the thread before the pipe's name is removed below. After the fifo case it has
        // already ended, and a second call just returns the same bytes.
        if (reader) reader->finish();
        // No temporary is left beside it, in either folder.
        for (const std::string& folder : {dir_, outside})
            if (DIR* d = ::opendir(folder.c_str())) {
                while (dirent* e = ::readdir(d)) EXPECT_EQ(std::strstr(e->d_name, ".tmp."), nullptr) << e->d_name;
                ::closedir(d);
            }
        // rmdir takes a folder and fails on anything else, links to folders included, so unlink
        // then removes the link and outside survives for the next case. Names this case didn't
        // make fail both calls without harm.
        for (const std::string& name : {dir_ + "/out", dir_ + "/loop-b", outside + "/target", outside + "/hop",
                                        outside + "/made", outside + "/null"})
            if (::rmdir(name.c_str()) != 0) ::unlink(name.c_str());
    }
    ::rmdir(outside.c_str());
}

// A name of the program's own, in a folder of its own: whatever was planted
// there (a link to a victim, a pipe nobody reads) is replaced by the new
// file, never followed, opened or written through.
TEST_F(AtomicWrite, AProgramsOwnNameIsReplacedWhateverStandsThere) {
    const std::string victim = dir_ + "/victim.txt";
    std::ofstream(victim) << "victim";
    const std::string at = dir_ + "/stats.txt";
    // A link to a real file, a link to nothing, and a pipe without a reader, on which a plain
    // blocking open for writing would hang the test.
    const std::function<void()> plants[] = {
        [&] { ASSERT_EQ(::symlink(victim.c_str(), at.c_str()), 0); },
        [&] { ASSERT_EQ(::symlink("nowhere/x", at.c_str()), 0); },
        [&] { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
    };
    for (const auto& plant : plants) {
        ::unlink(at.c_str());
        // An ASSERT inside the plant leaves only the lambda: the test is marked failed, but the
        // loop goes on.
        plant();
        std::string error;
        // WriteName::own is what turns off the following of links and writing into pipes that the
        // test above expects.
        EXPECT_TRUE(platform::writeFileAtomically(at, "counts", &error, false, nullptr, platform::WriteName::own))
            << error;
        struct stat st {};
        // stat would follow a surviving link to the victim and report a regular file, hiding the
        // fault.
        ASSERT_EQ(::lstat(at.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(readAll(at), "counts");
        EXPECT_EQ(readAll(victim), "victim");
    }
    EXPECT_EQ(listDir(), (std::set<std::string>{"stats.txt", "victim.txt"}));
}

// A file written a piece at a time: a silent stretch is a hole in a new file
// and zeros written out into a pipe; either way the bytes read back alike,
// and a file dropped before it is finished leaves the old one.
TEST_F(AtomicWrite, AFileWrittenInPiecesReadsAlikeInPlaceAndReplaced) {
    // 4 + 70000 + 4 + 3 = 70011 bytes. The silence is longer than the pipe reader's 65536-byte
    // buffer, and the three zeros at the end check that a hole with nothing written after it still
    // counts towards the length.
    const std::string want = std::string("head") + std::string(70000, '\0') + "tail" + std::string(3, '\0');
    // The chain stops at the first step that fails, with that step's message in error; the file
    // then goes out of scope unfinished.
    const auto writeInPieces = [](const std::string& path, std::string& error) {
        platform::OutputFile file;
        return file.open(path, &error) && file.write("head", 4, &error) && file.skip(70000, &error) &&
               file.write("tail", 4, &error) && file.skip(3, &error) && file.finish(&error);
    };
    std::string error;
    const std::string path = dir_ + "/pieces";
    ASSERT_TRUE(writeInPieces(path, error)) << error;
    EXPECT_EQ(readAll(path), want);
    outputkinds::FifoReader reader(dir_ + "/pipe");
    ASSERT_TRUE(reader.made());
    ASSERT_TRUE(writeInPieces(dir_ + "/pipe", error)) << error;
    EXPECT_EQ(reader.finish(), want);
    {
        // Left without finish: the end of this scope must discard the new bytes and their
        // temporary.
        platform::OutputFile dropped;
        ASSERT_TRUE(dropped.open(path, &error)) << error;
        ASSERT_TRUE(dropped.write("new", 3, &error)) << error;
    }
    EXPECT_EQ(readAll(path), want);
    EXPECT_EQ(listDir(), (std::set<std::string>{"pieces", "pipe"}));
}

// Six threads write the same path ten times each. Which one comes last is open, but the file must
// be exactly one thread's content.
TEST_F(AtomicWrite, ConcurrentWritersNeverMixContent) {
    const std::string path = dir_ + "/stats.bin";
    std::vector<std::thread> writers;
    std::vector<std::string> contents;
    // 65536 times one letter, A to F by thread, so a mixed or cut file equals none of them.
    for (int t = 0; t < 6; ++t) contents.push_back(std::string(64 * 1024, static_cast<char>('A' + t)));
    // Sized before the threads start. Each thread touches only its own element, so no lock is
    // needed, and the counts are read after the joins.
    std::vector<int> failures(contents.size(), 0);
    for (size_t t = 0; t < contents.size(); ++t) {
        // t is copied because the loop changes it while the threads run; the rest is shared by
        // reference and outlives them.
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
