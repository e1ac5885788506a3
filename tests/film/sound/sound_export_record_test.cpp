// What the export replaces: its own earlier files, told by their bytes
// against the record it keeps beside them, whatever route they took to the
// folder; never a user's file, even one moved in while it runs; and a failed
// or killed export leaves a folder the next export takes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "export_swap.h"
#include "film/sound/sound_export.h"
#include "platform/digest.h"
#include "sound_test_files.h"

namespace { namespace VELLORA_TEST_FILE {

using namespace soundtest;
namespace fs = std::filesystem;
using sl::export_files::Move;

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

const char* const kFive[] = {"voice.wav", "music.wav", "sfx-1.wav", "sfx-2.wav", "sound-cues.txt"};
const std::string kRecord = "sound-export.sha256";

// Half a second with a pop: film 0 at the start, film 1 (the film edited)
// later, so every track but the voice differs.
sl::FilmSound film(int which) {
  sl::FilmSound f;
  f.duration = 0.5;
  f.sounds.push_back({});
  f.sounds.back().play = "pop";
  f.sounds.back().start = which == 0 ? 0.05 : 0.2;
  return f;
}

// Every file in a folder (hidden ones too, so a temporary or a file moved
// aside shows) by name, but a checkout's own .git.
std::map<std::string, std::string> snapshot(const std::string& dir) {
  std::map<std::string, std::string> all;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name == ".git") continue;
    all[name] = e.is_symlink()         ? "link to " + fs::read_symlink(e.path()).string()
                : e.is_fifo()          ? std::string("pipe")
                : e.is_directory()     ? std::string("folder")
                                       : readFile(e.path().string());
  }
  return all;
}

// The folder an export of film(which) makes in an empty folder.
std::map<std::string, std::string> freshExport(int which) {
  Folder dir;
  EXPECT_TRUE(sl::exportFilmSound(film(which), dir.path.string()));
  return snapshot(dir.path.string());
}

int sh(const std::string& command) { return std::system(command.c_str()); }

void copyFiles(const std::string& from, const std::string& to, const std::vector<std::string>& names) {
  fs::create_directories(to);
  for (const std::string& name : names) fs::copy_file(from + "/" + name, to + "/" + name);
}

// A narration in the export's own form: 24-bit stereo at 48000 Hz, the plain
// 44-byte header, as a user's tools write it too.
std::string narration(double seconds = 0.5) {
  sl::SoundTrack t;
  for (int i = 0; i < int(seconds * 48000); ++i) {
    t.left.push_back(float(0.3 * std::sin(i * 0.02)));
    t.right.push_back(t.left.back());
  }
  return sl::wavBytes(t, 24);
}

std::string withDir(std::string s, const std::string& dir) {
  for (std::size_t at; (at = s.find("DIR")) != std::string::npos;) s.replace(at, 3, dir);
  return s;
}

std::string refusal(const std::vector<std::string>& obstacles, const std::string& dir) {
  std::vector<std::string> said;
  for (const std::string& o : obstacles) said.push_back(withDir(o, dir));
  return sl::soundExportRefusal(said, ", or export into another folder");
}

// The move seam set for one scope. flagless: the file system takes no flags
// on a rename, so the export moves files aside and links them into place.
class Moves {
 public:
  using Step = std::function<int(int step, Move move, const std::string& from, const std::string& to)>;
  explicit Moves(bool flagless, Step step = nullptr) {
    sl::export_files::setMoveHookForTests([this, flagless, step](Move move, const std::string& from,
                                                                  const std::string& to) {
      ++count_;
      if (const int err = step ? step(count_, move, from, to) : 0) return err;
      return flagless && (move == Move::exchange || move == Move::place) ? EINVAL : 0;
    });
  }
  ~Moves() { sl::export_files::setMoveHookForTests(nullptr); }
  int count() const { return count_; }

 private:
  int count_ = 0;
};

const char* modeName(bool flagless) { return flagless ? "renames without flags" : "renames with flags"; }

}  // namespace

