#pragma once
// Names of OpenFX status codes for messages and logs.

#include "ofxCore.h"

namespace vh {

// "kOfxStatOK", "kOfxStatErrImageFormat", ...; "status 1234" for unknown codes
// (the text lives in a thread-local buffer then).
const char* statusName(OfxStatus status);

}  // namespace vh
