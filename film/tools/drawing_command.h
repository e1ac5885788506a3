#pragma once
// vellora-film drawing FILE.json [--view V] --out parts.png: a drawing's
// problems, its numbered parts tree and every part's outline (lower z
// first), or those of one view of a rigged drawing; a file with a
// "drawings" object draws each of them side by side.
// vellora-film picture PATH --out outline.png: the die-cut outline traced
// over the picture.
namespace sl {
int drawingCommand(int argc, char** argv);
int pictureCommand(int argc, char** argv);
}  // namespace sl