// An export leaves the record of its five files beside them: what
// `sha256sum -c` reads, each file's digest and name.
TEST(SoundExportRecord, RecordsTheDigestOfEachFileItWrote) {
  Folder dir;
  ASSERT_TRUE(sl::exportFilmSound(film(0), dir.path.string()));
  std::string want = "# sound export: the SHA-256 of each file it wrote in this folder; it replaces only these\n";
  for (const char* name : kFive) want += platform::sha256Hex(dir.read(name)) + "  " + name + "\n";
  EXPECT_EQ(dir.read(kRecord), want);
  EXPECT_EQ(snapshot(dir.path.string()).size(), 6u) << "the five, the record, and nothing else";
  EXPECT_EQ(sh("cd '" + dir.path.string() + "' && sha256sum --quiet -c " + kRecord + " >/dev/null 2>&1"), 0);
}

// An earlier export replaced whatever route its files took to the folder,
// told by their bytes: a checkout, copies in either order, an archive, a
// touch, a cue sheet or record re-saved with CRLF or a byte-order mark, a
// part of the files. What no longer matches its record is kept and named,
// alone.
TEST(SoundExportRecord, AnEarlierExportIsReplacedWhateverRouteItTook) {
  const bool haveGit = sh("git --version >/dev/null 2>&1") == 0;
  const auto later = [](const std::string& path, int seconds) {
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(seconds));
  };
  const auto rewrite = [](const std::string& path, const std::function<std::string(std::string)>& change) {
    const std::string bytes = readFile(path);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << change(bytes);
  };
  const auto crlf = [](std::string s) {
    for (std::size_t at = 0; (at = s.find('\n', at)) != std::string::npos; at += 2) s.insert(at, "\r");
    return s;
  };
  const auto copied = [&](const std::string& from, const std::string& scratch, bool sheetFirst) {
    const std::string to = scratch + "/copy";
    copyFiles(from, to, {"voice.wav", "music.wav", "sfx-1.wav", "sfx-2.wav", "sound-cues.txt", kRecord});
    for (const char* name : {"sound-cues.txt", "sound-export.sha256"}) later(to + "/" + name, sheetFirst ? -60 : 60);
    return to;
  };
  const struct {
    const char* what;
    // From the folder of an earlier export of film 0 and an empty scratch
    // folder to the folder film 1 is exported into.
    std::function<std::string(const std::string& earlier, const std::string& scratch)> route;
    std::vector<std::string> kept;  // obstacles with DIR; none when film 1's export replaces all
  } routes[] = {
      {"the film edited and exported again", [](const std::string& e, const std::string&) { return e; }, {}},
      {"a git clone",
       [&](const std::string& e, const std::string& s) {
         if (!haveGit) return sh("cp -r '" + e + "' '" + s + "/clone'") == 0 ? s + "/clone" : std::string();
         const std::string git = "git -c user.name=t -c user.email=t@t -c init.defaultBranch=main ";
         EXPECT_EQ(sh("cd '" + e + "' && " + git + "init -q && " + git + "add -A && " + git +
                      "commit -qm x && " + git + "clone -q '" + e + "' '" + s + "/clone'"),
                   0);
         fs::remove_all(e + "/.git");
         return s + "/clone";
       },
       {}},
      {"copied without -p, tracks first", [&](auto& e, auto& s) { return copied(e, s, false); }, {}},
      {"copied without -p, cue sheet first", [&](auto& e, auto& s) { return copied(e, s, true); }, {}},
      {"copied with cp -p",
       [](const std::string& e, const std::string& s) {
         EXPECT_EQ(sh("mkdir '" + s + "/p' && cp -p '" + e + "'/* '" + s + "/p/'"), 0);
         return s + "/p";
       },
       {}},
      {"through tar",
       [](const std::string& e, const std::string& s) {
         EXPECT_EQ(sh("tar -C '" + e + "' -cf '" + s + "/a.tar' . && mkdir '" + s + "/t' && tar -C '" + s +
                      "/t' -xf '" + s + "/a.tar' && rm '" + s + "/a.tar'"),
                   0);
         return s + "/t";
       },
       {}},
      {"a track touched",
       [&](const std::string& e, const std::string&) {
         later(e + "/voice.wav", 3600);
         return e;
       },
       {}},
      {"the cue sheet saved with CRLF line ends",
       [&](const std::string& e, const std::string&) {
         rewrite(e + "/sound-cues.txt", crlf);
         return e;
       },
       {}},
      {"the cue sheet saved with a byte-order mark",
       [&](const std::string& e, const std::string&) {
         rewrite(e + "/sound-cues.txt", [](std::string s) { return "\xEF\xBB\xBF" + s; });
         return e;
       },
       {}},
      {"a checkout on Windows: the record and cue sheet with CRLF",
       [&](const std::string& e, const std::string&) {
         rewrite(e + "/sound-cues.txt", crlf);
         rewrite(e + "/" + kRecord, crlf);
         return e;
       },
       {}},
      {"no cue sheet",
       [](const std::string& e, const std::string&) {
         fs::remove(e + "/sound-cues.txt");
         return e;
       },
       {}},
      {"the voice and cue sheet alone, with the record",
       [](const std::string& e, const std::string&) {
         for (const char* name : {"music.wav", "sfx-1.wav", "sfx-2.wav"}) fs::remove(e + "/" + name);
         return e;
       },
       {}},
      {"the record alone",
       [](const std::string& e, const std::string&) {
         for (const char* name : kFive) fs::remove(e + "/" + name);
         return e;
       },
       {}},
      {"a track edited since",
       [&](const std::string& e, const std::string&) {
         rewrite(e + "/sfx-1.wav", [](std::string s) {
           s[s.size() - 1] ^= 1;
           return s;
         });
         return e;
       },
       {"sfx-1.wav is not an export's file: changed since the export wrote it (DIR/sfx-1.wav)"}},
      {"the cue sheet with a note of the user's",
       [&](const std::string& e, const std::string&) {
         rewrite(e + "/sound-cues.txt", [](std::string s) { return s + "# my note\n"; });
         return e;
       },
       {"sound-cues.txt is not an export's file: changed since the export wrote it (DIR/sound-cues.txt)"}},
      {"the five copied without their record",
       [](const std::string& e, const std::string& s) {
         copyFiles(e, s + "/five", {kFive[0], kFive[1], kFive[2], kFive[3], kFive[4]});
         return s + "/five";
       },
       {"voice.wav is not an export's file: no record of an export here (DIR/voice.wav)",
        "music.wav is not an export's file: no record of an export here (DIR/music.wav)",
        "sfx-1.wav is not an export's file: no record of an export here (DIR/sfx-1.wav)",
        "sfx-2.wav is not an export's file: no record of an export here (DIR/sfx-2.wav)",
        "sound-cues.txt is not an export's file: no record of an export here (DIR/sound-cues.txt)"}},
  };
  const std::map<std::string, std::string> fresh = freshExport(1);
  for (const auto& r : routes) {
    SCOPED_TRACE(r.what);
    Folder earlier, scratch;
    ASSERT_TRUE(sl::exportFilmSound(film(0), earlier.path.string()));
    const std::string dir = r.route(earlier.path.string(), scratch.path.string());
    ASSERT_FALSE(dir.empty());
    const std::map<std::string, std::string> before = snapshot(dir);
    std::string error;
    EXPECT_EQ(sl::soundExportObstacles(film(1), dir).size(), r.kept.size());
    EXPECT_EQ(sl::exportFilmSound(film(1), dir, nullptr, &error), r.kept.empty()) << error;
    if (r.kept.empty()) {
      EXPECT_TRUE(snapshot(dir) == fresh) << "the folder is film 1's export and nothing else";
    } else {
      EXPECT_EQ(error, refusal(r.kept, dir));
      EXPECT_TRUE(snapshot(dir) == before) << "nothing was written";
    }
  }
}

