/*
 * Turns the control table into sprite sheets. For each control, writeSheets() picks a painter by
 * kind and framesFor() runs it over fresh crops of the finished background, on two threads. The
 * frames are then stacked, split into slices where the sheet would be too tall, and written as
 * JPEG. The density must be set and the background rendered at that same density beforehand,
 * because crops, frame sizes and file names all depend on it.
 */
#include "SpriteSheets.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "Disc.h"
#include "Key.h"
#include "Knob.h"
#include "Layout.h"
#include "Meter.h"
#include "Surface.h"

namespace art
{
namespace
{
constexpr int kMaxJpegHeight = 65500; // libjpeg's JPEG_MAX_DIMENSION

/** Renders one sheet's frames: for each a crop of the background under the control, resized to
    the frame size, with the control painted by paint(surface, frame index). */
std::vector<Image> framesFor (const Image& bg, const Control& c, const std::function<void (Surface&, int)>& paint)
{
    const PixelRect r = designRect (c.where);
    const int frameW = toPixels ((float) c.frameW), frameH = toPixels ((float) c.frameH);
    std::vector<Image> frames ((size_t) c.frames);
    auto work = [&] (int begin, int end) {
        for (int k = begin; k < end; ++k)
        {
            // Each frame gets its own crop, so nothing painted for one value shows through in the
            // next.
            Image region = bg.crop (toPixels ((float) r.x), toPixels ((float) r.y), toPixels ((float) r.w), toPixels ((float) r.h));
            // The origin lets painters use full design coordinates although the image holds only
            // the control's region.
            Surface s { region, r.x, r.y };
            paint (s, k);
            frames[(size_t) k] = (region.w == frameW && region.h == frameH) ? region : resize (region, frameW, frameH);
        }
    };
    // The threads fill separate halves of a vector that already has its final size, so no lock is
    // needed: 25 frames split into 0 to 11 and 12 to 24. The join must come before the return,
    // since the lambda refers to local variables.
    std::thread t (work, 0, c.frames / 2);
    work (c.frames / 2, c.frames);
    t.join();
    return frames;
}
} // namespace

std::string densityFileName (const std::string& file, int slice)
{
    const auto dot = file.rfind ('.');
    std::string name = file.substr (0, dot);
    if (slice > 0)
        name += "_slice" + std::to_string (slice);
    if (density() != 1.0f)
        name += "@" + std::to_string ((int) density()) + "x";
    return name + file.substr (dot);
}

void writeSheets (const Image& bg, const std::string& dir)
{
    const auto knobs = knobPlacements();
    for (const auto& c : controls())
    {
        const auto started = std::chrono::steady_clock::now();
        const PixelRect r = designRect (c.where);
        std::vector<Image> frames;
        switch (c.kind)
        {
            case Kind::dial:
            {
                // at() throws if the dial has no placement under its name, which ends the run with
                // an error instead of leaving out a sheet.
                const KnobPlacement p = knobs.at (c.name);
                frames = framesFor (bg, c, [&] (Surface& s, int k) { knob (s, p.cx, p.cy, p.style, (float) k / (float) (c.frames - 1)); });
                break;
            }
            case Kind::button:
            {
                const KeyStyle st = keyStyleFor (c.name);
                frames = framesFor (bg, c, [&] (Surface& s, int k) {
                    // Frames: on, on + pressed, off + pressed, off.
                    const bool on = k <= 1, pressed = k == 1 || k == 2;
                    key (s, (float) r.x, (float) r.y, (float) (r.x + r.w), (float) (r.y + r.h), st, on, pressed);
                });
                break;
            }
            case Kind::eject:
                frames = framesFor (bg, c, [&] (Surface& s, int k) {
                    ejectKey (s, (float) r.x, (float) r.y, (float) (r.x + r.w), (float) (r.y + r.h), k);
                });
                break;
            case Kind::meter: frames = framesFor (bg, c, [&] (Surface& s, int k) { meterFrame (s, c, k); }); break;
            case Kind::disc:
            {
                const DiscGeometry g { (float) r.x, (float) r.y };
                frames = framesFor (bg, c, [&] (Surface& s, int k) { discFrame (s, g, k); });
                break;
            }
        }
        // A JPEG is at most 65500 pixels high: a taller sheet (the double-density disc) is written
        // as slices of whole frames, the fewest that fit, "name_slice1@2x.jpg" and on.
        const int frameH = frames.front().h;
        int slices = 1;
        // Only divisors of the frame count are accepted, so the slices are equally long. At double
        // density the disc needs 60 x 1188 = 71280 rows, too many for one sheet; two slices of 30
        // frames take 35640 each.
        while ((c.frames % slices) != 0 || (c.frames / slices) * frameH > kMaxJpegHeight)
            ++slices;
        const int perSlice = c.frames / slices;
        for (int slice = 0; slice < slices; ++slice)
        {
            // The end is exclusive: with 30 frames per slice, the first takes 0 to 29 and the
            // second 30 to 59.
            const Image sheet = stack ({ frames.begin() + slice * perSlice, frames.begin() + (slice + 1) * perSlice });
            const std::string file = densityFileName (c.file, slices > 1 ? slice + 1 : 0);
            writeJpeg (dir + "/" + file, sheet, c.kind == Kind::disc ? 88 : 92);
            // Measured from the start of the control, so a later slice's time includes the
            // rendering and the slices before it.
            const double ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count();
            std::printf ("  %-40s %4d x %5d  %6.0f ms\n", file.c_str(), sheet.w, sheet.h, ms);
        }
    }
}
} // namespace art
