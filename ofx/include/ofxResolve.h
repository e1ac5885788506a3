#ifndef VELLORA_OFX_RESOLVE_H
#define VELLORA_OFX_RESOLVE_H
/* Host-specific property: the page of the host application the instance is created on. */
#define kOfxImageEffectPropResolvePage "OfxImageEffectPropResolvePage"
#endif