// A user's file at one of the export's names is never replaced, nor one
// moved in while the export runs, with the file system's renames taking
// flags or not: the export says which files and why, writes nothing, and
// leaves no file of its own behind.
TEST(SoundExportRecord, AUsersFileAtTheExportsNamesIsKept) {
  const std::string voice = narration();
  const auto exportInto = [](const std::string& dir, int which) {
    ASSERT_TRUE(sl::exportFilmSound(film(which), dir));
  };
  const struct {
    const char* what;
    std::function<void(Folder&)> before;  // what the folder holds when the export starts
    // Done at the first move to or from voice.wav, as though a user moved
    // a file in between the export's look and its write: the narration
    // stands at voice.wav after it.
    std::function<void(Folder&)> meanwhile;
    std::vector<std::string> kept;
  } rows[] = {
      {"another film's recording",
       [&](Folder& d) { d.write("voice.wav", sineWav(0.5, 0.3, 300)); },
       nullptr,
       {"voice.wav is not an export's file: no record of an export here (DIR/voice.wav)"}},
      {"a narration in the export's form beside a cue sheet copied from another export",
       [&](Folder& d) {
         Folder other;
         exportInto(other.path.string(), 0);
         d.write("sound-cues.txt", other.read("sound-cues.txt"));
         d.write("voice.wav", voice);
       },
       nullptr,
       {"voice.wav is not an export's file: no record of an export here (DIR/voice.wav)",
        "sound-cues.txt is not an export's file: no record of an export here (DIR/sound-cues.txt)"}},
      {"the same beside that export's record too",
       [&](Folder& d) {
         Folder other;
         exportInto(other.path.string(), 0);
         d.write("sound-cues.txt", other.read("sound-cues.txt"));
         d.write(kRecord, other.read(kRecord));
         d.write("voice.wav", voice);
       },
       nullptr,
       {"voice.wav is not an export's file: changed since the export wrote it (DIR/voice.wav)"}},
      {"a narration restored with cp -p over an earlier export's voice",
       [&](Folder& d) {
         exportInto(d.path.string(), 0);
         d.write("voice.wav", voice);
         fs::last_write_time(d.file("voice.wav"), fs::last_write_time(d.file(kRecord)) - std::chrono::hours(24));
       },
       nullptr,
       {"voice.wav is not an export's file: changed since the export wrote it (DIR/voice.wav)"}},
      {"a words file called sound-cues.txt", [](Folder& d) { d.write("sound-cues.txt", R"({"words": []})"); },
       nullptr,
       {"sound-cues.txt is not an export's file: no record of an export here (DIR/sound-cues.txt)"}},
      {"a words file over an earlier export's cue sheet",
       [&](Folder& d) {
         exportInto(d.path.string(), 0);
         d.write("sound-cues.txt", R"({"words": []})");
       },
       nullptr,
       {"sound-cues.txt is not an export's file: changed since the export wrote it (DIR/sound-cues.txt)"}},
      {"a user's file at the record's name", [](Folder& d) { d.write(kRecord, "my checksums\n"); }, nullptr,
       {"sound-export.sha256 is not an export's record (DIR/sound-export.sha256)"}},
      {"a user's file over an earlier export's record",
       [&](Folder& d) {
         exportInto(d.path.string(), 0);
         ASSERT_EQ(sh("cd '" + d.path.string() + "' && sha256sum *.wav > " + kRecord), 0);
       },
       nullptr,
       {"voice.wav is not an export's file: no record of an export here (DIR/voice.wav)",
        "music.wav is not an export's file: no record of an export here (DIR/music.wav)",
        "sfx-1.wav is not an export's file: no record of an export here (DIR/sfx-1.wav)",
        "sfx-2.wav is not an export's file: no record of an export here (DIR/sfx-2.wav)",
        "sound-cues.txt is not an export's file: no record of an export here (DIR/sound-cues.txt)",
        "sound-export.sha256 is not an export's record (DIR/sound-export.sha256)"}},
      {"a pipe and a link beside an earlier export",
       [&](Folder& d) {
         exportInto(d.path.string(), 0);
         fs::remove(d.file("music.wav"));
         ASSERT_EQ(::mkfifo(d.file("music.wav").c_str(), 0600), 0);
         fs::remove(d.file("sfx-1.wav"));
         fs::create_symlink("sfx-2.wav", d.file("sfx-1.wav"));
       },
       nullptr,
       {"music.wav is a named pipe (DIR/music.wav)", "sfx-1.wav is a link (DIR/sfx-1.wav)"}},
      {"a narration moved in while the export runs, where none stood",
       [](Folder&) {},
       [&](Folder& d) { d.write("voice.wav", voice); },
       {"voice.wav is not an export's file: no record of an export here (DIR/voice.wav)"}},
      {"a narration moved over an earlier export's voice while the export runs",
       [&](Folder& d) { exportInto(d.path.string(), 0); },
       [&](Folder& d) {
         Folder elsewhere;
         ASSERT_EQ(::rename(elsewhere.write("n.wav", voice).c_str(), d.file("voice.wav").c_str()), 0);
       },
       {"voice.wav is not an export's file: changed since the export wrote it (DIR/voice.wav)"}},
      {"another name for the film's voice moved in while the export runs",
       [&](Folder& d) {
         exportInto(d.path.string(), 0);
         d.write("narration.wav", voice);
       },
       [&](Folder& d) {
         fs::remove(d.file("voice.wav"));
         fs::create_hard_link(d.file("narration.wav"), d.file("voice.wav"));
       },
       {"voice.wav would replace its voice (DIR/narration.wav)"}},
  };
  for (const bool flagless : {false, true}) {
    for (const auto& r : rows) {
      SCOPED_TRACE(std::string(r.what) + ", " + modeName(flagless));
      Folder dir;
      r.before(dir);
      sl::FilmSound f = film(1);
      if (fs::exists(dir.file("narration.wav"))) {
        f.folder = dir.path.string();
        f.voice = "narration.wav";
      }
      std::map<std::string, std::string> want = snapshot(dir.path.string());
      bool movedIn = false;
      const Moves moves(flagless, [&](int, Move, const std::string& from, const std::string& to) {
        if (r.meanwhile && !movedIn && (from == dir.file("voice.wav") || to == dir.file("voice.wav"))) {
          movedIn = true;
          r.meanwhile(dir);
          want["voice.wav"] = voice;
        }
        return 0;
      });
      std::string error;
      EXPECT_FALSE(sl::exportFilmSound(f, dir.path.string(), nullptr, &error));
      EXPECT_EQ(movedIn, bool(r.meanwhile));
      EXPECT_EQ(error, refusal(r.kept, dir.path.string()));
      EXPECT_TRUE(snapshot(dir.path.string()) == want) << "everything as it was, and nothing of the export's";
    }
  }
}

