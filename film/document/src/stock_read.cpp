// The drawing reader's branch for stock people: generate, parse, overlay the
// drawing's own members, read, reshape.
#include "film/document/drawing_read.h"
#include "film/document/stock_figure.h"

namespace sl {

bool readStockFigure(const std::string& name, const Json& value, const Json& figure, Drawing& drawing,
                     std::vector<std::string>& problems, std::vector<std::string>* notes) {
  const std::string text = stockPersonJson(figure, jsonString(value, "about", "a figure"));
  Json generated;
  std::string error;
  if (!parseJson(text, generated, error)) {
    // On failure the caller gets an empty drawing that has only its name, and one problem that
    // says which figure failed.
    drawing = Drawing{};
    drawing.name = name;
    problems.push_back(std::string("drawing \"").append(name).append("\": figure: ").append(error));
    return false;
  }
  // The drawing's own members replace generated ones of the same key. "views" is held back so that
  // the generated views stay.
  for (const auto& [key, member] : value.members)
    if (key != "figure" && key != "views") generated.set(key, member);
  const bool ok = readDrawingEntry(name, generated, drawing, problems, notes);
  if (ok) {
    // Only after a successful read, because reshaping works on the views, joints and ports that
    // the reader has filled in.
    reshapeStockFigure(drawing, figure);
    drawing.eyes = jsonString(figure, "eyes", "");
  }
  return ok;
}

}  // namespace sl
