#pragma once
// The water component's shared formulas, for its painter and its tests.

namespace sl {

// The wobbling top edge of a river or a filling container at x along the box:
// the top line y0 moved by up to amplitude A at time T.
double surfaceHeight(double px, double y0, double A, double T);

// How fast splash drops leave: thrown at this against a gravity of 900 they
// rise height x amount.
double splashLaunchSpeed(double height, double amount);

}  // namespace sl
