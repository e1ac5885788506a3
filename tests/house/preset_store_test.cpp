// presets.txt: tolerant reading, exact writing, safe changes, old slot files.
#include "house/preset_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <thread>

#include "../core/test_files.h"

namespace { namespace VELLORA_TEST_FILE {

namespace fs = std::filesystem;

namespace {

// Each test works on real files inside its own temporary folder, found by the store through two
// environment variables. Text goes through the parser alone, or to disk by the store's write and
// change calls and back through its reader, and old slot files enter by migration. The environment
// belongs to the whole process, so tests that set other variables put them back or unset them
// before they end.
class PresetStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("VELLORA_MYPRESET_DIR", dir.file("presets").c_str(), 1);
    ::setenv("VELLORA_PRESET_DIR", dir.file("old").c_str(), 1);
    // Only the old folder is made here. The presets folder stays missing, so a test starts with no
    // presets.txt and the first save has to create the folder itself.
    fs::create_directories(dir.file("old"));
  }
  void TearDown() override {
    ::unsetenv("VELLORA_MYPRESET_DIR");
    ::unsetenv("VELLORA_PRESET_DIR");
  }
  // Binary mode keeps carriage returns and the final newline, so the comparison is byte for byte.
  // A file that can't be opened gives an empty string.
  std::string fileText(const house::PresetStore& s) const {
    std::ifstream in(s.filePath(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void writeFile(const std::string& path, const std::string& text) const {
    // An ofstream doesn't create folders, so the parent has to exist first.
    fs::create_directories(fs::path(path).parent_path());
    // The unnamed stream closes at the end of this statement, so the bytes are written out before
    // the caller goes on to read them.
    std::ofstream(path, std::ios::binary) << text;
  }
  TempDir dir;
};

TEST_F(PresetStoreTest, ReadingToleratesWhatPeopleAndOlderVersionsWrite) {
  // Slots 0 and 11 lie outside 1 to 10, so their lines must land nowhere. Slot 2 comes twice, the
  // second time with two blanks, a carriage return and no closing bracket, and that later section
  // replaces the first one whole.
  const house::PresetSlots s = house::readPresetText(
      "# header\n"
      "stray=1\n"
      "[slot 0]\nname=zero\nGrain=9\n"
      "[slot 11]\nname=eleven\n"
      "[slot 2]\nname=first\nGrain=1\n"
      "[slot  2\r\nname=second\r\nGrain=0.5abc\nBad=abc\nGrain =3\nno equals here\n$Font=Hand = Y\n"
      "[slot 4]\nWander=2\n");
  // The file counts slots from 1 and the array from 0, so s[0] is slot 1. It has no section, and
  // neither the stray line nor the contents of slot 0 may fill it.
  EXPECT_FALSE(s[0].used);
  ASSERT_TRUE(s[1].used);
  EXPECT_EQ(s[1].name, "second");
  // Two numbers remain: 0.5abc is read up to its first letter as 0.5, while Bad=abc has no number
  // to read and is dropped. The earlier Grain=1 is gone with the first section.
  ASSERT_EQ(s[1].numbers.size(), 2u);
  EXPECT_EQ(s[1].numbers[0], (std::pair<std::string, double>("Grain", 0.5)));
  EXPECT_EQ(s[1].numbers[1].first, "Grain ");  // kept as written; matches no row later
  ASSERT_EQ(s[1].texts.size(), 1u);
  // The leading $ marks a text and isn't part of the key. The line splits at its first equals
  // sign, so the value may hold more of them.
  EXPECT_EQ(s[1].texts[0], (std::pair<std::string, std::string>("Font", "Hand = Y")));
  ASSERT_TRUE(s[3].used);
  // A section without a name line still counts as used and has an empty name.
  EXPECT_EQ(s[3].name, "");
  for (int i : {2, 4, 5, 6, 7, 8, 9}) EXPECT_FALSE(s[static_cast<size_t>(i)].used) << i;
  EXPECT_EQ(house::backgroundPresetStore().lookup("Grain "), nullptr);
}

// Harmless variants of a file that editors and people produce: each reads
// its slot, not ten empty ones.
TEST_F(PresetStoreTest, SectionLinesAndByteOrderMarkVariantsReadTheirSlot) {
  const struct {
    const char* name;
    std::string text;
    int slot;
  } cases[] = {
      {"as written", "[slot 3]\nname=Look\nGrain=0.5\n", 3},
      {"byte-order mark", "\xEF\xBB\xBF[slot 3]\nname=Look\nGrain=0.5\n", 3},
      {"byte-order mark before the header", "\xEF\xBB\xBF# header\n[slot 1]\nname=Look\nGrain=0.5\n", 1},
      {"blank before the bracket", " [slot 2]\nname=Look\nGrain=0.5\n", 2},
      {"tab before the bracket", "\t[slot 2]\r\nname=Look\r\nGrain=0.5\r\n", 2},
      {"capital S", "[Slot 10]\nname=Look\nGrain=0.5\n", 10},
      {"capitals and blanks inside", "[ SLOT 4 ]\nname=Look\nGrain=0.5\n", 4},
  };
  for (const auto& c : cases) {
    // Starts as Absent, so the Read expected below can only have come from the reader.
    house::PresetFileState state = house::PresetFileState::Absent;
    const house::PresetSlots s = house::readPresetText(c.text, &state);
    EXPECT_EQ(state, house::PresetFileState::Read) << c.name;
    for (int i = 0; i < 10; ++i) {
      const house::PresetSlot& slot = s[static_cast<size_t>(i)];
      // Checks all ten slots, so a section read into the wrong slot fails twice: once where it
      // landed and once where it is missing.
      EXPECT_EQ(slot.used, i + 1 == c.slot) << c.name << " slot " << i + 1;
      if (i + 1 != c.slot) continue;
      EXPECT_EQ(slot.name, "Look") << c.name;
      EXPECT_EQ(slot.numbers, (std::vector<std::pair<std::string, double>>{{"Grain", 0.5}})) << c.name;
    }
  }
  // Still no section: another word, no number, or no bracket.
  for (const char* line : {"[slots 1]", "[slot]", "slot 1]", "[lot 1]"}) {
    house::PresetFileState state;
    const house::PresetSlots s = house::readPresetText(std::string(line) + "\nname=x\n", &state);
    for (const house::PresetSlot& slot : s) EXPECT_FALSE(slot.used) << line;
    // A missing closing bracket is tolerated, but a missing opening one isn't. The name line then
    // belongs to no slot, which makes the text Unrecognised and not an empty file.
    EXPECT_EQ(state, house::PresetFileState::Unrecognised) << line;
  }
}

// A presets.txt with text in it but no slot that can be read is somebody's
// file in a form this reader does not know: saving must not replace it with
// only the new slot.
TEST_F(PresetStoreTest, AFileWithTextButNoReadableSlotIsNeverOverwritten) {
  const house::PresetStore& store = house::elementPresetStore();
  // The UTF-16 row passes its length of 20 bytes because its zero bytes would otherwise end the
  // string early. The digit is written \x31 since \0 followed by 1 would be read as a single octal
  // escape.
  const struct {
    const char* name;
    std::string text;
    house::PresetFileState state;
  } cases[] = {
      {"other section form", "{slot 1}\nname=Mine\nGrain=0.5\n", house::PresetFileState::Unrecognised},
      {"slot numbers out of range", "[slot 0]\nname=Mine\n[slot 11]\nGrain=1\n", house::PresetFileState::Unrecognised},
      {"values only", "Grain=0.5\n", house::PresetFileState::Unrecognised},
      {"UTF-16 text", std::string("\xFF\xFE[\0s\0l\0o\0t\0 \0\x31\0]\0\n\0", 20), house::PresetFileState::Unrecognised},
      {"header only, as written with every slot deleted",
       "# Vellora presets (Tolvane). Saved from the plugin's Presets section.\n", house::PresetFileState::Read},
      {"empty", "", house::PresetFileState::Read},
      {"blank lines", "\n  \r\n\t\n", house::PresetFileState::Read},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes what the previous case left, so each case starts from its own text alone.
    fs::remove_all(store.folder());
    writeFile(store.filePath(), c.text);
    house::PresetFileState state;
    std::string reason;
    house::readPresets(store, &state, &reason);
    EXPECT_EQ(state, c.state);
    // Read is the one state here that allows a save. It covers files without slots too, as long as
    // they hold nothing but blank lines or the header.
    const bool kept = c.state != house::PresetFileState::Read;
    EXPECT_EQ(reason.empty(), !kept) << reason;
    std::string error;
    const auto r = house::changePresets(
        store,
        [](house::PresetSlots& s) {
          s[4].used = true;
          s[4].name = "new";
          return true;
        },
        &error);
    // The same edit of slot 5 is tried in every case, so only the state of the file decides
    // between Failed and Written.
    EXPECT_EQ(r, kept ? house::ChangeResult::Failed : house::ChangeResult::Written);
    if (kept) {
      EXPECT_EQ(fileText(store), c.text);
      EXPECT_EQ(error, "no slot can be read from it");
    } else {
      EXPECT_TRUE(house::readPresets(store)[4].used);
    }
    EXPECT_EQ(house::migrateOldSlots(store), 0);
  }
}

TEST_F(PresetStoreTest, WrittenFileHasTheExactFormAndNumbersRoundTrip) {
  const house::PresetStore& store = house::lettersPresetStore();
  house::PresetSlots slots;
  slots[2].used = true;
  slots[2].name = "Warm";
  // Numbers are written with up to 17 significant digits, enough to get the same double back: 1
  // stays 1 and 0.1 becomes 0.10000000000000001. The newline and the carriage return in the text
  // each become a blank, as a value has to stay on its line.
  slots[2].numbers = {{"BW", 1}, {"TintAmount", 0.1}};
  slots[2].texts = {{"Note", "two\nlines\r"}};
  // Used but otherwise empty: it still gets its section and an empty name line, while unused slots
  // are left out of the file.
  slots[6].used = true;
  ASSERT_TRUE(house::writePresets(store, slots));
  EXPECT_EQ(fileText(store),
            "# Vellora Letters presets (Tolvane). Saved from the plugin's Presets section.\n"
            "[slot 3]\nname=Warm\nBW=1\nTintAmount=0.10000000000000001\n$Note=two lines \n"
            "[slot 7]\nname=\n");

  // The fixed seed repeats the same values on each run, so a failure can be reproduced.
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> any(-1e6, 1e6);
  house::PresetSlots many;
  many[0].used = true;
  for (int i = 0; i < 200; ++i)
    many[0].numbers.emplace_back(std::string("K").append(std::to_string(i)), any(rng) / 3.0);
  // The smallest positive double. A parser that treats underflow as an error would lose this row.
  many[0].numbers.emplace_back("Tiny", 5e-324);
  many[0].numbers.emplace_back("Third", 1.0 / 3.0);
  ASSERT_TRUE(house::writePresets(store, many));
  house::PresetFileState state;
  const house::PresetSlots back = house::readPresets(store, &state);
  EXPECT_EQ(state, house::PresetFileState::Read);
  // Has to stop the test on a mismatch, since the loop below indexes both lists by the same count.
  ASSERT_EQ(back[0].numbers.size(), many[0].numbers.size());
  for (size_t i = 0; i < many[0].numbers.size(); ++i) EXPECT_EQ(back[0].numbers[i], many[0].numbers[i]);
}

TEST_F(PresetStoreTest, AbsentIsToldFromUnreadableAndUnreadableIsNeverOverwritten) {
  const house::PresetStore& store = house::backgroundPresetStore();
  house::PresetFileState state;
  house::readPresets(store, &state);
  EXPECT_EQ(state, house::PresetFileState::Absent);

  // A presets.txt that is a folder, one too big to be a presets file, and a pipe.
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    // Clears the previous kind, which may be a folder and not a plain file.
    fs::remove_all(store.filePath());
    fs::create_directories(store.folder());
    if (kind == 0) {
      fs::create_directories(store.filePath());
    } else if (kind == 2) {
      // Opening a pipe for reading normally waits for a writer. None ever comes here, so a reader
      // that simply opened the path would hang the test.
      ASSERT_EQ(::mkfifo(store.filePath().c_str(), 0600), 0);
    } else {
      writeFile(store.filePath(), "[slot 1]\nname=mine\n");
      // Grows the file to 5 MiB with zero bytes. Its start is still a valid slot, so the size
      // alone has to make it Unreadable.
      fs::resize_file(store.filePath(), 5u << 20);
    }
    house::readPresets(store, &state);
    EXPECT_EQ(state, house::PresetFileState::Unreadable);
    std::string error;
    bool called = false;
    const auto r = house::changePresets(
        store,
        [&](house::PresetSlots& s) {
          called = true;
          s[4].used = true;
          return true;
        },
        &error);
    EXPECT_EQ(r, house::ChangeResult::Failed);
    // The edit must not even run: handed ten empty slots, it would add slot 5 and the save would
    // wipe the rest.
    EXPECT_FALSE(called);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(house::migrateOldSlots(store), 0);
    // Only this kind has contents to compare. The 19 bytes are the length of the text written
    // above.
    if (kind == 1) {
      EXPECT_EQ(fs::file_size(store.filePath()), 5u << 20);
      EXPECT_EQ(fileText(store).substr(0, 19), "[slot 1]\nname=mine\n");
    }
  }
}

TEST_F(PresetStoreTest, AWriteThatCannotMakeItsFolderLeavesTheOldFile) {
  // The store is fetched before the variable changes, so the test relies on the folder being
  // looked up at the time of the write.
  const house::PresetStore& store = house::textPresetStore();
  ::setenv("VELLORA_MYPRESET_DIR", dir.file("blocker").c_str(), 1);
  writeFile(dir.file("blocker"), "not a folder");
  house::PresetSlots slots;
  slots[0].used = true;
  std::string error;
  EXPECT_FALSE(house::writePresets(store, slots, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(dir.read("blocker"), "not a folder");
}

TEST_F(PresetStoreTest, NamesAreCutWithoutSplittingACharacter) {
  const std::string e = "\xC3\xA9";         // é, two bytes
  const std::string euro = "\xE2\x82\xAC";  // €, three bytes
  // The limit is 60 bytes, not characters. After 59 letters a two-byte character would end at byte
  // 61, so it is dropped whole; after 58 it ends exactly at 60 and stays. A newline and a carriage
  // return each become a blank, which is why \r\n gives two.
  const struct {
    std::string typed, stored;
  } cases[] = {
      {std::string(70, 'a'), std::string(60, 'a')},
      {std::string(59, 'a') + e, std::string(59, 'a')},
      {std::string(58, 'a') + e + "b", std::string(58, 'a') + e},
      {std::string(58, 'a') + euro, std::string(58, 'a')},
      {std::string(57, 'a') + euro + "zz", std::string(57, 'a') + euro},
      {"two\nlines\r\nhere", "two lines  here"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(house::cleanPresetName(c.typed), c.stored) << c.typed;
}

TEST_F(PresetStoreTest, WritersOnManyThreadsLoseNoSlotAndLeaveNoTemporaryFiles) {
  const house::PresetStore& store = house::elementPresetStore();
  std::vector<std::thread> threads;
  for (int t = 0; t < 10; ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        // Reading, editing and writing have to be one locked step. A thread that saved slots it
        // had read before another thread's save would put that thread's older name back.
        house::changePresets(store, [&](house::PresetSlots& s) {
          s[static_cast<size_t>(t)].used = true;
          s[static_cast<size_t>(t)].name = "T" + std::to_string(t) + "." + std::to_string(round);
          return true;
        });
      }
    });
  }
  for (auto& th : threads) th.join();
  const house::PresetSlots s = house::readPresets(store);
  // Rounds run from 0 to 19, so each slot must show its own thread's last round.
  for (int t = 0; t < 10; ++t) EXPECT_EQ(s[static_cast<size_t>(t)].name, "T" + std::to_string(t) + ".19");
  for (const auto& entry : fs::directory_iterator(store.folder())) {
    const std::string name = entry.path().filename().string();
    // The lock file may stay behind; any other name is a leftover of a write.
    EXPECT_TRUE(name == "presets.txt" || name == "presets.txt.lock") << name;
  }
}

TEST_F(PresetStoreTest, OldSlotFilesAreReadByTheirOwnRules) {
  // Stricter than presets.txt: text after a number drops the line, though blanks and tabs are
  // allowed. A dotted key keeps only its last part, a line without a key is skipped, and of
  // repeated keys the last wins, so Seed ends as 3.
  const auto m = house::readPresetFile(
      "VELPRESET 2\r\n"
      "Grain=0.3 comment\n"
      "Wander=0.25  \t\n"
      "group.sub.Crinkle=4\n"
      "=5\n"
      "Seed =2\n"
      "Seed=1\nSeed=3\n"
      "TextureSize=abc\n");
  EXPECT_EQ(m, (std::map<std::string, double>{{"Crinkle", 4}, {"Seed", 3}, {"Wander", 0.25}}));
  // The variable names the folder itself, so the product name isn't added. A missing final slash
  // is supplied, and the one in /x/ below isn't doubled.
  EXPECT_EQ(house::oldPresetFolder("Vellora"), dir.file("old") + "/");
  ::setenv("VELLORA_PRESET_DIR", "/x/", 1);
  EXPECT_EQ(house::oldPresetFolder(nullptr), "/x/");
  ::unsetenv("VELLORA_PRESET_DIR");
  ::setenv("APPDATA", "/home/u", 1);
  // An empty product name falls back to Vellora.
  EXPECT_EQ(house::oldPresetFolder(""),
            "/home/u/Blackmagic Design/DaVinci Resolve/Support/Fusion/Tolvane/Presets/Vellora/");
  ::unsetenv("APPDATA");
  EXPECT_TRUE(house::builtinPresetValues(6).empty());
  EXPECT_TRUE(house::builtinPresetValues(-1).empty());
  const auto classic = house::builtinPresetValues(5);
  // Index 5 is the last valid one, as 6 gives an empty list. The size must hold before front() and
  // [16] are used.
  ASSERT_EQ(classic.size(), 18u);
  EXPECT_EQ(classic.front(), (std::pair<std::string, double>("Crinkle", 7)));
  EXPECT_EQ(classic[16], (std::pair<std::string, double>("DeduvFrameRepeat", 10)));
}

// Without VELLORA_PRESET_DIR and APPDATA the old slot files are looked for in
// the platform's per-user data folder, never relative to the host's working
// folder (where a project or a download folder may hold "Slot 1.txt").
TEST_F(PresetStoreTest, OldSlotFolderFallsBackToThePlatformDataFolder) {
  // The optional tells an unset variable from an empty one. The value is copied because a later
  // setenv may invalidate the pointer from getenv.
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  } saved[] = {{"APPDATA", {}}, {"XDG_CONFIG_HOME", {}}, {"HOME", {}}};
  for (Saved& v : saved)
    if (const char* x = std::getenv(v.name)) v.value = x;
  const std::string tail = "Blackmagic Design/DaVinci Resolve/Support/Fusion/Tolvane/Presets/Vellora Emojis/";
  // The rows fix the order: VELLORA_PRESET_DIR, APPDATA, XDG_CONFIG_HOME, then .config under HOME.
  // An empty variable counts as unset, so the search moves on to the next.
  const struct {
    const char* name;
    const char* presetDir;  // nullptr: unset
    const char* appData;
    const char* xdg;
    std::string folder;
  } cases[] = {
      {"XDG config folder", nullptr, nullptr, "/cfg", "/cfg/" + tail},
      {"empty APPDATA", nullptr, "", "/cfg", "/cfg/" + tail},
      {"empty VELLORA_PRESET_DIR", "", nullptr, "/cfg", "/cfg/" + tail},
      {"APPDATA first", nullptr, "/roaming", "/cfg", "/roaming/" + tail},
      {"home folder", nullptr, nullptr, nullptr, "/home/someone/.config/" + tail},
  };
  for (const auto& c : cases) {
    // setenv can't take a null value, so null means removing the variable.
    const auto set = [](const char* name, const char* value) {
      if (value) ::setenv(name, value, 1);
      else ::unsetenv(name);
    };
    set("VELLORA_PRESET_DIR", c.presetDir);
    set("APPDATA", c.appData);
    set("XDG_CONFIG_HOME", c.xdg);
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(house::oldPresetFolder("Vellora Emojis"), c.folder) << c.name;
  }
  // Runs even after a failed case, since the checks above don't stop the test.
  for (const Saved& v : saved) {
    if (v.value) ::setenv(v.name, v.value->c_str(), 1);
    else ::unsetenv(v.name);
  }
}

// A host that switched LC_NUMERIC to a decimal-comma locale still reads the
// dots of old slot files (and of presets.txt).
TEST_F(PresetStoreTest, NumbersIgnoreTheHostsLocale) {
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // Copied, as the next setlocale call may overwrite the string returned.
  const std::string saved = previous ? previous : "C";
  // Systems spell the locale's name in two ways. A failed call changes nothing, so skipping here
  // needs no restore.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE.utf8"))
    GTEST_SKIP() << "no locale with a decimal comma installed";
  const auto old = house::readPresetFile("Grain=0.3\nWander=0.25  \n");
  const house::PresetSlots slots = house::readPresetText("[slot 1]\nGrain=0.5\n");
  // Restored before the checks, so neither their output nor later tests run with the decimal
  // comma. A parser that followed the locale would stop at the dot and read 0.5 as 0.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(old, (std::map<std::string, double>{{"Grain", 0.3}, {"Wander", 0.25}}));
  EXPECT_EQ(slots[0].numbers, (std::vector<std::pair<std::string, double>>{{"Grain", 0.5}}));
}

TEST_F(PresetStoreTest, MigrationCopiesOldSlotsOnlyWhilePresetsFileIsAbsent) {
  const std::string old = dir.file("old");
  writeFile(old + "/Slot 2.txt", "DeduvTexture=3\nDust=0.5\nUnknown=1\n");
  writeFile(old + "/Slot 3.txt", "Unknown=1\n");
  const house::PresetStore& bg = house::backgroundPresetStore();
  // Only slot 2 counts: slot 3 holds nothing but a key the store doesn't know, so it stays unused.
  EXPECT_EQ(house::migrateOldSlots(bg), 1);
  house::PresetSlots s = house::readPresets(bg);
  EXPECT_FALSE(s[0].used);
  EXPECT_FALSE(s[2].used);
  ASSERT_TRUE(s[1].used);
  EXPECT_EQ(s[1].name, "Slot 2");
  // A file without the VELPRESET 2 line counts textures one lower for backgrounds, so 3 becomes 4.
  // Dust is copied as it is and Unknown is dropped.
  EXPECT_EQ(s[1].numbers, (std::vector<std::pair<std::string, double>>{{"DeduvTexture", 4}, {"Dust", 0.5}}));
  // presets.txt exists now: the old files are never looked at again.
  writeFile(old + "/Slot 1.txt", "Dust=0.1\n");
  EXPECT_EQ(house::migrateOldSlots(bg), 0);
  EXPECT_FALSE(house::readPresets(bg)[0].used);

  // A second-version file keeps its texture; the element product never shifts.
  writeFile(old + "/Slot 2.txt", "VELPRESET 2\nDeduvTexture=3\n");
  // Migration runs only without a presets.txt, so it has to go before the second try.
  fs::remove(bg.filePath());
  // Two now, because the Slot 1 file written above is picked up as well.
  EXPECT_EQ(house::migrateOldSlots(bg), 2);
  EXPECT_EQ(house::readPresets(bg)[1].numbers.front().second, 3);
  writeFile(old + "/Slot 2.txt", "Crinkle=3\n");
  // One, not two: the Slot 1 file holds only Dust, which gives the element store nothing to copy.
  EXPECT_EQ(house::migrateOldSlots(house::elementPresetStore()), 1);
  EXPECT_EQ(house::readPresets(house::elementPresetStore())[1].numbers.front().second, 3);
  // Products without old files never migrate.
  EXPECT_EQ(house::migrateOldSlots(house::lettersPresetStore()), 0);
  EXPECT_FALSE(fs::exists(house::lettersPresetStore().filePath()));
}

TEST_F(PresetStoreTest, KeyTablesHaveTheirRowCounts) {
  // Exact counts, so adding or removing a row in a key table has to be matched here.
  EXPECT_EQ(house::elementPresetStore().keys.size(), 29u);
  EXPECT_EQ(house::emojiPresetStore().keys.size(), 29u);
  EXPECT_EQ(house::backgroundPresetStore().keys.size(), 21u);
  EXPECT_EQ(house::lettersPresetStore().keys.size(), 19u);
  EXPECT_EQ(house::textPresetStore().keys.size(), 32u);
  EXPECT_EQ(house::backgroundPresetStore().folder(), dir.file("presets") + "/Vellora Backgrounds");
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
