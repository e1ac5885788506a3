#pragma once

namespace sl {

// vellora-film library [--sheet DIR] [--resources DIR]: lists the built-in
// drawings with their kind, box and ports; with --sheet, draws every one of
// them (each view of a rigged figure) on contact sheets DIR/sheet-NN.png.
int libraryCommand(int argc, char** argv);

}  // namespace sl
