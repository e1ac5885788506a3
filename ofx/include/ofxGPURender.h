/*
 * Adds the property names and status codes with which host and plug-in negotiate rendering through
 * OpenGL, CUDA, Metal or OpenCL. Each API pairs a Supported name, for declaring ability, with an
 * Enabled name, for telling whether a given render uses it.
 */
#ifndef VELLORA_OFX_GPU_RENDER_H
#define VELLORA_OFX_GPU_RENDER_H
#include "ofxImageEffect.h"

/* GPU render properties. Support flags are strings: "false", "true" or "needed". */
#define kOfxImageEffectPropOpenGLRenderSupported "OfxImageEffectPropOpenGLRenderSupported"
#define kOfxImageEffectPropOpenGLEnabled "OfxImageEffectPropOpenGLEnabled"
#define kOfxImageEffectPropCudaRenderSupported "OfxImageEffectPropCudaRenderSupported"
#define kOfxImageEffectPropCudaEnabled "OfxImageEffectPropCudaEnabled"
#define kOfxImageEffectPropCudaStreamSupported "OfxImageEffectPropCudaStreamSupported"
#define kOfxImageEffectPropCudaStream "OfxImageEffectPropCudaStream"
#define kOfxImageEffectPropMetalRenderSupported "OfxImageEffectPropMetalRenderSupported"
#define kOfxImageEffectPropMetalEnabled "OfxImageEffectPropMetalEnabled"
#define kOfxImageEffectPropMetalCommandQueue "OfxImageEffectPropMetalCommandQueue"
#define kOfxImageEffectPropOpenCLRenderSupported "OfxImageEffectPropOpenCLRenderSupported"
#define kOfxImageEffectPropOpenCLEnabled "OfxImageEffectPropOpenCLEnabled"

#define kOfxStatGPUOutOfMemory ((int)1001)
/* The GL names are aliases with equal values, so a switch listing both names of a pair fails to
   compile. */
#define kOfxStatGLOutOfMemory kOfxStatGPUOutOfMemory
#define kOfxStatGPURenderFailed ((int)1002)
#define kOfxStatGLRenderFailed kOfxStatGPURenderFailed

#endif
