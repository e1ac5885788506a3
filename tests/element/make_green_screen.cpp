// Writes the shapes-made green-screen picture: make_green_screen OUT.png [WxH]
#include <cstdio>
#include <string>

#include "green_screen.h"
#include "vellora_host/image_io.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT.png [WIDTHxHEIGHT]\n", argv[0]);
    return 2;
  }
  int w = 1920, h = 1080;
  if (argc > 2 && (std::sscanf(argv[2], "%dx%d", &w, &h) != 2 || w < 1 || h < 1 || w > 8192 || h > 8192)) {
    std::fprintf(stderr, "bad size %s (WIDTHxHEIGHT, at most 8192 each)\n", argv[2]);
    return 2;
  }
  std::string error;
  if (!vh::writePng(argv[1], greenscreen::make(w, h), error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
