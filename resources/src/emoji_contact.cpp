// Contact sheets of the shipped Starter emoji, read back from the bundle's
// strips: one frame of each, and every frame of a few, for a person to look at.
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/picture_codec.h"
#include "registry.h"

namespace resgen {

namespace {

constexpr int kFrame = 768;
// The sheets say they are its own (platform/written_by.h).
constexpr const char* kContactWriter = "vellora-resgen --emoji-contact";
const uint8_t kPaper[3] = {238, 233, 222};

struct Row {
  std::string sheet;
  int n = 1, H = 0, A = 0, C = 1;
};

std::vector<Row> starterRows(const std::string& catalog, std::string* error) {
  std::ifstream in(catalog, std::ios::binary);
  std::vector<Row> rows;
  if (!in) {
    *error = "cannot read " + catalog;
    return rows;
  }
  std::string line;
  std::map<std::string, size_t> column;
  while (std::getline(in, line) && rows.size() < 10000) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream ss(line);
    for (std::string c; std::getline(ss, c, '\t');) cells.push_back(c);
    if (column.empty()) {
      for (size_t i = 0; i < cells.size(); ++i) column[cells[i]] = i;
      continue;
    }
    auto cell = [&](const char* name) {
      const auto it = column.find(name);
      return it != column.end() && it->second < cells.size() ? cells[it->second] : std::string();
    };
    if (cell("gen") != "Starter" || cell("label").empty()) continue;
    Row r;
    r.sheet = cell("sheet");
    r.n = std::max(1, std::atoi(cell("n").c_str()));
    r.H = std::atoi(cell("H").c_str());
    r.A = std::atoi(cell("A").c_str());
    r.C = std::max(1, std::atoi(cell("C").c_str()));
    rows.push_back(r);
  }
  return rows;
}

// Frame f of a sheet, boxed down by `shrink` and laid on paper at (x, y) of the canvas.
bool paste(const std::string& strips, const Row& r, int f, int shrink, std::vector<uint8_t>& canvas, int width,
           int x, int y, std::string* error) {
  codec::Decoded d;
  const std::string path = strips + r.sheet + "_r" + std::to_string(f / r.C) + ".png";
  if (!codec::decodeFile(path, codec::DecodeOptions{}, &d, error)) return false;
  if (d.height != kFrame || d.width < r.C * kFrame) {
    *error = path + " is not a strip of 768 x 768 frames";
    return false;
  }
  const int side = kFrame / shrink, x0 = (f % r.C) * kFrame;
  for (int j = 0; j < side; ++j)
    for (int i = 0; i < side; ++i) {
      float sum[4] = {0, 0, 0, 0};
      for (int v = 0; v < shrink; ++v)
        for (int u = 0; u < shrink; ++u) {
          const uint8_t* p = &d.pixels[(size_t(j * shrink + v) * size_t(d.width) + size_t(x0 + i * shrink + u)) * 4];
          const float a = p[3] / 255.f;
          for (int c = 0; c < 3; ++c) sum[c] += p[c] * a;
          sum[3] += a;
        }
      uint8_t* o = &canvas[(size_t(y + j) * size_t(width) + size_t(x + i)) * 3];
      const float k = 1.f / float(shrink * shrink);
      for (int c = 0; c < 3; ++c) o[c] = uint8_t(std::min(255.f, sum[c] * k + kPaper[c] * (1 - sum[3] * k) + 0.5f));
    }
  return true;
}

std::vector<uint8_t> paper(int w, int h) {
  std::vector<uint8_t> c(size_t(w) * size_t(h) * 3);
  for (size_t i = 0; i < c.size(); ++i) c[i] = kPaper[i % 3];
  return c;
}

}  // namespace

bool writeEmojiContactSheets(const std::string& resources, const std::string& outDir, std::string* error) {
  // Names of its own in the user's folder: it replaces only sheets it wrote.
  for (const std::string name : {"starter-contact", "strip-1f4a1", "strip-1f525", "strip-1f44b", "strip-1f600",
                                 "strip-2764"})
    if (std::string mistake = platform::cli::ownFileMistake(outDir + "/emoji-" + name + ".png", kContactWriter,
                                                            "give another OUTFOLDER");
        !mistake.empty()) {
      *error = mistake;
      return false;
    }
  const std::string folder = resources + "/vellora-emojis-1.1.1/";
  const std::vector<Row> rows = starterRows(folder + "catalog.tsv", error);
  if (rows.empty()) {
    if (error->empty()) *error = "no Starter emoji in " + folder + "catalog.tsv";
    return false;
  }
  // One frame of each: the held frame of those that play once and hold, else the middle one.
  const int cell = 192, columns = 10, lines = (int(rows.size()) + columns - 1) / columns;
  std::vector<uint8_t> sheet = paper(columns * cell, lines * cell);
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const int f = std::clamp(r.A == 2 ? r.H : r.n / 2, 0, r.n - 1);
    if (!paste(folder + "strips/", r, f, kFrame / cell, sheet, columns * cell, int(i % columns) * cell,
               int(i / columns) * cell, error))
      return false;
  }
  if (!codec::writeOwnPngFile(kContactWriter, outDir + "/emoji-starter-contact.png", sheet.data(), columns * cell,
                              lines * cell, 3, 8, error))
    return false;
  // Every frame of a few: glow, flicker, wave, blink and heartbeat.
  for (const char* name : {"1f4a1", "1f525", "1f44b", "1f600", "2764"}) {
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.sheet == name; });
    if (it == rows.end()) continue;
    const int side = 256, per = 8, lines2 = (it->n + per - 1) / per;
    std::vector<uint8_t> strip = paper(per * side, lines2 * side);
    for (int f = 0; f < it->n; ++f)
      if (!paste(folder + "strips/", *it, f, kFrame / side, strip, per * side, (f % per) * side, (f / per) * side,
                 error))
        return false;
    if (!codec::writeOwnPngFile(kContactWriter, outDir + "/emoji-strip-" + name + ".png", strip.data(), per * side,
                                lines2 * side, 3, 8, error))
      return false;
  }
  return true;
}

}  // namespace resgen
