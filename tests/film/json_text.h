#pragma once
// A JSON value from a test's text; a text that does not read fails the test.
#include <gtest/gtest.h>

#include <string>

#include "film/document/json.h"

namespace filmtest {

inline sl::Json parsed(const std::string& text) {
  sl::Json v;
  std::string error;
  EXPECT_TRUE(sl::parseJson(text, v, error)) << error << " in " << text;
  return v;
}

}  // namespace filmtest
