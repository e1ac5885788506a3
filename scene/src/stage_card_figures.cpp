// Figure cards: whom a "turn" faces, and the march a figure's walks make.
#include "stage_read_steps.h"

namespace deduv {

// The scene's figures carry no actions yet: nothing to face or march.
void readFigureCardSteps(World&, World&, const JsonValue&, const std::string&, StageCard&) {}

}  // namespace deduv
