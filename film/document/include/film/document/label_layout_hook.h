#pragma once
// The placement of labels beside what they point at measures layers,
// cameras and lettering at a time: frame code, which the film reader cannot
// link. The frame code installs the pass here before any film is read (see
// film/frames/install); the reader's closing passes run it on a film without
// errors. Without an installed pass labels keep the place they were read with.
namespace sl {

struct World;

using LabelLayoutPass = void (*)(World& film);

// Thread-safe; the last pass installed wins, null removes it.
void installLabelLayout(LabelLayoutPass pass);
LabelLayoutPass installedLabelLayout();

}  // namespace sl
