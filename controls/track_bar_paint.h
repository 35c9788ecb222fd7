// Painting of the track bar: the parent's background, the sunken channel, the ticks, the
// pointer-shaped thumb and the focus rectangle, drawn off-screen and copied in one step.
#pragma once
#include <windows.h>

#include "controls/track_bar.h"

namespace pm {

void PaintTrackBar(HWND hwnd, const TrackBarState& st, HDC hdcTarget);

}  // namespace pm
