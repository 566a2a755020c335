// The part of a picture that a Filled image shows, as a polygon (no drawing here, so tests can
// check the shapes).
//
// Origins, by method (fillOrigin):
//   Horizontal  0 left, 1 right                       the kept part grows from that edge
//   Vertical    0 bottom, 1 top
//   Radial90    0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right   the corner it turns about
//   Radial180   0 bottom, 1 left, 2 top, 3 right      the edge whose middle it turns about
//   Radial360   0 bottom, 1 right, 2 top, 3 left      where the sweep starts, about the centre
// Radial fills sweep clockwise on the screen when fillClockwise is set: from the origin's
// direction, a share fillAmount of the method's full turn (90, 180 or 360 degrees).
#pragma once
#include <vector>

#include "engine/ui/rect.hpp"
#include "engine/ui/widgets.hpp"

namespace frontend {

/// Replaces `out` with the outline of the shown part of `rect` (screen pixels, y up): a fan
/// around out[0], which is a corner for the linear fills and the turning point for the radial
/// ones. Empty when nothing shows (amount ≤ 0 or an empty rectangle).
void FillPolygon(const engine::Rect& rect, engine::FillMethod method, int origin, bool clockwise,
                 float amount, std::vector<engine::Vec2>& out);

}  // namespace frontend
