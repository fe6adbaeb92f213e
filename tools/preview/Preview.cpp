// Puts the window together from the rendered artwork, the way the editor lays it out, so that
// the pictures can be judged without a host:
//
//   lunavere-preview <assets folder> <output folder> [options]
//     --value V        dial position 0..1 for every dial (default 0.6)
//     --disc K         disc frame (default 0)
//     --meters K       output-meter frame (default 12); the compression meter shows K * 11 / 16
//     --scenes DIR     build folder that holds frames_pool/ and frames_jungle/ (scene pictures)
//     --scene S        0 okinawa sunset, 1 garden of eden (default 0)
//     --macros A,B,C   scene picture indices 0..24 (default 12,12,12)
//
// Writes window-1920.png, window-864.png, window-1080.png, window-1348.png and contact sheets
// of the dial, button, meter and disc frames, and of the scene pictures along each macro.
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>

#include "Canvas.h"
#include "Layout.h"
#include "Text.h"

using namespace art;
namespace fs = std::filesystem;

namespace
{
struct Options
{
    float value = 0.6f;
    int disc = 0;
    int meters = 12;
    std::string scenes;
    int scene = 0;
    int macros[3] { 12, 12, 12 };
};

Image frameOf (const Image& sheet, int frames, int k)
{
    const int fh = sheet.h / frames;
    return sheet.crop (0, fh * std::clamp (k, 0, frames - 1), sheet.w, fh);
}

/** Draws src stretched into the rectangle. */
void drawStretched (Image& dst, const Image& src, const PixelRect& r)
{
    if (r.w <= 0 || r.h <= 0)
        return;
    dst.draw (resize (src, r.w, r.h), r.x, r.y);
}

/** Dots of the logo sound as the scope draws them at its fixed scale: every 13th sample of a
    127-sample window every 50 ms, the newest 1600 dots. */
void drawLogo (Image& dst, const std::string& wav, const PixelRect& r)
{
    std::ifstream in (wav, std::ios::binary);
    std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 1024 + 4)
        return;
    const auto* pcm = reinterpret_cast<const int16_t*> (bytes.data() + 1024);
    const size_t frames = 200192;
    std::vector<std::pair<float, float>> dots;
    for (size_t start = 0; start + 127 < frames; start += 2400 + (hash32 ((uint32_t) start) % 512))
        for (size_t i = start; i < start + 127; i += 13)
        {
            const float l = pcm[i * 2] / 32768.0f, rr = pcm[i * 2 + 1] / 32768.0f;
            dots.emplace_back ((rr - l) * 60.0f * 0.15f, (l + rr) * 60.0f * 0.1f);
        }
    const size_t n = dots.size();
    for (size_t i = 0; i < n; ++i)
    {
        const float age = (float) i / (float) n;
        const float alpha = 0.5f * std::pow (0.6f + 0.4f * age, 6.0f);
        const float px = (float) r.x + (float) r.w * 0.5f + dots[i].first * (float) r.w;
        const float py = (float) r.y + (float) r.h * 0.5f - dots[i].second * (float) r.h;
        dst.shade ((int) px - 2, (int) py - 2, (int) px + 3, (int) py + 3,
                   [&] (float x, float y) { return hex (0xff9ad2ba).withAlpha (alpha * cover (std::hypot (x - px, y - py) - 1.0f)); }, 2);
    }
}

Image window (const std::string& assets, const Options& o, int W, int H, Font& font)
{
    Image img = resize (readImage (assets + "/background.jpg"), W, H);
    std::map<std::string, Image> sheets;
    for (const auto& c : controls())
    {
        if (! sheets.count (c.file))
            sheets[c.file] = readImage (assets + "/" + c.file);
        const Image& sheet = sheets[c.file];
        int k = 0;
        switch (c.kind)
        {
            case Kind::dial: k = (int) std::floor ((float) (c.frames - 1) * o.value); break;
            case Kind::button:
            {
                // A plausible state: every effect on, "Post", "Ping-Pong", sync on, phaser up.
                const bool on = c.name == "reverb" || c.name == "phaser" || c.name == "delay" || c.name == "compressor"
                                || c.name == "multiband" || c.name == "post" || c.name == "ping-pong" || c.name == "sync"
                                || c.name == "phaser up";
                k = on ? 0 : 3;
                break;
            }
            case Kind::eject: k = 0; break;
            case Kind::meter: k = c.name == "gain reduction" ? o.meters * 11 / 16 : o.meters - (c.name == "right" ? 2 : 0); break;
            case Kind::disc: k = o.disc; break;
        }
        drawStretched (img, frameOf (sheet, c.frames, k), place (c.where, W, H));
    }

    // Television: scene picture (or black), then the glass overlay.
    const PixelRect tv = place (kTelevision, W, H);
    Image picture (864, 486, hex (0xff000000));
    if (! o.scenes.empty())
    {
        const std::string folder = o.scene == 0 ? "frames_pool/pool_" : "frames_jungle/jungle_";
        const std::string path = o.scenes + "/" + folder + std::to_string (o.macros[0]) + "_" + std::to_string (o.macros[1]) + "_"
                                 + std::to_string (o.macros[2]) + ".jpg";
        if (fs::exists (path))
            picture = readImage (path);
    }
    drawStretched (img, picture, tv);
    drawStretched (img, readImage (assets + "/screen_overlay.png"), tv);

    drawLogo (img, assets + "/vectorscope_logo.wav", place (kVectorscope, W, H));

    // Texts the editor draws itself: scene name, macro words.
    const float scale = (float) H / 1080.0f;
    const PixelRect sc = place (kSceneSelector, W, H);
    drawText (img, font, o.scene == 0 ? "okinawa sunset" : "garden of eden", 28 * scale, sc.x + sc.w * 0.5f, sc.y + sc.h * 0.68f,
              Align::centre, hex (0xff59a785));
    const char* words[2][3] = { { "etherealness", "energy", "atmosphere" }, { "dreamstate", "deep love", "beauty" } };
    for (int i = 0; i < 3; ++i)
    {
        const PixelRect r = place (kMacroLabels[i], W, H);
        drawText (img, font, words[o.scene][i], 13.0f * (float) W / 1080.0f, r.x + r.w * 0.5f, r.y + r.h * 0.66f, Align::centre,
                  hex (0xff59a785));
    }
    // Version caption, as the editor paints it over everything.
    drawText (img, font, "v1.3.0", 16.0f * (float) W / std::min (W, 1348) * (W == 1920 ? 1.0f : 1.0f), 12, 8 + 13, Align::left,
              Col { 0, 0, 0, 0.4f });
    return img;
}

