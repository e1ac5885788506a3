#pragma once
// vellora-film pose FILM LAYER --frames A-B --out DIR [--size WxH]: a rigged
// figure's pose drawn as a stick figure per frame, its face state printed.
namespace sl {
int poseCommand(int argc, char** argv);
}
