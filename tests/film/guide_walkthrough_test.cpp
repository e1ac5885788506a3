// The walkthrough of the film guide (docs/films.md), followed as a newcomer
// follows it: each step's JSON blocks are typed into tea/world.json in order
// (a whole film starts it, a block that begins with a key adds that member or
// replaces it, a "layer" block goes into the layers), then the step's
// commands run as written in a folder laid out like a checkout (build/bin,
// examples/, out/). Every step checks without an error and with exactly the
// warnings its text quotes as `W: ...`; the last step's film is the guide's
// example film and draws the same frames.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "film/document/json.h"
#include "film_pictures.h"
#include "guide_blocks.h"
#include "json_text.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;

const std::string kFilm = "tea/world.json";

struct Step {
  std::string title;  // empty for the text before the first step
  std::string prose;  // outside the fences
  std::vector<guidetest::GuideBlock> json;
  std::vector<std::string> commands;
  std::vector<int> unmarkedShell;  // lines of ```sh fences without "walkthrough"
};

// One logical command a line, as scripts/check-readme.sh reads them:
// backslash continuations joined, blank and comment-only lines dropped.
void addCommandLine(Step& step, std::string& pending, const std::string& line) {
  if (pending.empty() && line.find_first_not_of(" \t") == std::string::npos) return;
  if (pending.empty() && line[line.find_first_not_of(" \t")] == '#') return;
  if (!line.empty() && line.back() == '\\') {
    pending += line.substr(0, line.size() - 1) + " ";
    return;
  }
  step.commands.push_back(pending + line);
  pending.clear();
}

// The section "## Walkthrough: ..." split at its "### " headings.
std::vector<Step> walkthroughSteps(const std::string& guide) {
  std::vector<Step> steps;
  std::istringstream lines(guide);
  std::string line, fence, pending;
  bool inside = false;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    const bool fenceLine = line.rfind("```", 0) == 0;
    if (!fence.empty()) {
      if (fenceLine) {
        fence.clear();
      } else if (inside && fence == "json") {
        steps.back().json.back().text += line + "\n";
      } else if (inside && fence == "sh") {
        addCommandLine(steps.back(), pending, line);
      }
      continue;
    }
    if (!fenceLine && line.rfind("## ", 0) == 0) {
      if (inside) break;
      inside = line.rfind("## Walkthrough", 0) == 0;
      if (inside) steps.emplace_back();
      continue;
    }
    if (!inside) {
      if (fenceLine) fence = "other";
      continue;
    }
    if (fenceLine) {
      std::istringstream info(line.substr(3));
      std::vector<std::string> words;
      for (std::string w; info >> w;) words.push_back(w);
      fence = words.empty() ? "other" : words.front();
      if (fence == "json") {
        guidetest::GuideBlock block;
        block.line = number;
        block.words.assign(words.begin() + 1, words.end());
        steps.back().json.push_back(block);
      } else if (fence == "sh" && std::find(words.begin(), words.end(), "walkthrough") == words.end()) {
        steps.back().unmarkedShell.push_back(number);
      }
      continue;
    }
    if (line.rfind("### ", 0) == 0) {
      steps.emplace_back().title = line.substr(4);
      continue;
    }
    steps.back().prose += line + "\n";
  }
  return steps;
}

// What the reader does with a block: a whole film replaces the file, a block
// of members adds each to the film or replaces the one of its name, a block
// of layers goes at the end of the layers.
void typeInto(sl::Json& film, const guidetest::GuideBlock& block) {
  const std::size_t first = block.text.find_first_not_of(" \t\n");
  ASSERT_NE(first, std::string::npos) << "an empty block";
  if (block.has("layer")) {
    sl::Json* layers = film.find("layers");
    ASSERT_TRUE(layers && layers->isArray()) << "layers to add to, before the block that adds them";
    for (const sl::Json& layer : filmtest::parsed("[" + block.text + "]").items) layers->items.push_back(layer);
  } else if (block.text[first] == '{') {
    film = filmtest::parsed(block.text);
  } else if (block.text[first] == '"') {
    ASSERT_TRUE(film.isObject()) << "a film to add to, before the block that adds to it";
    for (const auto& [key, value] : filmtest::parsed("{" + block.text + "}").members) film.set(key, value);
  } else {
    FAIL() << "a block that is neither a film, its members nor layers:\n" << block.text;
  }
}

