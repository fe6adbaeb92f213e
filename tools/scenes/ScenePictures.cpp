// Paints the television's scene pictures: one JPEG per position of the three macro controls
// (25 steps each) for both scenes.
//
//   lunavere-scenes <output folder> [--threads N] [--scene pool|jungle] [--only A,B,C]
//
// writes <output>/frames_pool/pool_A_B_C.jpg and <output>/frames_jungle/jungle_A_B_C.jpg for
// A, B, C in 0..24. The pictures follow what the macros do to the sound:
//
// "okinawa sunset" (a rooftop pool at sunset by the sea), file indices A = main_1, B = main_2,
// C = main_3:
//   A etherealness (reverb size and feedback): space and light - the sun's glow and halo
//     widen, the sky opens up and turns luminous and pastel, light rays and bokeh appear.
//   B energy (compressor speed and strength): motion - waves rise on the sea, the pool ripples
//     and glitters, the palms bend in the wind, colours gain punch.
//   C atmosphere (early reflections, room): haze - clouds gather, mist lies on the sea and the
//     air thickens into a soft glow.
//
// "garden of eden" (a jungle garden with light through the leaves), file indices
// A = 1 - main_2, B = 1 - main_1, C = main_3:
//   B (1 - dreamstate; dreamstate makes the reverb intimate and the phaser strong): depth -
//     high B opens the view into a deep, bright, misty garden with long light shafts; low B
//     closes in on dark nearby foliage that shimmers in phaser-like colour bands.
//   A (1 - deep love; deep love makes the compressor follow kicks and bass): warmth - low A
//     fills the garden with warm rose-gold light and open blossoms, high A is cool and green.
//   C beauty (reverb modulation, evolution over time): life - fireflies, drifting pollen and
//     dappled light multiply.
//
// Neighbouring indices differ only a little: every quantity is a smooth function of the index.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "ImageFiles.h"
#include "Jungle.h"
#include "Painting.h"
#include "Pool.h"

namespace fs = std::filesystem;
using namespace scenes;

namespace
{
constexpr int OutW = 288, OutH = 162; // stored: exactly a third of the TV picture (864 x 486)
constexpr int kQuality = 74;          // both sets stay well under 300 MB

/** Area-averages the painting down to the stored size, quantises it and writes it as a JPEG,
    through a temporary file so that an interrupted run leaves no half-written picture. */
void writePicture (const std::string& path, const Picture& pic)
{
    std::vector<unsigned char> rgb ((size_t) OutW * OutH * 3);
    const float sx = (float) W / OutW, sy = (float) H / OutH;
    for (int oy = 0; oy < OutH; ++oy)
        for (int ox = 0; ox < OutW; ++ox)
        {
            const float x0 = (float) ox * sx, x1 = x0 + sx, y0 = (float) oy * sy, y1 = y0 + sy;
            RGB acc { 0, 0, 0 };
            float wsum = 0;
            for (int y = (int) y0; y < std::min (H, (int) std::ceil (y1)); ++y)
                for (int x = (int) x0; x < std::min (W, (int) std::ceil (x1)); ++x)
                {
                    const float wx = std::min ((float) x + 1, x1) - std::max ((float) x, x0);
                    const float wy = std::min ((float) y + 1, y1) - std::max ((float) y, y0);
                    const float w = wx * wy;
                    acc = acc + pic.px[(size_t) y * W + (size_t) x] * w;
                    wsum += w;
                }
            const RGB c = acc * (1.0f / wsum);
            // A faint 2 x 2 ordered dither keeps smooth skies from banding without adding the
            // per-pixel noise that JPEG would spend bytes on.
            static const float bayer[4] = { -0.375f, 0.125f, 0.375f, -0.125f };
            const float d = bayer[ox % 2 + 2 * (oy % 2)] / 255.0f;
            const size_t i = (size_t) oy * OutW + (size_t) ox;
            rgb[i * 3] = (unsigned char) std::lround (clamp01 (c.r + d) * 255);
            rgb[i * 3 + 1] = (unsigned char) std::lround (clamp01 (c.g + d) * 255);
            rgb[i * 3 + 2] = (unsigned char) std::lround (clamp01 (c.b + d) * 255);
        }
    const std::string tmp = path + ".tmp";
    try
    {
        art::writeJpeg (tmp, rgb, OutW, OutH, kQuality);
        fs::rename (tmp, path);
    }
    catch (...)
    {
        std::error_code ignored;
        if (fs::is_regular_file (tmp, ignored))
            fs::remove (tmp, ignored);
        throw;
    }
}

struct Job
{
    int scene, a, b, c;
};
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <output folder> [--threads N] [--scene pool|jungle] [--only A,B,C] [--limit N]\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    int threads = 2;
    int onlyScene = -1;
    size_t limit = 0;
    int only[3] = { -1, -1, -1 };
    for (int i = 2; i + 1 < argc; i += 2)
    {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--threads")
            threads = std::max (1, std::atoi (value.c_str()));
        else if (key == "--scene")
            onlyScene = value == "pool" ? 0 : 1;
        else if (key == "--only")
            std::sscanf (value.c_str(), "%d,%d,%d", &only[0], &only[1], &only[2]);
        else if (key == "--limit")
            limit = (size_t) std::atol (value.c_str());
    }