/** Frames of every sheet of a kind side by side, frames picked by `pick`. */
Image contact (const std::string& assets, Kind kind, int columns)
{
    std::vector<Image> tiles;
    int tileW = 0, tileH = 0;
    for (const auto& c : controls())
    {
        if (c.kind != kind)
            continue;
        const Image sheet = readImage (assets + "/" + c.file);
        for (int i = 0; i < columns; ++i)
        {
            const int k = columns >= c.frames ? std::min (i, c.frames - 1)
                                              : (int) std::lround ((double) i * (c.frames - 1) / (columns - 1));
            tiles.push_back (frameOf (sheet, c.frames, k));
            tileW = std::max (tileW, tiles.back().w);
            tileH = std::max (tileH, tiles.back().h);
        }
    }
    const int rows = (int) tiles.size() / columns;
    Image out ((tileW + 6) * columns, (tileH + 6) * rows, hex (0xff505050));
    for (size_t i = 0; i < tiles.size(); ++i)
        out.draw (tiles[i], (int) (i % (size_t) columns) * (tileW + 6) + 3, (int) (i / (size_t) columns) * (tileH + 6) + 3);
    return out;
}

Image sceneContact (const std::string& dir, int scene)
{
    const std::string folder = scene == 0 ? "frames_pool/pool_" : "frames_jungle/jungle_";
    const int steps[] = { 0, 6, 12, 18, 24 };
    const int tw = 320, th = 180;
    // Rows: vary A, vary B, vary C (others at 12); then the diagonal and the corners.
    Image out ((tw + 4) * 5, (th + 4) * 5, hex (0xff303030));
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 5; ++col)
        {
            int idx[3] { 12, 12, 12 };
            if (row < 3)
                idx[row] = steps[col];
            else if (row == 3)
                idx[0] = idx[1] = idx[2] = steps[col];
            else
            {
                const int corners[5][3] { { 0, 24, 0 }, { 24, 0, 0 }, { 0, 0, 24 }, { 24, 24, 0 }, { 24, 0, 24 } };
                std::copy (corners[col], corners[col] + 3, idx);
            }
            const std::string path = dir + "/" + folder + std::to_string (idx[0]) + "_" + std::to_string (idx[1]) + "_"
                                     + std::to_string (idx[2]) + ".jpg";
            if (! fs::exists (path))
                continue;
            out.draw (resize (readImage (path), tw, th), col * (tw + 4) + 2, row * (th + 4) + 2);
        }
    return out;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (
            stderr, "usage: %s <assets> <output folder> [--value V] [--disc K] [--meters K] [--scenes DIR] [--scene S] [--macros A,B,C]\n",
            argv[0]);
        return 2;
    }
    const std::string assets = argv[1], out = argv[2];
    Options o;
    for (int i = 3; i + 1 < argc; i += 2)
    {
        const std::string key = argv[i], v = argv[i + 1];
        if (key == "--value")
            o.value = std::stof (v);
        else if (key == "--disc")
            o.disc = std::stoi (v);
        else if (key == "--meters")
            o.meters = std::stoi (v);
        else if (key == "--scenes")
            o.scenes = v;
        else if (key == "--scene")
            o.scene = std::stoi (v);
        else if (key == "--macros")
            std::sscanf (v.c_str(), "%d,%d,%d", &o.macros[0], &o.macros[1], &o.macros[2]);
    }
    try
    {
        fs::create_directories (out);
        Font font (assets + "/SourceCodeProRegular.ttf");

        for (auto [w, h] : { std::pair { 1920, 1080 }, { 864, 486 }, { 1080, 608 }, { 1348, 758 } })
        {
            writePreview (out + "/window-" + std::to_string (w) + ".png", window (assets, o, w, h, font));
            std::printf ("%s/window-%d.png\n", out.c_str(), w);
        }
        writePreview (out + "/dials.png", contact (assets, Kind::dial, 7));
        writePreview (out + "/buttons.png", contact (assets, Kind::button, 4));
        writePreview (out + "/eject.png", contact (assets, Kind::eject, 3));
        writePreview (out + "/meters.png", contact (assets, Kind::meter, 6));
        writePreview (out + "/disc.png", contact (assets, Kind::disc, 12));
        if (! o.scenes.empty())
        {
            writePreview (out + "/scenes-pool.png", sceneContact (o.scenes, 0));
            writePreview (out + "/scenes-jungle.png", sceneContact (o.scenes, 1));
        }
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "lunavere-preview: %s\n", e.what());
        return 1;
    }
    std::printf ("contact sheets in %s\n", out.c_str());
    return 0;
}
