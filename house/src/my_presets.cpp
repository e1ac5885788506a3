// MyPresets: the ten named slots of a product, from the effect's rows.
#include <climits>
#include <cmath>

#include "house/hooks.h"
#include "house/panel.h"

namespace house {

std::string slotLabel(const PresetSlots& slots, int index) {
  const PresetSlot& s = slots[static_cast<std::size_t>(index)];
  std::string label = std::to_string(index + 1) + ": ";
  if (!s.used) return label + "(empty)";
  return label + (s.name.empty() ? "(no name)" : s.name);
}

bool readPresetValue(OFX::ImageEffect& effect, const PresetKey& row, double time, double& value) {
  if (!effect.paramExists(row.param)) return false;
  switch (row.kind) {
    case 'R':
    case 'G':
    case 'B': {
      const OfxRGBColourD c = effect.fetchRGBParam(row.param)->getValueAtTime(time);
      value = row.kind == 'R' ? c.r : row.kind == 'G' ? c.g : c.b;
      return true;
    }
    case 'b': value = effect.fetchBooleanParam(row.param)->getValueAtTime(time) ? 1 : 0; return true;
    case 'c': value = effect.fetchChoiceParam(row.param)->getValueAtTime(time); return true;
    case 'i': value = effect.fetchIntParam(row.param)->getValueAtTime(time); return true;
    default: value = effect.fetchDoubleParam(row.param)->getValueAtTime(time); return true;
  }
}

void applyPresetValue(OFX::ImageEffect& effect, const PresetKey& row, double value) {
  // A presets file is text from outside: nan, inf or a number past the int
  // range sets nothing (and is never cast).
  if (!std::isfinite(value)) return;
  if (!effect.paramExists(row.param)) return;
  const auto wholeNumber = [&](int& out) {
    const double r = std::floor(value + 0.5);
    if (!(r >= static_cast<double>(INT_MIN) && r <= static_cast<double>(INT_MAX))) return false;
    out = static_cast<int>(r);
    return true;
  };
  int whole = 0;
  switch (row.kind) {
    case 'R':
    case 'G':
    case 'B': {
      OFX::RGBParam* p = effect.fetchRGBParam(row.param);
      OfxRGBColourD c = p->getValue();
      (row.kind == 'R' ? c.r : row.kind == 'G' ? c.g : c.b) = value;
      p->setValue(c.r, c.g, c.b);
      return;
    }
    case 'b': effect.fetchBooleanParam(row.param)->setValue(value >= 0.5); return;
    case 'c':
      if (wholeNumber(whole)) effect.fetchChoiceParam(row.param)->setValue(whole);
      return;
    case 'i':
      if (wholeNumber(whole)) effect.fetchIntParam(row.param)->setValue(whole);
      return;
    case 's': return;  // texts are set from text entries only
    default: effect.fetchDoubleParam(row.param)->setValue(value); return;
  }
}

bool MyPresets::ask(const std::string& text) {
  try {
    return effect_.sendMessage(OFX::Message::eMessageQuestion, "", text) == OFX::Message::eMessageReplyYes;
  } catch (...) {
    return false;
  }
}

void MyPresets::tell(const std::string& text) {
  try {
    effect_.sendMessage(OFX::Message::eMessageMessage, "", text);
  } catch (...) {
  }
}

void MyPresets::resync() {
  try {
    chooser_ = effect_.fetchChoiceParam("myPreset");
    nameField_ = effect_.fetchStringParam("presetName");
  } catch (...) {
    chooser_ = nullptr;
    nameField_ = nullptr;
    return;
  }
  migrateOldSlots(store_);
  house_.setLabel("presetResync", house_.marker("vlp:slot"));
  int s = 0;
  try {
    s = chooser_->getValue();
  } catch (...) {
  }
  slotText(s, false);
}

std::string MyPresets::typedName() {
  std::string typed;
  try {
    typed = nameField_->getValue();
  } catch (...) {
  }
  return cleanPresetName(typed);
}

void MyPresets::setNameField(const std::string& name) {
  try {
    nameField_->setValue(name);
  } catch (...) {
  }
}

bool MyPresets::changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) {
  if (!chooser_ || !nameField_) return false;
  const bool user = args.reason == OFX::eChangeUserEdit;
  if (name == "presetName") return true;
  if (name == "presetResync") {
    if (user) resyncMenu();
    return true;
  }
  if (name == "myPreset") {
    pending_ = -1;
    if (user) {
      int s = 0;
      try {
        s = chooser_->getValue();
      } catch (...) {
      }
      if (s >= 0 && s <= 9) {
        const PresetSlots slots = readPresets(store_);
        setNameField(slots[static_cast<std::size_t>(s)].used ? slots[static_cast<std::size_t>(s)].name : "");
      }
      slotText(s, true);
    }
    return true;
  }
  if (name != "loadPreset" && name != "savePreset" && name != "renamePreset" && name != "deletePreset")
    return false;
  if (!user) return true;
  int s = -1;
  try {
    s = chooser_->getValue();
  } catch (...) {
  }
  if (s < 0 || s > 9) return true;
  if (name == "loadPreset") load(s);
  else if (name == "savePreset") save(s, args.time);
  else if (name == "renamePreset") rename(s);
  else remove(s);
  return true;
}

