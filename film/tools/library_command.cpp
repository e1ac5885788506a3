// The library command: the built-in drawings listed with their ports and
// parts, and drawn as a film in the flat-infographic kit would draw them, a
// few dozen to a sheet.
#include "library_command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "command_line.h"
#include "deduv/asset_root.h"
#include "film/document/drawing_library.h"
#include "film/document/film_reader.h"
#include "film/document/json.h"
#include "film/document/part_names.h"
#include "film/frames/compose_frame.h"
#include "film/frames/role_color.h"
#include "film/vector/draw_op.h"
#include "frame_png.h"
#include "platform/command_line.h"

namespace sl {

namespace {

constexpr int kSheetWidth = 1920, kSheetHeight = 1080;
constexpr int kColumns = 6, kRows = 4;
constexpr double kLabelHeight = 40, kPad = 16;

const char* const kLibraryUsage = "usage: vellora-film library [--sheet DIR] [--resources DIR]\n";
// The sheets carry the record that library wrote them.
constexpr const char* kSheetWriter = "vellora-film library";

std::string kindOf(const Drawing& d) {
  if (d.rig.empty()) return "plain";
  return d.rig == "person" ? "person " + d.age : d.rig;
}

// The names a leader "layer/part" can use, on indented lines under the
// drawing's own.
void printParts(const std::vector<std::string>& names) {
  constexpr std::size_t kWidth = 110;
  std::string line = "    parts:";
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string item = " " + names[i] + (i + 1 < names.size() ? "," : "");
    if (line.size() + item.size() > kWidth && line.size() > 10) {
      std::printf("%s\n", line.c_str());
      line = "          ";
    }
    line += item;
  }
  if (!names.empty()) std::printf("%s\n", line.c_str());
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
    printParts(partNames(d));
  }
  std::printf("%zu drawings: %d plain, %zu rigged\n", library.size(), plain, library.size() - std::size_t(plain));
}

struct Cell {
  std::string name, view;
};

const char* viewLabel(const std::string& view) { return view == "three-quarter" ? "3/4" : view.c_str(); }

struct Fit {
  double x, y, size;  // the drawing's box centre on the sheet, and its width there
};

Fit fitCell(std::size_t i, const Drawing& d) {
  const double cw = double(kSheetWidth) / kColumns, ch = double(kSheetHeight) / kRows;
  const double x0 = double(i % kColumns) * cw, y0 = double(i / kColumns) * ch;
  const double fitW = cw - 2 * kPad, fitH = ch - kLabelHeight - 2 * kPad;
  const double w = std::max(d.boxWidth, 1.0), h = std::max(d.boxHeight, 1.0);
  return {x0 + cw / 2, y0 + kPad + fitH / 2, std::min(fitW, fitH * w / h)};
}

// The parts of one view of a rigged figure, in the kit's colours, lower z
// first (the film's figure painter poses them; the sheet shows them at rest).
void addViewOps(const World& film, const Drawing& d, const std::string& view, const Fit& fit, DrawList& list) {
  const auto found = d.views.find(view);
  if (found == d.views.end()) return;
  const double c = fit.size / std::max(d.boxWidth, 1.0);
  const Affine place = Affine::translation(fit.x, fit.y) * Affine::scaling(c, c) *
                       Affine::translation(-(d.boxX + d.boxWidth / 2), -(d.boxY + d.boxHeight / 2));
  std::vector<const DPart*> parts;
  for (const DPart& p : found->second.parts) parts.push_back(&p);
  std::stable_sort(parts.begin(), parts.end(), [](const DPart* a, const DPart* b) { return a->z < b->z; });
  const auto add = [&](const DPart& p, const Affine& parent, const auto& self) -> void {
    const Affine at = parent * p.xform;
    if (p.path) {
      DrawOp op;
      op.path = p.path;
      op.xf = at;
      op.evenOdd = p.evenodd;
      op.opacity = std::clamp(p.opacity, 0.0, 1.0);
      if (p.fill != "none") {
        op.color = resolveRoleColor(film, p.role, p.fill, true);
        list.ops.push_back(op);
      }
      if (p.stroke != "none" && p.stroke != "line") {
        op.stroke = true;
        op.width = 2 * std::max(p.weight, 0.25);
        op.color = resolveRoleColor(film, p.role, p.stroke, true);
        list.ops.push_back(op);
      }
    }
    for (const DPart& child : p.children) self(child, at, self);
  };
  for (const DPart* p : parts) add(*p, place, add);
}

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
    const Fit fit = fitCell(i, d);
    Json layer = Json::object();
    layer.set("id", Json(std::string("d").append(std::to_string(i))));
    layer.set("draw", Json(cells[i].name));
    Json at = Json::array();
    at.items = {Json(fit.x), Json(fit.y)};
    layer.set("at", at);
    layer.set("size", Json(fit.size));
    // Rigged figures are drawn by the sheet itself, one view each.
    if (d.rig.empty()) layers.items.push_back(layer);
    Json label = Json::object();
    label.set("id", Json(std::string("n").append(std::to_string(i))));
    label.set("text", Json(cells[i].view.empty() ? cells[i].name : std::string(cells[i].name).append(" ").append(viewLabel(cells[i].view))));
    Json where = Json::array();
    where.items = {Json(x0 + cw / 2), Json(y0 + ch - kLabelHeight / 2 - 4)};
    label.set("at", where);
    label.set("size", Json(21));
    layers.items.push_back(label);
  }
  film.set("layers", layers);
  return film;
}

