// Where every control sits on the 1920 x 1080 design, as fractions of the window (the editor
// places its children with the same fractions), with the frame geometry of its sprite sheet.
// Shared by the artwork renderer and the preview tool.
#pragma once

#include <cmath>
#include <string>
#include <vector>

namespace art
{
// Position and size relative to the window: x and w are multiplied by its width, y and h by its
// height. Equal values of w and h therefore don't make a square unless the window is square.
struct Fractions
{
    double x, y, w, h;
};

// The rounded result of place(), with x and y at the top left corner. For a 1920 x 1080 window
// these are design coordinates, which the renderer still has to scale by the density before it
// touches pixels.
struct PixelRect
{
    int x, y, w, h;
};

/** The editor's proportional bounds rule: products in single precision, rounded to nearest even. */
inline PixelRect place (const Fractions& f, int width, int height)
{
    // nearbyint follows the current rounding mode, which by default sends halves to the even
    // neighbour: 2.5 gives 2 and 3.5 gives 4. std::round would give 3 for the first and could
    // shift a control by one pixel.
    auto r = [] (float v) { return (int) std::nearbyint (v); };
    // Each product is rounded on its own, so the right edge is not the rounded sum. Dial 1 at 1920
    // wide has x 320.45 and w 263.42, giving 320 and 263: its edge lies at 583, although the
    // unrounded sum is 583.87.
    return { r ((float) f.x * (float) width), r ((float) f.y * (float) height), r ((float) f.w * (float) width),
             r ((float) f.h * (float) height) };
}

// Selects the painter in writeSheets(), and with it the meaning of a frame index.
enum class Kind
{
    // Frames are evenly spaced values, the first at 0 and the last at 1, so a dial needs at least
    // two.
    dial,
    // Four frames that combine on or off with pressed or released.
    button,
    // Its painter receives the bare frame index instead of the on and pressed flags of a button.
    eject,
    // Frame k has k LEDs lit, so a sheet needs one frame more than the meter has LEDs: 12 for
    // eleven, 17 for sixteen.
    meter,
    disc
};

// One row of the control table. frameW and frameH are the frame size at density 1 and are stored
// apart from the fractions, so they can differ from the rounded rectangle: dial 1 covers 263 x 192
// but its frame is 263 x 193, and framesFor() resizes to close the gap.
struct Control
{
    // Needs an extension, because densityFileName() inserts its suffixes before the last dot.
    std::string file; // sprite sheet in assets/
    Kind kind;
    int frames, frameW, frameH;
    Fractions where;
    std::string name;
};

// The table is built on the first call and lives until the program ends, so references to its rows
// stay valid. The sheets are rendered and written in this order.
inline const std::vector<Control>& controls()
{
    // Names are lookup keys as well as descriptions: they select a dial's placement, a key's style
    // and the layout of a meter. Renaming a row means changing those lookups too.
    static const std::vector<Control> list {
        { "dial_1_spritesheet.jpg", Kind::dial, 50, 263, 193, { 0.166900903, 0.706346929, 0.137199014, 0.178187907 }, "macro 1" },
        { "dial_2_spritesheet.jpg", Kind::dial, 50, 249, 200, { 0.299827933, 0.699823022, 0.129600883, 0.184711814 }, "macro 2" },
        { "dial_3_spritesheet.jpg", Kind::dial, 50, 251, 198, { 0.430044472, 0.701199472, 0.130832255, 0.183335364 }, "macro 3" },
        { "dial_4_spritesheet.jpg", Kind::dial, 25, 111, 117, { 0.574843764, 0.783405557, 0.057510376, 0.109153584 }, "delay time" },
        { "dial_5_spritesheet.jpg", Kind::dial, 25, 103, 143, { 0.643201232, 0.783405572, 0.053621769, 0.133107297 }, "width" },
        { "dial_6_spritesheet.jpg", Kind::dial, 25, 101, 143, { 0.710125923, 0.783405572, 0.0525984168, 0.133107305 }, "tape" },
        { "dial_7_spritesheet.jpg", Kind::dial, 25, 135, 118, { 0.149858832, 0.396602154, 0.070223242, 0.109177828 }, "threshold" },
        { "dial_8_spritesheet.jpg", Kind::dial, 25, 134, 137, { 0.622854948, 0.0556044579, 0.0693974495, 0.127315879 }, "trim" },
        { "dial_9_spritesheet.jpg", Kind::dial, 25, 108, 143, { 0.771729469, 0.783405572, 0.0561672449, 0.133107305 }, "wet" },
        { "button_1_spritesheet.jpg", Kind::button, 4, 71, 59, { 0.166531309, 0.582892388, 0.0366563648, 0.0549453795 }, "reverb" },
        { "button_2_spritesheet.jpg", Kind::button, 4, 77, 59, { 0.203334659, 0.582892388, 0.0400994569, 0.0549453795 }, "phaser" },
        { "button_3_spritesheet.jpg", Kind::button, 4, 75, 59, { 0.243644059, 0.582892388, 0.0390497446, 0.0549453795 }, "delay" },
        { "button_4_spritesheet.jpg", Kind::button, 4, 76, 59, { 0.283743382, 0.582892388, 0.0396795869, 0.0549453795 }, "compressor" },
        { "button_5_spritesheet.jpg", Kind::button, 4, 77, 59, { 0.324472666, 0.582892388, 0.0398895144, 0.0549453795 }, "multiband" },
        { "button_6_spritesheet.jpg", Kind::button, 4, 114, 39, { 0.163467228, 0.508467257, 0.0593018383, 0.036521554 }, "auto" },
        { "button_7_spritesheet.jpg", Kind::button, 4, 75, 55, { 0.256987274, 0.451439798, 0.0388552547, 0.0506842136 }, "pre" },
        { "button_8_spritesheet.jpg", Kind::button, 4, 75, 55, { 0.297887504, 0.451439798, 0.0389755666, 0.0506842136 }, "post" },
        { "button_9_spritesheet.jpg", Kind::button, 4, 72, 38, { 0.578492641, 0.694172233, 0.0374929309, 0.0350253284 }, "simple" },
        { "button_10_spritesheet.jpg", Kind::button, 4, 69, 38, { 0.61928308, 0.694172233, 0.036418438, 0.0350253284 }, "two-tap" },
        { "button_11_spritesheet.jpg", Kind::button, 4, 71, 38, { 0.659432709, 0.694172233, 0.0370152593, 0.0350253284 }, "early" },
        { "button_12_spritesheet.jpg", Kind::button, 4, 71, 38, { 0.699806213, 0.694172233, 0.0369406939, 0.0350253284 }, "ping-pong" },
        { "button_13_spritesheet.jpg", Kind::button, 4, 111, 38, { 0.574891806, 0.893678069, 0.0576453209, 0.0353493243 }, "sync" },
        { "button_14_spritesheet.jpg", Kind::button, 4, 91, 35, { 0.77500391, 0.716397822, 0.047686398, 0.0320184529 }, "phaser up" },
        { "button_15_spritesheet.jpg", Kind::button, 4, 119, 34, { 0.760472894, 0.747074306, 0.0622173548, 0.0307541192 }, "phaser down" },
        { "button_17_spritesheet.jpg", Kind::eject, 3, 72, 67, { 0.170572907, 0.107529938, 0.0375651866, 0.0620002151 }, "eject" },
        { "button_18_spritesheet.jpg", Kind::button, 4, 108, 33, { 0.16134201, 0.673231989, 0.0558815598, 0.0313946903 }, "soft" },
        { "compression_meter_spritesheet.jpg",
          Kind::meter,
          12,
          37,
          176,
          { 0.19039343, 0.22461039, 0.019227684, 0.16293705 },
          "gain reduction" },
        { "left_output_meter_spritesheet.jpg", Kind::meter, 17, 244, 30, { 0.6985909, 0.112270355, 0.1270712, 0.028238058 }, "left" },
        { "right_output_meter_spritesheet.jpg", Kind::meter, 17, 244, 31, { 0.6985909, 0.13781911, 0.1270712, 0.028238058 }, "right" },
        { "disk_spritesheet.jpg", Kind::disc, 60, 275, 594, { 0.005980134, 0.11048424, 0.14348271, 0.5500413 }, "disc" },
    };
    return list;
}

// Children drawn by the editor itself over the background.
inline constexpr Fractions kTelevision { 0.3798421, 0.17507327, 0.45218962, 0.47502732 };
// Comes to 462, 285, 225 x 177 on the 1920 x 1080 design.
inline constexpr Fractions kVectorscope { 0.240668, 0.2637937, 0.117076516, 0.16350192 };
inline constexpr Fractions kSceneSelector { 0.21812283992767334, 0.11977899074554443, 0.13255780935287476, 0.03405463695526123 };
// Ordered left to right, with the same y and height so that the three labels share one row.
inline constexpr Fractions kMacroLabels[3] {
    { 0.19776701927185059, 0.8851847723126411, 0.09865385293960571, 0.034507714211940765 },
    { 0.32803818583488464, 0.8851847723126411, 0.0988539457321167, 0.034507714211940765 },
    { 0.45830923318862915, 0.8851847723126411, 0.0988539457321167, 0.034507714211940765 },
};

// Finds a control by its exact, case-sensitive name; the first match wins. The reference points
// into static storage, so the caller may keep it.
inline const Control& control (const std::string& name)
{
    for (const auto& c : controls())
        if (c.name == name)
            return c;
    // An unknown name yields this zeroed row rather than an error: empty strings, no frames and an
    // empty rectangle at 0, 0. Its kind reads as dial, the enumerator with value zero, so kind
    // can't be used to detect a failed lookup.
    static const Control none {};
    return none;
}

/** A rectangle on the 1920 x 1080 design, and that of a control by its name. */
inline PixelRect designRect (const Fractions& f)
{
    return place (f, 1920, 1080);
}
// For an unknown name the result is the rectangle 0, 0, 0, 0.
inline PixelRect designRect (const std::string& name)
{
    return designRect (control (name).where);
}
} // namespace art
