// Rigged figures.
#include "pieces.h"
namespace libgen {
void addFigures(Library&) {}
}  // namespace libgen
