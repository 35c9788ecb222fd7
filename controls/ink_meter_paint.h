// Painting of the ink meter: the tank, segmented tank and bar drawings, the symbol and the
// percentage text, drawn off-screen and copied in one step (transparently unless the meter is
// opaque). The layout results are written back to the state.
#pragma once
#include <windows.h>

#include "controls/gdi_draw.h"
#include "controls/ink_meter.h"

namespace pm {

void PaintInkMeter(InkMeterState& st, HDC hdcTarget);

// A colour with delta added to each channel, each limited to 0..255.
COLORREF ShadeColour(COLORREF cr, int nDelta);

}  // namespace pm
