#pragma once
// What the host records of its conversation with a plug-in, for tests.

#include <string>
#include <thread>
#include <vector>

#include "ofxCore.h"
#include "ofxDrawSuite.h"

namespace vh {

// One action sent to the plug-in and its answer.
struct ActionRecord {
  std::string action;  // "OfxActionLoad", "OfxImageEffectActionRender", ...
  OfxStatus status = kOfxStatOK;
  std::string detail;  // the parameter or clip of an instance-changed action, the change reason of begin/end
  double time = 0;
  std::thread::id thread;
};

struct MessageRecord {
  std::string type;  // "OfxMessageQuestion", ...
  std::string id;
  std::string text;
  OfxStatus reply = kOfxStatOK;  // what the suite returned
  bool persistent = false;       // set through setPersistentMessage
  bool cleared = false;          // a clearPersistentMessage call (no text)
  const void* instance = nullptr;  // the effect handle given, or the calling instance's
};

// An undo step made by the plug-in: an edit block (paramEditBegin/End) with
// its name, or a single change made outside any block (block false, no name).
struct UndoStep {
  std::string name;
  bool block = false;
  std::vector<std::string> params;  // changed parameters, first change order
};

struct ProgressEvent {
  enum Kind { Start, Update, End } kind = Start;
  std::string label;  // start: the label (V1) or message (V2)
  std::string id;     // start V2: message id
  double value = 0;   // update
};

// One call of the draw suite during an overlay draw action.
struct DrawCall {
  enum Op { GetColour, SetColour, SetLineWidth, SetLineStipple, Draw, DrawText } op = Draw;
  int code = 0;  // the standard colour, stipple pattern, primitive or text alignment
  OfxRGBAColourF colour{0, 0, 0, 0};
  float width = 0;
  std::vector<OfxPointD> points;  // Draw: the points, DrawText: the position
  std::string text;
};

}  // namespace vh