// The same value with every object's members sorted by key: a reader adds a
// member wherever they like, and the order of members means nothing.
sl::Json sortedMembers(const sl::Json& value) {
  sl::Json out = value;
  for (sl::Json& item : out.items) item = sortedMembers(item);
  for (auto& member : out.members) member.second = sortedMembers(member.second);
  std::stable_sort(out.members.begin(), out.members.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

struct Ran {
  int status = -1;
  std::string output;
};

// A folder laid out like the checkout the guide's commands run in, with its
// own home so nothing the commands write reaches the user's.
struct Checkout {
  filmtest::ScratchFolder root;

  Checkout() {
    fs::create_directories(root / "build/bin");
    fs::create_directories(root / "home");
    fs::create_symlink(VELLORA_FILM_TOOL, root / "build/bin/vellora-film");
    fs::create_symlink(VELLORA_EXAMPLES_DIR, root / "examples");
  }

  Ran run(const std::string& command) const {
    const std::string script = root / "home/command.sh";
    std::ofstream(script) << command << "\n";
    const std::string home = root / "home";
    const std::string shell = "cd '" + root.path + "' && HOME='" + home + "' XDG_CONFIG_HOME='" + home +
                              "/.config' XDG_CACHE_HOME='" + home + "/.cache' bash -o pipefail '" + script +
                              "' </dev/null 2>&1";
    Ran r;
    FILE* p = ::popen(shell.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
    const int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }

  std::string read(const std::string& name) const {
    std::ifstream in(root / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// The messages of a tool's output with the given prefix ("E: " or "W: "),
// prefix left off.
std::set<std::string> messages(const std::string& output, const std::string& prefix) {
  std::set<std::string> found;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(prefix, 0) == 0) found.insert(line.substr(prefix.size()));
  return found;
}

// The warnings a step's text says `check` gives: its backquoted `W: ...`.
std::set<std::string> warningsNamed(std::string prose) {
  std::replace(prose.begin(), prose.end(), '\n', ' ');
  std::set<std::string> named;
  for (const std::string& span : guidetest::quotedSpans(prose))
    if (span.rfind("W: ", 0) == 0) named.insert(span.substr(3));
  return named;
}

std::string listed(const std::set<std::string>& set) { return guidetest::listed({set.begin(), set.end()}); }

// A failed command's messages, or all it printed when it gave none.
std::string briefly(const std::string& output) {
  std::set<std::string> said = messages(output, "E: ");
  said.merge(messages(output, "W: "));
  return said.empty() ? output : listed(said);
}

TEST(GuideWalkthrough, EachStepTypedInOrderChecksAsItsTextSaysAndTheLastIsTheExample) {
  const std::string guide = guidetest::readGuideFile(VELLORA_FILMS_GUIDE);
  const std::vector<Step> steps = walkthroughSteps(guide);
  ASSERT_GE(steps.size(), 3u) << "docs/films.md has no walkthrough of several steps";
  EXPECT_NE(steps.front().prose.find("`" + kFilm + "`"), std::string::npos)
      << "the walkthrough's opening doesn't say the film goes in " << kFilm;

  Checkout checkout;
  sl::Json film;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.title.empty() ? "the walkthrough's opening" : step.title);
    for (const int line : step.unmarkedShell)
      ADD_FAILURE() << "docs/films.md line " << line
                    << ": fence the walkthrough's commands as ```sh walkthrough (check-readme leaves them to this test)";
    for (const guidetest::GuideBlock& block : step.json) {
      SCOPED_TRACE("docs/films.md line " + std::to_string(block.line));
      typeInto(film, block);
      if (::testing::Test::HasFatalFailure()) return;
    }
    if (!step.json.empty()) {
      ASSERT_TRUE(fs::is_directory(checkout.root / "tea")) << "no command has made the film's folder";
      std::ofstream(checkout.root / kFilm) << sl::jsonText(film);
    }

    bool checked = false;
    std::set<std::string> errors, warnings;
    for (const std::string& command : step.commands) {
      const Ran r = checkout.run(command);
      EXPECT_EQ(r.status, 0) << command << "\n" << briefly(r.output);
      checked = checked || command.find("vellora-film check " + kFilm) != std::string::npos;
      errors.merge(messages(r.output, "E: "));
      warnings.merge(messages(r.output, "W: "));
    }
    if (step.title.empty()) continue;
    EXPECT_TRUE(checked) << "the step doesn't check its film";
    EXPECT_TRUE(errors.empty()) << listed(errors);
    const std::set<std::string> named = warningsNamed(step.prose);
    EXPECT_EQ(warnings, named) << "check gives:\n" << listed(warnings) << "the text names:\n" << listed(named);
  }

  // The film typed is the example the guide points at, and draws its frames.
  sl::Json example;
  std::string error;
  ASSERT_TRUE(sl::readJsonFile(std::string(VELLORA_EXAMPLES_DIR) + "/explainer/world.json", example, error)) << error;
  EXPECT_TRUE(sl::jsonEqual(sortedMembers(film), sortedMembers(example)))
      << "typed:\n" << sl::jsonText(film) << "the example:\n" << sl::jsonText(example);
  for (const char* t : {"1.2", "3.6", "6"}) {
    SCOPED_TRACE(std::string("at ") + t + " s");
    for (const char* which : {"tea", "example"}) {
      const std::string from = std::string(which) == "tea" ? kFilm : "examples/explainer/world.json";
      const Ran r = checkout.run("build/bin/vellora-film render " + from + " --time " + t +
                                 " --size 320x180 --out out/compare-" + which + ".png");
      ASSERT_EQ(r.status, 0) << r.output;
    }
    EXPECT_EQ(checkout.read("out/compare-tea.png"), checkout.read("out/compare-example.png"));
  }
}

// check-readme leaves every ```sh walkthrough block to the test above, which
// runs only the walkthrough's: one fenced so elsewhere would run nowhere.
TEST(GuideWalkthrough, OnlyTheWalkthroughsCommandsAreLeftToIt) {
  const std::string guide = guidetest::readGuideFile(VELLORA_FILMS_GUIDE);
  const std::size_t begin = guide.find("\n## Walkthrough");
  ASSERT_NE(begin, std::string::npos);
  const std::size_t end = guide.find("\n## ", begin + 1);
  for (std::size_t at = 0; (at = guide.find("\n```sh walkthrough", at)) != std::string::npos; ++at)
    EXPECT_TRUE(at > begin && at < end) << "docs/films.md line "
                                        << 2 + std::count(guide.begin(), guide.begin() + long(at), '\n');
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