namespace {

std::string slotTitle(int s, const PresetSlot& slot) {
  std::string title = "Preset " + std::to_string(s + 1);
  if (!slot.name.empty()) title += " (\"" + slot.name + "\")";
  return title;
}

}  // namespace

void MyPresets::load(int s) {
  PresetSlots slots;
  if (!readSlots(slots, "loadPreset", s)) return;
  const PresetSlot& slot = slots[static_cast<std::size_t>(s)];
  if (!slot.used) {
    tell("That slot is empty.");
    return;
  }
  try {
    effect_.beginEditBlock("Load preset");
  } catch (...) {
  }
  for (const auto& [key, value] : slot.numbers) {
    try {
      if (const PresetKey* row = store_.lookup(key)) applyPresetValue(effect_, *row, value);
    } catch (...) {
    }
  }
  for (const auto& [key, value] : slot.texts) {
    try {
      const PresetKey* row = store_.lookup(key);
      if (row && row->kind == 's' && effect_.paramExists(row->param))
        effect_.fetchStringParam(row->param)->setValue(value);
    } catch (...) {
    }
  }
  setNameField(slot.name);
  try {
    effect_.endEditBlock();
  } catch (...) {
  }
  slotText(s, true);
}

void MyPresets::save(int s, double time) {
  const std::string typed = typedName();
  PresetSlots before;
  if (!readSlots(before, "savePreset", s)) return;
  const PresetSlot& old = before[static_cast<std::size_t>(s)];
  if (old.used && !ask(slotTitle(s, old) + " is already saved. Replace it with these settings?")) return;

  PresetSlot fresh;
  fresh.used = true;
  fresh.name = typed.empty() ? "Preset " + std::to_string(s + 1) : typed;
  for (const PresetKey& row : store_.keys) {
    try {
      if (row.kind == 's') {
        if (effect_.paramExists(row.param))
          fresh.texts.emplace_back(row.presetKey, effect_.fetchStringParam(row.param)->getValueAtTime(time));
      } else {
        double v = 0;
        if (readPresetValue(effect_, row, time, v)) fresh.numbers.emplace_back(row.presetKey, v);
      }
    } catch (...) {
    }
  }
  if (typed.empty()) setNameField(fresh.name);
  // Read again after the answer: only this slot changes, whatever others wrote meanwhile.
  std::string error;
  const ChangeResult r = changePresets(
      store_,
      [&](PresetSlots& slots) {
        slots[static_cast<std::size_t>(s)] = fresh;
        return true;
      },
      &error);
  finishWrite(r, "savePreset", s, error);
}

