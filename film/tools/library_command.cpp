// The library command: the built-in drawings listed, and drawn as a film in
// the flat-infographic kit would draw them, a few dozen to a sheet.
#include "library_command.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "deduv/asset_root.h"
#include "film/document/drawing_library.h"
#include "film/document/film_reader.h"
#include "film/document/json.h"
#include "film/frames/compose_frame.h"
#include "frame_png.h"

namespace sl {

namespace {

constexpr int kSheetWidth = 1920, kSheetHeight = 1080;
constexpr int kColumns = 6, kRows = 4;
constexpr double kLabelHeight = 40, kPad = 16;

int usage() {
  std::fprintf(stderr, "usage: vellora-film library [--sheet DIR] [--resources DIR]\n");
  return 2;
}

std::string kindOf(const Drawing& d) {
  if (d.rig.empty()) return "plain";
  return d.rig == "person" ? "person " + d.age : d.rig;
}

void printList(const std::map<std::string, Drawing>& library) {
  int plain = 0;
  for (const auto& [name, d] : library) {
    plain += d.rig.empty();
    std::printf("%-20s %-14s box [%g, %g, %g, %g]", name.c_str(), kindOf(d).c_str(), d.boxX, d.boxY, d.boxWidth,
                d.boxHeight);
    if (!d.views.empty()) {
      std::printf(" views");
      for (const char* view : {"front", "three-quarter", "side", "back"})
        if (d.views.count(view)) std::printf(" %s", view);
    }
    if (!d.ports.empty()) {
      std::printf(" ports");
      for (const auto& [port, at] : d.ports) std::printf(" %s", port.c_str());
    }
    std::printf("\n");
  }
  std::printf("%zu drawings: %d plain, %zu rigged\n", library.size(), plain, library.size() - std::size_t(plain));
}

struct Cell {
  std::string name, view;
};

// One sheet as a film: each cell a layer drawing one library name (in one
// view) fitted into its cell, with its name below.
Json sheetFilm(const std::vector<Cell>& cells, const std::map<std::string, Drawing>& library) {
  Json film = Json::object();
  film.set("format", Json("storyloom/1"));
  Json meta = Json::object();
  Json size = Json::array();
  size.items = {Json(kSheetWidth), Json(kSheetHeight)};
  meta.set("size", size);
  meta.set("fps", Json(24));
  meta.set("duration", Json(4));
  meta.set("captions", Json("off"));
  film.set("meta", meta);
  film.set("kit", Json("flat-infographic"));
  Json layers = Json::array();
  const double cw = double(kSheetWidth) / kColumns, ch = double(kSheetHeight) / kRows;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const Drawing& d = library.at(cells[i].name);
    const double x0 = double(i % kColumns) * cw, y0 = double(i / kColumns) * ch;
    const double fitW = cw - 2 * kPad, fitH = ch - kLabelHeight - 2 * kPad;
    const double w = std::max(d.boxWidth, 1.0), h = std::max(d.boxHeight, 1.0);
    const double size = std::min(fitW, fitH * w / h);
    Json layer = Json::object();
    layer.set("id", Json("d" + std::to_string(i)));
    layer.set("draw", Json(cells[i].name));
    Json at = Json::array();
    at.items = {Json(x0 + cw / 2), Json(y0 + kPad + fitH / 2)};
    layer.set("at", at);
    layer.set("size", Json(size));
    if (!cells[i].view.empty()) layer.set("view", Json(cells[i].view));
    layers.items.push_back(layer);
    Json label = Json::object();
    label.set("id", Json("n" + std::to_string(i)));
    label.set("text", Json(cells[i].view.empty() ? cells[i].name : cells[i].name + " (" + cells[i].view + ")"));
    Json where = Json::array();
    where.items = {Json(x0 + cw / 2), Json(y0 + ch - kLabelHeight / 2 - 4)};
    label.set("at", where);
    label.set("size", Json(24));
    layers.items.push_back(label);
  }
  film.set("layers", layers);
  return film;
}

int writeSheets(const std::string& dir, const std::map<std::string, Drawing>& library) {
  std::vector<Cell> cells;
  for (const auto& [name, d] : library) {
    if (d.rig.empty()) continue;
    for (const char* view : {"front", "three-quarter", "side", "back"})
      if (d.views.count(view)) cells.push_back({name, view});
  }
  for (const auto& [name, d] : library)
    if (d.rig.empty()) cells.push_back({name, ""});
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "vellora-film: can't make the folder %s\n", dir.c_str());
    return 1;
  }
  const std::size_t perSheet = kColumns * kRows;
  int failed = 0;
  for (std::size_t first = 0, sheet = 1; first < cells.size(); first += perSheet, ++sheet) {
    const std::vector<Cell> part(cells.begin() + long(first),
                                 cells.begin() + long(std::min(cells.size(), first + perSheet)));
    const auto world = buildWorld(sheetFilm(part, library), dir + "/sheet.json", "");
    for (const std::string& e : world->errors) std::fprintf(stderr, "E: %s\n", e.c_str());
    DrawList list;
    renderFilmFrame(*world, 3.5, kSheetWidth, kSheetHeight, nullptr, list);
    char file[32];
    std::snprintf(file, sizeof file, "/sheet-%02zu.png", sheet);
    std::string error;
    if (!drawListToPng(list, list.view, kSheetWidth, kSheetHeight, 0, dir + file, error)) {
      std::fprintf(stderr, "vellora-film: %s\n", error.c_str());
      ++failed;
      continue;
    }
    std::fprintf(stderr, "library: %s%s (%zu drawings)\n", dir.c_str(), file, part.size());
    failed += !world->errors.empty();
  }
  return failed ? 1 : 0;
}

}  // namespace

int libraryCommand(int argc, char** argv) {
  std::string sheet;
  std::string resources = VELLORA_DEFAULT_RESOURCES;
  for (int i = 2; i < argc; i += 2) {
    if (i + 1 >= argc) return usage();
    if (std::strcmp(argv[i], "--sheet") == 0)
      sheet = argv[i + 1];
    else if (std::strcmp(argv[i], "--resources") == 0)
      resources = argv[i + 1];
    else
      return usage();
  }
  const auto& library = drawingLibrary();
  printList(library);
  if (sheet.empty()) return 0;
  deduv::setAssetRoot(resources + "/tiles");
  return writeSheets(sheet, library);
}

}  // namespace sl
