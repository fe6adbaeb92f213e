/*
 * Paints one frame of an LED meter at a time. meterFrame() divides the control's design rectangle
 * into equal steps, asks compressionLed() or outputLed() for each segment's colour, and has
 * ledRect() draw it lit when its index is below the frame number. Unlit segments are painted too,
 * so each frame shows the whole meter.
 */
#include "Meter.h"

#include "Fonts.h"
#include "Palette.h"
#include "Text.h"

namespace art
{
void ledRect (Surface& s, float x0, float y0, float x1, float y1, Col litCol, bool lit)
{
    // The glow goes down first so that the segment's body covers its middle and only the halo
    // around it remains.
    if (lit)
    {
        int mx, my;
        const Mask g = softMask (
            x0, y0, x1, y1, 8, 4, [&] (float x, float y) { return sdRoundRect (x, y, x0, y0, x1, y1, 1.5f); }, mx, my);
        s.glow (g, mx, my, litCol, 0.5f);
    }
    // The box is one unit larger on each side to leave room for the soft edge.
    s.shade (
        x0 - 1, y0 - 1, x1 + 1, y1 + 1,
        [&] (float x, float y) {
            const float d = sdRoundRect (x, y, x0, y0, x1, y1, 1.5f);
            const float c = cover (d);
            if (c <= 0)
                return Col { 0, 0, 0, 0 };
            const float v = (y - y0) / (y1 - y0);
            // v runs from 0 at the top to 1 at the bottom. A lit segment starts 35% towards
            // near-white and ends in its pure colour; an unlit one keeps a 16% tint of that colour
            // over dark grey.
            Col col = lit ? lerp (lerp (litCol, Col { 1, 1, 0.95f, 1 }, 0.35f), litCol, v) : litCol * 0.16f + hex (0xff101214) * 0.8f;
            if (! lit)
                col = col * (1.15f - 0.3f * v);
            return col.withAlpha (c);
        },
        3);
}

Col compressionLed (int i, int count)
{
    // Dividing by count - 1 puts the last LED exactly at the end of the ramp, so count must be at
    // least 2.
    return ramp ({ kSunset[0], kSunset[1], kSunset[2], kRed }, (float) i / (float) (count - 1));
}

Col outputLed (int i, int count)
{
    // Red has to be tested before amber, since its indices satisfy both conditions. With 16
    // segments, 0 to 10 are teal, 11 to 13 amber, and 14 and 15 red.
    if (i >= count - 2)
        return kRed;
    if (i >= count - 5)
        return kAmber;
    return lerp (kTeal, kTealLight, (float) i / (float) count);
}

void meterFrame (Surface& s, const Control& c, int k)
{
    const PixelRect r = designRect (c.where);
    const bool vertical = c.name == "gain reduction";
    if (vertical)
    {
        // Eleven LEDs from the top; frame k lights the first k.
        const int count = 11;
        // For the 176 high meter the pitch is 168 / 11 = 15.27, which leaves each LED 11.27 high
        // with a gap of 4.
        const float pitch = (float) (r.h - 8) / (float) count;
        for (int i = 0; i < count; ++i)
        {
            const float y0 = (float) r.y + 4 + pitch * (float) i + 1.5f;
            ledRect (s, (float) r.x + 6, y0, (float) (r.x + r.w) - 6, y0 + pitch - 4, compressionLed (i, count), i < k);
        }
    }
    else
    {
        // Sixteen segments after the channel letter; frame k lights the first k.
        const int count = 16;
        const float x0 = (float) r.x + 22, x1 = (float) (r.x + r.w) - 4;
        const float pitch = (x1 - x0) / (float) count;
        const float cy = (float) r.y + r.h * 0.5f;
        // drawText() works on the image itself, so the surface origin is subtracted here;
        // ledRect() takes design coordinates. Any name other than "left" gets an R.
        drawText (s.img, *fonts.bold, c.name == "left" ? "L" : "R", 13, (float) r.x + 10 - (float) s.ox, cy + 4.6f - (float) s.oy,
                  Align::centre, kTeal);
        for (int i = 0; i < count; ++i)
        {
            const float sx = x0 + pitch * (float) i + 1.5f;
            ledRect (s, sx, cy - 7, sx + pitch - 4, cy + 7, outputLed (i, count), i < k);
        }
    }
}
} // namespace art