void MyPresets::rename(int s) {
  const std::string typed = typedName();
  PresetSlots before;
  if (!readSlots(before, "renamePreset", s)) return;
  bool wasEmpty = false;
  std::string error;
  const ChangeResult r = changePresets(
      store_,
      [&](PresetSlots& slots) {
        PresetSlot& slot = slots[static_cast<std::size_t>(s)];
        if (!slot.used) {
          wasEmpty = true;
          return false;
        }
        slot.name = typed;
        return true;
      },
      &error);
  if (wasEmpty) {
    tell("That slot is empty: Save something into it first.");
    return;
  }
  finishWrite(r, "renamePreset", s, error);
}

void MyPresets::remove(int s) {
  PresetSlots before;
  if (!readSlots(before, "deletePreset", s)) return;
  const PresetSlot& old = before[static_cast<std::size_t>(s)];
  if (!old.used) {
    tell("That slot is already empty.");
    return;
  }
  if (!ask("Delete " + slotTitle(s, old) + "?")) return;
  setNameField("");
  std::string error;
  const ChangeResult r = changePresets(
      store_,
      [&](PresetSlots& slots) {
        slots[static_cast<std::size_t>(s)] = PresetSlot{};
        return true;
      },
      &error);
  finishWrite(r, "deletePreset", s, error);
}

namespace {

// A reason from the file system, kept to one line of the message.
std::string oneLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

}  // namespace

void MyPresets::fileError(const char* verb, const std::string& reason) {
  std::string text = std::string(store_.productName) + " couldn't " + verb + " its presets file:\n" + store_.filePath();
  if (!reason.empty()) {
    text += '\n';
    text += oneLine(reason);
  }
  try {
    effect_.sendMessage(OFX::Message::eMessageError, "", text);
  } catch (...) {
  }
}

bool MyPresets::readSlots(PresetSlots& slots, const std::string& param, int s) {
  PresetFileState state;
  std::string reason;
  slots = readPresets(store_, &state, &reason);
  if (!presetFileIsKept(state)) return true;
  // Not "empty": the slots are there but cannot be seen, and are kept.
  fileError("read", reason);
  houseLog("My Preset %s: %s slot %d: presets.txt cannot be read: %s", store_.productName, param.c_str(), s + 1,
           oneLine(reason).c_str());
  return false;
}

void MyPresets::finishWrite(ChangeResult result, const std::string& param, int s, const std::string& error) {
  const bool written = result == ChangeResult::Written;
  if (result == ChangeResult::Failed) fileError("write", error);
  houseLog("My Preset %s: %s slot %d: presets.txt %s", store_.productName, param.c_str(), s + 1,
           written ? "written" : "NOT written");
  if (!error.empty()) houseLog("My Preset %s: %s", store_.productName, oneLine(error).c_str());
  slotText(s, true);
}

void MyPresets::slotText(int s, bool notify) {
  if (!chooser_) return;
  const PresetSlots slots = readPresets(store_);
  bool changed = false;
  for (int i = 0; i < 10; ++i) {
    const std::string want = slotLabel(slots, i);
    std::string have;
    try {
      have = chooser_->getOption(i);
    } catch (...) {
    }
    if (have != want) {
      try {
        chooser_->setOption(i, want);
      } catch (...) {
      }
      changed = true;
    }
  }
  if (!changed || s < 0 || s > 9) return;
  try {
    if (chooser_->getValue() != s) chooser_->setValue(s);
  } catch (...) {
  }
  if (notify) {
    pending_ = s;
    house_.clickLater("vlp:slot");
  }
}

void MyPresets::resyncMenu() {
  const int a = pending_;
  pending_ = -1;
  if (a < 0 || a > 9) return;
  try {
    effect_.beginEditBlock("Preset slot");
    chooser_->setValue(a == 0 ? 1 : 0);
    chooser_->setValue(a);
    effect_.endEditBlock();
  } catch (...) {
  }
  pending_ = -1;
}

}  // namespace house
