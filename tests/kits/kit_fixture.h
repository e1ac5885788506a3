#pragma once
// A small Resources tree written once per test process, the asset root set
// to it before any kit is read.
#include <string>

namespace kitfixture {

// The fixture's Resources folder (no trailing separator).
const std::string& resources();

}  // namespace kitfixture
