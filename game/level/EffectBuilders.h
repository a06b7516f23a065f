#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/Point.h"
#include "engine/core/utf8string.h"

namespace QV {
class GameNode;
class ModifierGroup;
}  // namespace QV

// The game's recurring show and hide effects, built from engine modifiers into a new named group
// of the current scene's animation root (so they run while the scene does, and a caller holding
// the group may cancel it). The node is borrowed for the call; the modifiers hold it weakly.
// Scale and alpha steps act on the node's render state (a node that has none is not scaled or
// faded). Without a current scene nothing is built or changed and the result is empty. Main
// thread only.

// The squash-and-stretch "pop" ("Pop " + node name): an optional delay, with popIn the node
// shown and grown from 0, five scale steps over 430 ms around the node's x scale (1 when it is
// 0), an optional delay, then with remove the node hidden and made obsolete, else with hide its
// alpha set to 0. With remove or popOut it shrinks to 0; otherwise it ends at its scale.
boost::shared_ptr<QV::ModifierGroup> addPopAnimation(QV::GameNode* node, int32_t delayBefore, int32_t delayAfter,
                                                     bool remove, bool popIn, bool hide, bool popOut);
// A balloon's pop-in ("PopDialogIn " + node name): at once alpha 0 and 0.8 of its scale, then in
// 180 ms back to its scale while it fades in.
boost::shared_ptr<QV::ModifierGroup> addPopDialogInAnimation(QV::GameNode* node);
// A balloon's pop-out ("PopDialogOut " + node name): a delay (also of 0), a 300 ms fade out while
// it shrinks to 0.8 of its scale, then hidden and made obsolete.
boost::shared_ptr<QV::ModifierGroup> addPopDialogOutAnimation(QV::GameNode* node, int32_t delay);
// A floating heart: a new sprite of the image at (x, y) in parent, anchored at its bottom centre,
// grows to scale in 300 ms, then rises 80 units while it sways sideways and, after a random 700
// to 999 ms, fades out in 500 ms and goes. Four draws of the application's generator decide its
// sway and its delay. Nothing without a parent.
void addFlyToAnimation(QV::GameNode* parent, const QV::utf8string& image, float x, float y, float scale);
// A particle trail ("TrailFromTo " + emitter): a new effect of the resource's emitter in parent,
// whose emission point flies in 300 ms from `from` to `to` on a curve bowed along `curve`; the
// emitter is switched on and started with the flight and switched off 75 ms after it. The effect
// removes itself once its particles are gone.
boost::shared_ptr<QV::ModifierGroup> addTrailAnimation(QV::GameNode* parent, QV::Point_t<float> from,
                                                       QV::Point_t<float> to, const QV::utf8string& emitter,
                                                       QV::Point_t<float> curve, const QV::utf8string& resource);
