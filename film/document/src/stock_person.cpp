// The whole drawing text of a stock person: four views with their joints,
// faces and parts, then the ports. The text is read back by the ordinary
// drawing reader, so every word in it goes in as a JSON string.
#include "film/document/stock_pieces.h"

namespace sl {

namespace {

// Positions in the 200 by 360 box, used by the back view too. Neck 138, hips 248 and ankles 330
// are also constants of the proportion pass, which scales about them, so change both together.
constexpr const char* kFrontJoints =
    "{\"neck\": [100, 138], \"waist\": [100, 232], \"shoulder.L\": [62, 160], \"elbow.L\": [52, 204], "
    "\"wrist.L\": [48, 242], \"hand.L\": [47, 253], \"shoulder.R\": [138, 160], \"elbow.R\": [148, 204], "
    "\"wrist.R\": [152, 242], \"hand.R\": [153, 253], \"hip.L\": [82, 248], \"knee.L\": [80, 292], "
    "\"ankle.L\": [79, 330], \"hip.R\": [118, 248], \"knee.R\": [120, 292], \"ankle.R\": [121, 330]}";
// The front set with the sides swapped.
constexpr const char* kThreeQuarterJoints =
    "{\"neck\": [100, 138], \"waist\": [100, 232], \"shoulder.R\": [62, 160], \"elbow.R\": [52, 204], "
    "\"wrist.R\": [48, 242], \"hand.R\": [47, 253], \"shoulder.L\": [138, 160], \"elbow.L\": [148, 204], "
    "\"wrist.L\": [152, 242], \"hand.L\": [153, 253], \"hip.R\": [82, 248], \"knee.R\": [80, 292], "
    "\"ankle.R\": [79, 330], \"hip.L\": [118, 248], \"knee.L\": [120, 292], \"ankle.L\": [121, 330]}";
// Seen from the side the two halves nearly cover each other: the shoulders are 6 units apart and
// the hips 12, against 76 and 36 from the front.
constexpr const char* kSideJoints =
    "{\"neck\": [104, 138], \"waist\": [100, 232], \"shoulder.L\": [98, 160], \"elbow.L\": [100, 204], "
    "\"wrist.L\": [102, 242], \"hand.L\": [103, 253], \"shoulder.R\": [104, 160], \"elbow.R\": [106, 204], "
    "\"wrist.R\": [108, 242], \"hand.R\": [109, 253], \"hip.L\": [94, 248], \"knee.L\": [96, 292], "
    "\"ankle.L\": [95, 330], \"hip.R\": [106, 248], \"knee.R\": [108, 292], \"ankle.R\": [107, 330]}";
// "hand.R" repeats the front view's joint of that name; the proportion pass later sets the port
// from the moved joint.
constexpr const char* kPorts =
    "{\"hand.R\": [153, 253], \"head\": [100, 24], \"chin\": [100, 142], \"face\": [100, 86], \"feet\": [100, 350]}";

// "<name>": {"joints": ..., "face": ..., "parts": [...]}; no face when empty.
std::string viewText(const char* name, const char* joints, const char* face, const PartWriter& parts) {
  // Name, joints, face and parts go in as they stand, so they must already be valid JSON text.
  // Strings that come from the film are quoted before they get here.
  std::string out = "\"";
  out.append(name).append("\": {\"joints\": ").append(joints);
  if (*face) out.append(", \"face\": ").append(face);
  out.append(", \"parts\": [").append(parts.text).append("]}");
  return out;
}

}  // namespace

// Reads the look once, fills one PartWriter per view, then joins the four into one JSON object.
// The coordinates are still those of the stock body: turning the three-quarter view and applying
// proportions wait until readStockFigure has read this text back.
std::string stockPersonJson(const Json& figure, const std::string& about) {
  FigureLook look;
  animalLook(figure, look);
  PartWriter front, threeQuarter, side, back;
  stockBodyParts(front, look, false);
  frontHead(front, look);
  stockBodyParts(threeQuarter, look, false);
  // Swaps the sides of the body to match kThreeQuarterJoints. It must run before threeQuarterHead,
  // so that the head pieces, added afterwards, keep the names they are given.
  mirrorPartNames(threeQuarter);
  threeQuarterHead(threeQuarter, look);
  stockSideBodyParts(side, look);
  sideHead(side, look);
  // The back view shares the front's body builder, told apart by the last argument, and its
  // joints.
  stockBodyParts(back, look, true);
  backHead(back, look);

  const std::string age = jsonString(figure, "age", "adult");
  const bool longSnout = look.snout == "long";
  // A long snout takes a narrower face, 74 instead of 78. In the side view the snout also moves
  // the face: x is 140 for a long one, 128 for a round one and 134 otherwise.
  const char* frontFace = longSnout ? "[100, 86, 74]" : "[100, 86, 78]";
  const char* sideFace = longSnout               ? "[140, 86, 62, 0.55]"
                         : look.snout == "round" ? "[128, 86, 66, 0.55]"
                                                 : "[134, 86, 66, 0.55]";
  std::string text = "{\"about\": ";
  // about and age come from the film, so both are quoted here; the rest of the text is fixed or
  // built by the writers.
  text.append(jsonQuoted(about))
      .append(", \"rig\": \"person\", \"age\": ")
      .append(jsonQuoted(age))
      .append(", \"box\": [0, 0, 200, 360], \"tags\": [\"people\", \"character\", \"rig\", \"folk\"], \"views\": {")
      .append(viewText("front", kFrontJoints, frontFace, front))
      .append(",")
      .append(viewText("three-quarter", kThreeQuarterJoints, "[100, 86, 76, 0.86]", threeQuarter))
      .append(",")
      .append(viewText("side", kSideJoints, sideFace, side))
      .append(",")
      .append(viewText("back", kFrontJoints, "", back))
      .append("}, \"ports\": ")
      .append(kPorts)
      .append("}");
  return text;
}

}  // namespace sl
