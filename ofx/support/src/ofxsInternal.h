#pragma once
// Shared by the Support sources only.

#include "ofxsHost.h"

namespace OFX::Private {

// The required suites; Exception::HostInadequate when the host lacks one.
const OfxPropertySuiteV1& propSuite();
const OfxImageEffectSuiteV1& effectSuite();
const OfxParameterSuiteV1& paramSuite();

// Status for the exception being handled; call only inside a catch block.
OfxStatus currentExceptionStatus() noexcept;

// Stored in every OfxPlugin we hand out.
void setHost(OfxHost* host);

}  // namespace OFX::Private