// Every view of each rigged figure, then each plain drawing: a cell each.
std::vector<Cell> sheetCells(const std::map<std::string, Drawing>& library) {
  std::vector<Cell> cells;
  for (const auto& [name, d] : library) {
    if (d.rig.empty()) continue;
    for (const char* view : {"front", "three-quarter", "side", "back"})
      if (d.views.count(view)) cells.push_back({name, view});
  }
  for (const auto& [name, d] : library)
    if (d.rig.empty()) cells.push_back({name, ""});
  return cells;
}

constexpr std::size_t kPerSheet = kColumns * kRows;

// DIR/sheet-NN.png.
std::string sheetPath(const std::string& dir, std::size_t sheet) {
  char file[32];
  std::snprintf(file, sizeof file, "/sheet-%02zu.png", sheet);
  return dir + file;
}

int writeSheets(const std::string& dir, const std::map<std::string, Drawing>& library) {
  const std::vector<Cell> cells = sheetCells(library);
  const std::size_t perSheet = kPerSheet;
  int failed = 0;
  for (std::size_t first = 0, sheet = 1; first < cells.size(); first += perSheet, ++sheet) {
    const std::vector<Cell> part(cells.begin() + long(first),
                                 cells.begin() + long(std::min(cells.size(), first + perSheet)));
    const auto world = buildWorld(sheetFilm(part, library), dir + "/sheet.json", "");
    sayLines("E: ", world->errors);
    DrawList list;
    renderFilmFrame(*world, 3.5, kSheetWidth, kSheetHeight, nullptr, list);
    for (std::size_t i = 0; i < part.size(); ++i)
      if (!part[i].view.empty())
        addViewOps(*world, library.at(part[i].name), part[i].view, fitCell(i, library.at(part[i].name)), list);
    const std::string path = sheetPath(dir, sheet);
    std::string error;
    // A sheet that can't be written says why once; the others would too.
    if (!drawListToPng(list, list.view, kSheetWidth, kSheetHeight, 0, path, error, nullptr, kSheetWriter))
      return commandFailed(error);
    sayLine("library: ", path + " (" + std::to_string(part.size()) + " drawings)");
    failed += !world->errors.empty();
  }
  return failed ? 1 : 0;
}

}  // namespace

int libraryCommand(int argc, char** argv) {
  std::string sheet;
  std::string resources = VELLORA_DEFAULT_RESOURCES;
  for (int i = 2; i < argc; i += 2) {
    if (i + 1 >= argc) return unknownOption(argv[i], false, kLibraryUsage);
    if (std::strcmp(argv[i], "--sheet") == 0)
      sheet = argv[i + 1];
    else if (std::strcmp(argv[i], "--resources") == 0)
      resources = argv[i + 1];
    else
      return unknownOption(argv[i], true, kLibraryUsage);
  }
  const auto& library = drawingLibrary();
  // The folder is made, or said to be out of reach, before the list; a sheet
  // goes only where nothing stands or an earlier sheet does.
  if (!sheet.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(sheet, ec);
    if (ec) return commandFailed("can't make the folder " + sheet + ": " + ec.message());
    const std::size_t sheets = (sheetCells(library).size() + kPerSheet - 1) / kPerSheet;
    for (std::size_t k = 1; k <= sheets; ++k)
      if (const std::string mistake =
              platform::cli::ownFileMistake(sheetPath(sheet, k), kSheetWriter, "give --sheet another folder");
          !mistake.empty())
        return commandFailed(mistake);
  }
  printList(library);
  if (sheet.empty()) return 0;
  deduv::setAssetRoot(resources + "/tiles");
  return writeSheets(sheet, library);
}

}  // namespace sl
