#pragma once
// The page the Element and Emoji effects share, and the parameter handle
// groups an instance fetches once.
#include <functional>
#include <string>

#include "house/spec.h"
#include "ofxsImageEffect.h"

// Called right after the presets group, for an effect's own group.
using PageExtra = std::function<void(OFX::ImageEffectDescriptor&, OFX::PageParamDescriptor*)>;

// The page with the house rows of spec (the element's or the emoji's) and
// My Preset rows whose Save hint names saveText.
void defineElementPage(OFX::ImageEffectDescriptor& desc, const PageExtra& extra = {},
                       const house::HouseSpec& spec = house::elementHouseSpec(),
                       const std::string& saveText = "this clip's look, screen controls and movement");

// The option labels of the built-in looks, in preset order.
extern const char* const kElementPresetNames[6];

struct ElementDeduvParams {
  OFX::DoubleParam *deduvSize, *positionX, *positionY, *deduvAngle, *edgeThickness, *edgeRoughness, *edgeWaviness,
      *edgeRandomize;
  OFX::ChoiceParam* deduvTexture;
  OFX::DoubleParam *textureAmount, *grain, *textureSize, *textureFlicker, *shadowStrength, *shadowAngle,
      *shadowDistance, *shadowBlur, *wiggle, *wander;
  OFX::IntParam* variation;
  OFX::DoubleParam *deduvStopMotion, *clipStopMotion;
  OFX::BooleanParam *canvasMode, *draft;
};

struct ElementKeyerParams {
  OFX::ChoiceParam* keyer;
  OFX::RGBParam* keyColor;
  OFX::DoubleParam *screenGain, *screenBalance, *screenErode;
};

struct ElementMoveParams {
  OFX::ChoiceParam *moveIn, *moveOut;
  OFX::DoubleParam *moveTime, *moveStopMotion;
};

struct ElementTransitionParams {
  OFX::ChoiceParam* transition;
  OFX::DoubleParam* transitionAngle;
  OFX::BooleanParam *transitionFlipH, *transitionFlipV;
};

struct ElementColorParams {
  OFX::ChoiceParam* deduvColorChoice;
  OFX::RGBParam* customDeduvColor;
};

ElementDeduvParams readElementDeduvGroup(OFX::ImageEffect& effect);
ElementKeyerParams readElementKeyerGroup(OFX::ImageEffect& effect);
ElementMoveParams readElementMoveGroup(OFX::ImageEffect& effect);
ElementTransitionParams readElementTransitionGroup(OFX::ImageEffect& effect);
ElementColorParams readElementColorGroup(OFX::ImageEffect& effect);