// A move that fails at any step (EIO) leaves the earlier export whole, its
// record with it, and no file of the new one; the next export goes on and
// leaves film 1's export alone. Where putting a file back fails too, the
// folder's files and record still agree, so the next export goes on, and
// the file that could not go back is named.
TEST(SoundExportRecord, AFailedMoveLeavesTheEarlierExportWhole) {
  const std::map<std::string, std::string> fresh = freshExport(1);
  for (const bool flagless : {false, true}) {
    int steps = 0;
    {
      Folder dir;
      ASSERT_TRUE(sl::exportFilmSound(film(0), dir.path.string()));
      const Moves moves(flagless);
      ASSERT_TRUE(sl::exportFilmSound(film(1), dir.path.string()));
      steps = moves.count();
    }
    ASSERT_GE(steps, 7);
    for (int failing = 1; failing <= steps; ++failing) {
      SCOPED_TRACE(std::string(modeName(flagless)) + ", move " + std::to_string(failing));
      Folder dir;
      ASSERT_TRUE(sl::exportFilmSound(film(0), dir.path.string()));
      const std::map<std::string, std::string> earlier = snapshot(dir.path.string());
      std::string error;
      {
        const Moves moves(flagless, [&](int step, Move, const std::string&, const std::string&) {
          return step == failing ? EIO : 0;
        });
        EXPECT_FALSE(sl::exportFilmSound(film(1), dir.path.string(), nullptr, &error));
      }
      EXPECT_EQ(error.rfind("cannot rename onto " + dir.path.string() + "/", 0), 0u) << error;
      EXPECT_NE(error.find(": Input/output error"), std::string::npos) << error;
      EXPECT_TRUE(snapshot(dir.path.string()) == earlier) << "the earlier export, whole";
      ASSERT_TRUE(sl::exportFilmSound(film(1), dir.path.string()));
      EXPECT_TRUE(snapshot(dir.path.string()) == fresh);
    }
    // The move that fails and the one that would undo it: a file that can't
    // go back is named, and once moved back where its name is free, as
    // the message says, the next export goes on.
    for (int failing = 1; failing < steps; ++failing) {
      SCOPED_TRACE(std::string(modeName(flagless)) + ", moves " + std::to_string(failing) + " and on");
      Folder dir;
      ASSERT_TRUE(sl::exportFilmSound(film(0), dir.path.string()));
      std::string error;
      {
        const Moves moves(flagless, [&](int step, Move, const std::string&, const std::string&) {
          return step == failing || step == failing + 1 ? EIO : 0;
        });
        EXPECT_FALSE(sl::exportFilmSound(film(1), dir.path.string(), nullptr, &error));
      }
      const std::string stood = "; the file that stood at ", keptAs = " is kept as ";
      std::vector<std::string> named;
      for (std::size_t at = 0; (at = error.find(stood, at)) != std::string::npos;) {
        const std::size_t as = error.find(keptAs, at);
        ASSERT_NE(as, std::string::npos) << error;
        const std::string was = error.substr(at + stood.size(), as - at - stood.size());
        const std::size_t end = error.find("; ", as);
        const std::size_t from = as + keptAs.size();
        const std::string kept = error.substr(from, end == std::string::npos ? end : end - from);
        named.push_back(kept);
        if (!fs::exists(fs::symlink_status(was))) fs::rename(kept, was);
        at = as;
      }
      EXPECT_LE(named.size(), 1u) << error;
      ASSERT_TRUE(sl::exportFilmSound(film(1), dir.path.string())) << error;
      std::map<std::string, std::string> now = snapshot(dir.path.string());
      for (const std::string& kept : named) now.erase(kept.substr(kept.find_last_of('/') + 1));
      EXPECT_TRUE(now == fresh) << "film 1's export, and only a file the message named beside it";
    }
  }
}

// An export killed at any step of putting its files in place leaves a
// folder whose files its record vouches for: the next export replaces them
// all. (What the killed one had not finished stays under its private
// names; nothing else is lost.)
TEST(SoundExportRecord, AnExportKilledHalfWayLeavesAFolderTheNextTakes) {
  const std::map<std::string, std::string> fresh = freshExport(1);
  for (int killed = 1; killed <= 7; ++killed) {
    SCOPED_TRACE("killed at move " + std::to_string(killed));
    Folder dir;
    ASSERT_TRUE(sl::exportFilmSound(film(0), dir.path.string()));
    const pid_t pid = ::fork();
    if (pid == 0) {
      const Moves moves(false, [&](int step, Move, const std::string&, const std::string&) {
        if (step == killed) ::_exit(7);
        return 0;
      });
      sl::exportFilmSound(film(1), dir.path.string());
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 7);
    std::string error;
    ASSERT_TRUE(sl::exportFilmSound(film(1), dir.path.string(), nullptr, &error)) << error;
    for (const auto& [name, bytes] : fresh) EXPECT_TRUE(dir.read(name) == bytes) << name;
  }
}

}}  // namespace VELLORA_TEST_FILE
