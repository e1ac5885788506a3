#pragma once
// The sound and editor commands of vellora-film (see sound_command.cpp).
namespace sl {

int soundCommand(int argc, char** argv);
int openCommand(int argc, char** argv);

}  // namespace sl
