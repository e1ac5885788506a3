#pragma once
// Parameters: descriptors for describe actions, instances for live effects.
#include "ofxsParamDescriptor.h"
#include "ofxsParamInstance.h"
