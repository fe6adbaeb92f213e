// The colours of the window's artwork.
#pragma once

#include <vector>

#include "Col.h"

namespace art
{
inline constexpr Col kBody = hex (0xff1b1e21);
inline constexpr Col kGraphite = hex (0xff212529);
inline constexpr Col kPlate = hex (0xff2b3035);
inline constexpr Col kPlateLight = hex (0xff343a40);
inline constexpr Col kTeal = hex (0xff59a785);
inline constexpr Col kTealLight = hex (0xff9ad2ba);
inline constexpr Col kTealLed = hex (0xff6ff0c0);
inline constexpr Col kAmber = hex (0xffffb347);
// Runs from pale yellow to purple. The order matters: compressionLed() takes the first three by
// index, and the default knob pointer is the second.
inline constexpr Col kSunset[] = { hex (0xffffd36e), hex (0xffffa552), hex (0xffff7a59),
                                   hex (0xffe8536f), hex (0xffb2467f), hex (0xff6d3f8c) };
inline constexpr Col kRed = hex (0xffff4f4f);

// Returns a new vector on each call. The entries are listed by hand, so a colour added to kSunset
// must be added here as well.
inline std::vector<Col> sunsetRamp()
{
    return { kSunset[0], kSunset[1], kSunset[2], kSunset[3], kSunset[4], kSunset[5] };
}
} // namespace art
