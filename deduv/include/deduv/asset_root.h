#pragma once
#include <string>

namespace deduv {

// The bundle's Resources/tiles folder. The first non-empty value wins.
void setAssetRoot(const std::string& folder);
// Empty until set.
const std::string& assetRoot();

// A folder beside the asset root, with a trailing separator.
std::string assetPath(const std::string& name);
// Same as assetPath; the emoji library calls this one.
std::string assetPathFor(const std::string& name);
// assetPath for an explicit root.
std::string assetPathIn(const std::string& root, const std::string& name);

}  // namespace deduv
