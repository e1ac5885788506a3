#pragma once
// The one process-wide list of font faces: the suite's fourteen handwriting
// families first, one face each, then the machine's fonts from fontconfig,
// each file once. Built on first use and never changed afterwards.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "assets/fonts.h"

namespace assets {

// The suite families in the order they are listed.
const std::array<const char*, 14>& suiteFontFamilies();

// Stored until the list is built; ignored after. When the list is built with
// no folder set, the folder beside the asset root is used.
void setSuiteFontFolder(const std::string& folder);
// "<parent of the asset root>/vellora-text-fonts", or empty with no asset root.
std::string defaultSuiteFontFolder();

const std::vector<FontEntry>& fontList();
std::optional<FontEntry> findFont(const std::string& family, const std::string& style);
// The file's bytes only when the path (exactly, case kept) is on the list.
bool readListedFontBytes(const std::string& path, std::vector<uint8_t>& bytes);

// The pieces the list is built from, open for tests and tools.
// Files of a folder in name order; subfolders only while depth > 0.
void scanFontFolder(const std::string& folder, bool suiteFont, std::vector<FontEntry>& entries, int depth);
// Every font file fontconfig knows (its folders and their subfolders), sorted.
std::vector<std::string> systemFontFiles();
std::vector<FontEntry> buildFontListFrom(const std::string& suiteFolder, const std::vector<std::string>& systemFiles);
std::optional<FontEntry> findFontIn(const std::vector<FontEntry>& list, const std::string& family,
                                    const std::string& style);
std::string lowerCase(const std::string& text);

}  // namespace assets
