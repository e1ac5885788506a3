#pragma once
// vellora-film text TEXT [--kind K] [--size S] [--align A] --out FILE.png:
// the text in a built-in lettering kind, alone on white.
namespace sl {
int textCommand(int argc, char** argv);
}  // namespace sl
