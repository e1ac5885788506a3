#pragma once
// vellora-film render FILM (--time T | --frames A-B) [--size WxH] --out FILE.png
//   [--look key=value ...] [--ops FILE] [--boxes]
namespace sl {
int renderCommand(int argc, char** argv);
}
