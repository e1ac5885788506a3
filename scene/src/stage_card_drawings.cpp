// Cards that show a drawing of the scene.
#include "stage_card_steps.h"

namespace deduv {

// The scene's drawings are not read yet: no card can show one.
bool readDrawingContent(const World&, const JsonValue&, StageCard&) { return false; }

}  // namespace deduv