    const auto started = std::chrono::steady_clock::now();
    const std::string folders[2] = { out + "/frames_pool", out + "/frames_jungle" };
    const std::string prefixes[2] = { "pool_", "jungle_" };
    std::vector<Job> jobs;
    for (int s = 0; s < 2; ++s)
    {
        if (onlyScene >= 0 && s != onlyScene)
            continue;
        for (int a = 0; a < N; ++a)
            for (int b = 0; b < N; ++b)
                for (int c = 0; c < N; ++c)
                {
                    if (only[0] >= 0 && (a != only[0] || b != only[1] || c != only[2]))
                        continue;
                    jobs.push_back ({ s, a, b, c });
                }
    }

    if (limit > 0 && jobs.size() > limit)
        jobs.resize (limit); // for timing runs

    // A picture that cannot be written stops the run with its name and a failing exit code: the
    // build must not go on with an incomplete set.
    std::atomic<bool> failed { false };
    auto fail = [&] (const std::exception& e) {
        if (! failed.exchange (true))
            std::fprintf (stderr, "lunavere-scenes: %s\n", e.what());
    };
    try
    {
        fs::create_directories (folders[0]);
        fs::create_directories (folders[1]);
    }
    catch (const std::exception& e)
    {
        fail (e);
        return 1;
    }

    // The layer tables of both scenes are built once, in parallel.
    std::unique_ptr<Pool> pool;
    std::unique_ptr<Jungle> jungle;
    {
        std::thread t1 ([&] { pool = std::make_unique<Pool>(); });
        jungle = std::make_unique<Jungle>();
        t1.join();
    }

    std::atomic<size_t> next { 0 };
    auto worker = [&] {
        Picture pic;
        for (size_t k = next++; k < jobs.size() && ! failed; k = next++)
        {
            const Job& j = jobs[k];
            if (j.scene == 0)
                pool->render (j.a, j.b, j.c, pic);
            else
                jungle->render (j.a, j.b, j.c, pic);
            const std::string name = folders[j.scene] + "/" + prefixes[j.scene] + std::to_string (j.a) + "_" + std::to_string (j.b) + "_"
                                     + std::to_string (j.c) + ".jpg";
            try
            {
                writePicture (name, pic);
            }
            catch (const std::exception& e)
            {
                fail (e);
            }
        }
    };
    std::vector<std::thread> pool_threads;
    for (int i = 1; i < threads; ++i)
        pool_threads.emplace_back (worker);
    worker();
    for (auto& t : pool_threads)
        t.join();
    if (failed)
        return 1;

    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    std::printf ("lunavere-scenes: %zu pictures (%dx%d) in %.1f s with %d threads\n", jobs.size(), OutW, OutH, seconds, threads);
    return 0;
}
