#pragma once
// One Resources folder for the whole test program: the built bundle's
// fonts, tiles and letters, with a small emoji animation folder of our own
// in place of the bundle's.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "deduv/asset_root.h"
#include "fast_png.h"
#include "test_files.h"

namespace evalfix {

namespace fs = std::filesystem;

inline void writeBytes(const fs::path& path, const std::vector<unsigned char>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

// A sheet of `count` solid cells, `columns` across.
inline std::vector<unsigned char> sheetPng(int cell, int columns, int count) {
  const int rows = (count + columns - 1) / columns, w = cell * columns, h = cell * rows;
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 4, 255);
  return resgen::encodePngFast(px.data(), w, h, 4);
}

struct Resources {
  TempDir dir;
  fs::path root;
  Resources() {
    root = dir.path / "Resources";
    fs::create_directories(root);
    const fs::path built = VELLORA_RESOURCES;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(built, ec))
      if (entry.path().filename() != "emoji") fs::create_directory_symlink(entry.path(), root / entry.path().filename());
    fs::create_directories(root / "tiles");
    const fs::path anim = root / "emoji" / "anim";
    fs::create_directories(anim);
    std::ofstream(anim / "index.txt") << "# name frames columns cellW cellH fps [mode hold]\n"
                                         "wave 24 6 16 16 12\n"
                                         "nod 24 6 16 16 12 once 0\n"
                                         "big 48 8 512 512 12\n"
                                         "crowd 200 20 512 512 12\n"
                                         "nosheet 24 6 16 16 12\n";
    writeBytes(anim / "wave.png", sheetPng(16, 6, 24));
    writeBytes(anim / "nod.png", sheetPng(16, 6, 24));
    deduv::setAssetRoot((root / "tiles").string());
  }
};

inline Resources& resources() {
  static Resources r;
  return r;
}

}  // namespace evalfix
