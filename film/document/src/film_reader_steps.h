#pragma once
// The steps of one film read that live in files of their own, and the state
// they share for the length of the read.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "film/document/json.h"
#include "film/document/text_budget.h"
#include "film/document/world.h"

namespace sl {

struct FilmRead {
  World& film;
  std::set<std::string> takenIds;  // layers and labels so far, then links and flows
  TextBudget texts;                // what the lettered texts come to so far
  void error(std::string text) { film.errors.push_back(std::move(text)); }
  void warn(std::string text) { film.warnings.push_back(std::move(text)); }
};

// Every layer entry, then every label item, into film.layers; then the parent
// and loop checks and the role checks. labelItems may be null.
void readLayerEntries(FilmRead& read, const Json& layers, const Json* labelItems);

// "model": shape, parts, links and flows, checked against the layers (so it
// runs after them); link and flow ids join the taken ids.
void readFilmModel(FilmRead& read, const Json& model);

// "shots" (may be null) into film.shots, in file order; a film left without
// shots is warned about.
void readFilmShots(FilmRead& read, const Json* shots);

// Text layers: style, board, kind, automatic side, the labels size and the
// leader checks. Runs after the model (leaders may name links) and before
// the actions.
void applyLabelStyles(FilmRead& read);

// "actions" into film.actions in file order, then an appear and a leave for
// each label item with "on" or "off". Needs the layers, links and flows read.
void readActions(FilmRead& read, const Json& doc);

// The closing passes, once every section is read: start times and their
// order, word and reference checks, layer marks, standing surfaces and the
// other derived fields; then "setups" (from doc) when the film has no error.
void runClosingPasses(FilmRead& read, const Json& doc);

// "setups" (an object): a World copy per set-up, then the set-up timeline
// over the shots (film.setupChanges) and each copy's shots and actions.
void readSetups(FilmRead& read, const Json& setups);
// What all the set-ups' copies of a film may take together, by an estimate
// of one copy's records: past it, the later set-ups are an error and left out.
inline constexpr std::uint64_t kMaxSetupBytes = 128000000;

// A layer without a drawing or a component shows its text.
bool isTextLayer(const Layer& layer);

}  // namespace sl
