// The user's guide to scene files names every key the reader takes: each
// key of a list appears as `key` in the reference section the list names.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "scene/keys.h"

namespace deduv {
namespace { namespace VELLORA_TEST_FILE {
namespace {

// The guide's "### Title" sections of the reference, by title: the text up
// to the next heading of level three or above.
std::map<std::string, std::string> referenceSections(const std::string& guide) {
  std::map<std::string, std::string> sections;
  std::istringstream in(guide);
  std::string line, title;
  bool inReference = false;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) {
      inReference = line == "## Reference";
      title.clear();
    } else if (inReference && line.rfind("### ", 0) == 0) {
      title = line.substr(4);
      sections[title];
    } else if (!title.empty()) {
      sections[title] += line + "\n";
    }
  }
  return sections;
}

TEST(SceneKeysGuide, EveryKeyIsInItsReferenceSection) {
  std::ifstream file(VELLORA_SCENES_GUIDE);
  ASSERT_TRUE(file) << "cannot read " << VELLORA_SCENES_GUIDE;
  std::stringstream text;
  text << file.rdbuf();
  const std::map<std::string, std::string> sections = referenceSections(text.str());
  ASSERT_FALSE(sections.empty()) << VELLORA_SCENES_GUIDE << " has no \"## Reference\" with \"### \" sections";

  std::string missing;
  for (const KeyTable& table : sceneKeyTables()) {
    const auto it = sections.find(std::string(table.section));
    if (it == sections.end()) {
      missing += "no section \"### " + std::string(table.section) + "\" for " + std::string(table.object) + "\n";
      continue;
    }
    for (const std::string_view key : table.keys)
      if (it->second.find("`" + std::string(key) + "`") == std::string::npos)
        missing += std::string(table.section) + ": `" + std::string(key) + "` of " + std::string(table.object) + "\n";
  }
  EXPECT_EQ(missing, "") << "keys the reader takes that " << VELLORA_SCENES_GUIDE << " does not document";
}

// Each object's list is one table: two tables for the same object would
// let the reader and the guide drift apart.
TEST(SceneKeysGuide, TablesAreNamedOnce) {
  std::map<std::string, int> seen;
  for (const KeyTable& table : sceneKeyTables()) {
    EXPECT_FALSE(table.keys.empty()) << table.object;
    EXPECT_EQ(++seen[std::string(table.section) + " / " + std::string(table.object)], 1) << table.object;
  }
}

}  // namespace
}}  // namespace VELLORA_TEST_FILE
}  // namespace deduv
