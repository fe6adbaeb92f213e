// The buttons: square keys with an LED, a word or a pattern icon (two-state, four frames), and
// the round eject key (three frames).
#pragma once

#include <string>

#include "Canvas.h"
#include "Surface.h"

namespace art
{
enum class Icon
{
    none,
    reverb,
    phaser,
    delay,
    compressor,
    multiband,
    patternSimple,
    patternTwoTap,
    patternEarly,
    patternPingPong
};

struct KeyStyle
{
    std::string text; // printed on the cap (empty: icon only)
    Icon icon = Icon::none;
    bool led = true;
    std::string arrow; // "up" / "down" for the phaser keys
};

/** What the key of a button control (by its name in Layout.h) carries. */
KeyStyle keyStyleFor (const std::string& name);

/** A pattern icon of size design pixels centred at (cx, cy). */
void drawIcon (Surface& s, Icon icon, float cx, float cy, float size, Col col);

/** A square key in its well; on/pressed choose the LED and the travel. */
void key (Surface& s, float x0, float y0, float x1, float y1, const KeyStyle& st, bool on, bool pressed);

/** The round eject key: normal, hovered (the symbol lights up) or pressed. */
void ejectKey (Surface& s, float x0, float y0, float x1, float y1, int state);
} // namespace art
