#pragma once
// vellora-film drawing FILE.json --out parts.png: a drawing's problems, its
// numbered parts tree and every part's outline.
// vellora-film picture PATH --out outline.png: the die-cut outline traced
// over the picture.
namespace sl {
int drawingCommand(int argc, char** argv);
int pictureCommand(int argc, char** argv);
}  // namespace sl
