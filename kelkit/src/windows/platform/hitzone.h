#pragma once

namespace KelPlatform {

// The zones of a frameless window under a point: where a press resizes the
// window, and along which edges, where it moves the window, and where it
// goes to the widgets. The window's native utilities answer them and the
// move and resize follow them.
struct HitZones
{
    enum HitZone {
        HitNone = 0,
        HitClient = 1,
        HitCaption = 2,
        HitLeft = 3,
        HitTop = 4,
        HitRight = 5,
        HitBottom = 6,
        HitTopLeft = 7,
        HitTopRight = 8,
        HitBottomLeft = 9,
        HitBottomRight = 10,
    };
};

} // namespace KelPlatform
