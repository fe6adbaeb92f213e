// Renders every picture of the plug-in's window into assets/: the 1920 x 1080 background, the
// dial, button, meter and disc sprite sheets, the screen overlay and the two TV cards.
//
//   render-artwork <assets folder> <folder with Source Code Pro TTF files> [1|2]
//
// Everything is painted procedurally in the coordinates of the 1920 x 1080 design, twice: once at
// the design size and once at double density ("name@2x.ext": every coordinate, size, blur and
// letter doubled through the canvas, so the second set is drawn sharp rather than resampled).
// The background is painted first, with a recess for every control; each sprite frame is then
// the background under that control's rectangle with the control painted on top, so frames blend
// into the background at every window size.
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "Background.h"
#include "Canvas.h"
#include "Fonts.h"
#include "SpriteSheets.h"
#include "Television.h"

using namespace art;

int main (int argc, char** argv)
{
    if (argc < 3 || argc > 4)
    {
        std::fprintf (stderr, "usage: %s <assets folder> <Source Code Pro TTF folder> [1|2]\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1], fontDir = argv[2];
    // Both sets unless one density is asked for.
    std::vector<float> densities { 1.0f, 2.0f };
    if (argc == 4)
        densities = { std::string (argv[3]) == "2" ? 2.0f : 1.0f };
    const auto started = std::chrono::steady_clock::now();
    try
    {
        fonts.load (fontDir);
        for (const float pixelsPerDesignPixel : densities)
        {
            density() = pixelsPerDesignPixel;
            std::printf ("density %g:\n", (double) pixelsPerDesignPixel);
            const Image bg = renderBackground();
            writeJpeg (out + "/" + densityFileName ("background.jpg"), bg, 90);
            std::printf ("  %s\n", densityFileName ("background.jpg").c_str());
            writeSheets (bg, out);
            // The design-size overlay keeps 16 bits per channel; the decoder reads 8, so the double
            // -density one is stored with 8 (half the bytes, the same decoded picture).
            writePng (out + "/" + densityFileName ("screen_overlay.png"), renderOverlay(),
                      density() == 1.0f ? PngFormat::rgba16 : PngFormat::rgba8);
            writePng (out + "/" + densityFileName ("loading_screen.png"), card ("LOADING SCENE", "reading the disc...", false),
                      PngFormat::rgb8);
            writePng (out + "/" + densityFileName ("insert_disc.png"), card ("INSERT DISC", "choose a scene", true), PngFormat::rgb8);
            std::printf ("  overlay and cards\n");
        }
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "render-artwork: %s\n", e.what());
        return 1;
    }
    std::printf ("done in %.1f s\n", std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count());
    return 0;
}
