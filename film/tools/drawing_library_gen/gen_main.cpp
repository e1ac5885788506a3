// drawing_library_gen OUT.cpp: writes the built-in drawing table, every
// drawing composed here from rectangles, circles, ellipses, path data and
// gear outlines, as a C++ source of (name, drawing text) rows.
#include <cstdio>
#include <set>
#include <string>

#include "shapes.h"

namespace {

// The table source; raw strings need no escapes, the texts hold none.
std::string tableSource(const libgen::Library& lib) {
  std::string out =
      "// Written by drawing_library_gen from film/tools/drawing_library_gen; rebuild it with\n"
      "// `cmake --build build --target library_drawings`, do not edit by hand.\n"
      "#include \"film/document/drawing_library.h\"\n\n"
      "namespace sl {\n\n"
      "namespace {\n\n"
      "const BuiltinDrawingText kRows[] = {\n";
  for (const libgen::Drawing& d : lib)
    out += "    {\"" + d.name + "\", R\"~(" + libgen::drawingText(d) + ")~\"},\n";
  out +=
      "};\n\n"
      "}  // namespace\n\n"
      "BuiltinDrawingTable builtinDrawingTexts() { return {kRows, sizeof kRows / sizeof kRows[0]}; }\n\n"
      "}  // namespace sl\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: drawing_library_gen OUT.cpp\n");
    return 2;
  }
  libgen::Library lib;
  libgen::addPlainA(lib);
  libgen::addPlainB(lib);
  libgen::addPlainC(lib);
  libgen::addPlainD(lib);
  libgen::addPlainE(lib);
  libgen::addFigures(lib);
  std::set<std::string> names;
  for (const libgen::Drawing& d : lib) {
    if (!names.insert(d.name).second) {
      std::fprintf(stderr, "drawing_library_gen: \"%s\" made twice\n", d.name.c_str());
      return 1;
    }
    const std::string text = libgen::drawingText(d);
    for (unsigned char c : text + d.name)
      if (c < 0x20 || c > 0x7e || c == '\\') {
        std::fprintf(stderr, "drawing_library_gen: \"%s\" is not plain ASCII without escapes\n", d.name.c_str());
        return 1;
      }
    if (text.find(")~\"") != std::string::npos) return 1;
  }
  const std::string source = tableSource(lib);
  const std::string tmp = std::string(argv[1]) + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "drawing_library_gen: can't write %s\n", tmp.c_str());
    return 1;
  }
  const bool written = std::fwrite(source.data(), 1, source.size(), f) == source.size();
  if (std::fclose(f) != 0 || !written || std::rename(tmp.c_str(), argv[1]) != 0) {
    std::fprintf(stderr, "drawing_library_gen: can't write %s\n", argv[1]);
    std::remove(tmp.c_str());
    return 1;
  }
  std::printf("%zu drawings, %zu bytes of source\n", lib.size(), source.size());
  return 0;
}
