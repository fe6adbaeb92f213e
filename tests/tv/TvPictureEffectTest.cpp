// The television's picture effect, drawn by the real renderer on an OpenGL 4.1 core context and
// read back as floats. Needs an X display with GLX (xvfb-run gives Mesa's software OpenGL).

#include "support/TvTestSupport.h"

#include "resources/EmbeddedResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
constexpr int kW = DistortedTvRenderer::kFrameWidth;
constexpr int kH = DistortedTvRenderer::kFrameHeight;
// Frozen times at which frames are drawn (seconds; "iTime" runs from 0 to 1000).
constexpr float kTimes[] = { 3.217f, 48.9f, 127.31f, 360.05f, 611.7f, 987.4f };

class TvPictureEffect : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! HasDisplay())
            GTEST_SKIP() << "needs an X display with OpenGL (run under xvfb-run)";
        probe = std::make_unique<TvRenderProbe> (processor.parameterTree, metering);
        ASSERT_TRUE (probe->WaitForContext()) << "no OpenGL context came up";
        ASSERT_FALSE (probe->tv.IsContextUnusable()) << probe->tv.GetGlVersion().toStdString();
        DriveMeterLevel (metering, 0.0f);

        // The first composed frame requests the current scene's picture; this test has none to
        // offer, so let that request finish (it installs nothing) before showing our own.
        probe->tv.SetPicturesRoot (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("lunavere-no-pictures"));
        probe->tv.ComposeFrame();
        ASSERT_TRUE (WaitForSceneJobs (probe->tv));
    }

    void TearDown() override { probe.reset(); }

    FloatPicture Draw (const juce::Image& picture, float time)
    {
        probe->tv.InstallSceneImage (picture);
        probe->tv.SetFixedTime (time);
        return probe->Render();
    }

    // Pictures of the frame's own size: composed without resampling, so values stay exact.
    static juce::Image Uniform (float g)
    {
        const auto v = static_cast<juce::uint8> (std::lround (g * 255.0f));
        juce::Image image (juce::Image::RGB, kW, kH, false, juce::SoftwareImageType());
        image.clear (image.getBounds(), juce::Colour (v, v, v));
        return image;
    }

    // Left half black, right half white: a vertical edge in the middle.
    static juce::Image Edge()
    {
        juce::Image image (juce::Image::RGB, kW, kH, false, juce::SoftwareImageType());
        image.clear ({ 0, 0, kW / 2, kH }, juce::Colours::black);
        image.clear ({ kW / 2, 0, kW - kW / 2, kH }, juce::Colours::white);
        return image;
    }

    // Per row: the first column (searching the middle third) where red rises above 0.5.
    static std::vector<double> EdgeColumns (const FloatPicture& p)
    {
        std::vector<double> columns;
        for (int y = 0; y < kH; ++y)
            for (int x = kW / 3; x < 2 * kW / 3; ++x)
                if (p.At (x, y, 0) > 0.5f)
                {
                    columns.push_back (x);
                    break;
                }
        return columns;
    }

    static double StdDev (const std::vector<double>& v)
    {
        const double mean = std::accumulate (v.begin(), v.end(), 0.0) / static_cast<double> (v.size());
        double sum = 0.0;
        for (double x : v)
            sum += (x - mean) * (x - mean);
        return std::sqrt (sum / static_cast<double> (v.size()));
    }

    AudioPluginAudioProcessor processor;
    TvMetering metering;
    std::unique_ptr<TvRenderProbe> probe;
};
} // namespace

TEST_F (TvPictureEffect, EmbeddedShadersCompileAndLink)
{
    Draw (Uniform (0.5f), kTimes[0]);
    EXPECT_TRUE (probe->tv.IsProgramLinked());
    EXPECT_EQ (probe->tv.GetShaderErrors(), juce::String());
    EXPECT_EQ (probe->tv.GetNumProgramBuilds(), 1);
}

TEST_F (TvPictureEffect, UniformPictureComesOutAt86PercentPlusStaticAndScanlines)
{
    // Static and scanlines do not depend on the picture: the difference to a black picture drawn
    // at the same time is what the ghosting leaves of the picture.
    for (const float g : { 0.2f, 0.5f, 0.8f, 1.0f })
    {
        const float g8 = static_cast<float> (std::lround (g * 255.0f)) / 255.0f;
        for (const float t : { kTimes[1], kTimes[4] })
        {
            const auto black = Draw (Uniform (0.0f), t);
            const auto grey = Draw (Uniform (g), t);
            float worst = 0.0f;
            for (size_t i = 0; i < grey.rgba.size(); i += 4)
                for (size_t c = 0; c < 3; ++c)
                    worst = std::max (worst, std::abs (grey.rgba[i + c] - black.rgba[i + c] - 0.86f * g8));
            EXPECT_LT (worst, 1e-4f) << "g = " << g << ", t = " << t;
        }
    }
}

TEST_F (TvPictureEffect, BlackStaysDarkButNotBlack)
{
    double sum = 0.0;
    size_t count = 0, lit = 0, nonFinite = 0;
    float lowest = 1.0f, highest = -1.0f;
    for (const float t : kTimes)
    {
        const auto p = Draw (Uniform (0.0f), t);
        for (size_t i = 0; i < p.rgba.size(); i += 4)
        {
            const float v = p.rgba[i];
            if (! std::isfinite (v))
            {
                ++nonFinite;
                continue;
            }
            lowest = std::min (lowest, v);
            highest = std::max (highest, v);
            sum += v;
            lit += v > 0.02f ? 1 : 0;
            ++count;
            EXPECT_EQ (p.rgba[i + 1], v); // static and scanlines are grey
            EXPECT_EQ (p.rgba[i + 2], v);
            EXPECT_EQ (p.rgba[i + 3], 1.0f); // opaque
        }
    }
    EXPECT_EQ (nonFinite, 0u);
    // Static adds 0 to 0.2, scanlines add or remove up to 0.026.
    EXPECT_GE (lowest, -0.026f - 1e-4f);
    EXPECT_LE (highest, 0.2f + 0.026f + 1e-4f);
    EXPECT_GT (highest, 0.15f);
    const double mean = sum / static_cast<double> (count);
    EXPECT_NEAR (mean, 0.1, 0.03); // static averages to about half its brightness
    EXPECT_GT (static_cast<double> (lit) / static_cast<double> (count), 0.5);
}

TEST_F (TvPictureEffect, ScanlinesMakeAbout64DarkLightCyclesOfAmplitude0026)
{
    // Row means over the width and over frames: the static averages out, the scanlines stay.
    std::vector<double> rows (kH, 0.0);
    for (const float t : kTimes)
    {
        const auto p = Draw (Uniform (0.5f), t);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                rows[static_cast<size_t> (y)] += p.At (x, y, 1);
    }
    const double mean = std::accumulate (rows.begin(), rows.end(), 0.0) / kH;
    for (auto& r : rows)
        r = r / (kW * static_cast<double> (std::size (kTimes))) - mean / (kW * static_cast<double> (std::size (kTimes)));

    // Amplitude of the row profile at `cycles` per picture height (v runs 0 at the bottom to 1).
    const auto amplitudeAt = [&rows] (double cycles, double* sinePart = nullptr) {
        double s = 0.0, c = 0.0;
        for (int y = 0; y < kH; ++y)
        {
            const double v = 1.0 - (y + 0.5) / kH;
            s += rows[static_cast<size_t> (y)] * std::sin (2.0 * juce::MathConstants<double>::pi * cycles * v);
            c += rows[static_cast<size_t> (y)] * std::cos (2.0 * juce::MathConstants<double>::pi * cycles * v);
        }
        if (sinePart != nullptr)
            *sinePart = 2.0 * s / kH;
        return 2.0 * std::hypot (s, c) / kH;
    };

    double bestCycles = 0.0, bestAmplitude = 0.0;
    for (double cycles = 10.0; cycles < 150.0; cycles += 0.05)
        if (const double a = amplitudeAt (cycles); a > bestAmplitude)
        {
            bestAmplitude = a;
            bestCycles = cycles;
        }
    EXPECT_NEAR (bestCycles, 63.7, 0.5);
    EXPECT_NEAR (bestAmplitude, 0.026, 0.004);

    // Darkening where sin (400 v) is positive: the picture is upright (v = 0 at the bottom).
    double sinePart = 0.0;
    amplitudeAt (400.0 / (2.0 * juce::MathConstants<double>::pi), &sinePart);
    EXPECT_NEAR (sinePart, -0.026, 0.004);
}

TEST_F (TvPictureEffect, MeterLevelShakesLinesSidewaysButLeavesStaticAndScanlines)
{
    std::vector<double> quiet, loud;
    for (const float t : kTimes)
    {
        ASSERT_EQ (DriveMeterLevel (metering, 0.0f), 0.0f);
        const auto calmEdge = Draw (Edge(), t);
        const auto calmBlack = Draw (Uniform (0.0f), t);

        ASSERT_GT (DriveMeterLevel (metering, 1.0f), 0.8f);
        const auto shakenEdge = Draw (Edge(), t);
        const auto shakenBlack = Draw (Uniform (0.0f), t);

        const auto calmColumns = EdgeColumns (calmEdge);
        const auto shakenColumns = EdgeColumns (shakenEdge);
        ASSERT_EQ (calmColumns.size(), static_cast<size_t> (kH));
        ASSERT_EQ (shakenColumns.size(), static_cast<size_t> (kH));
        quiet.push_back (StdDev (calmColumns));
        loud.push_back (StdDev (shakenColumns));

        // The level moves rows, nothing else: on a black picture there is nothing to move.
        EXPECT_TRUE (calmBlack.rgba == shakenBlack.rgba) << "t = " << t;
    }
    const double quietSpread = std::accumulate (quiet.begin(), quiet.end(), 0.0) / static_cast<double> (quiet.size());
    const double loudSpread = std::accumulate (loud.begin(), loud.end(), 0.0) / static_cast<double> (loud.size());
    // Level 0: within about +-0.006 of the width (+-5 columns); level 1 adds up to +-0.03 (+-26).
    EXPECT_LT (quietSpread, 4.0);
    EXPECT_GT (loudSpread, 5.0);
    EXPECT_GT (loudSpread, 2.5 * quietSpread);
}

TEST_F (TvPictureEffect, PictureIsUprightAndEdgesAreClampedNotWrapped)
{
    // Top half red, bottom half blue.
    const auto upright = Draw (MakePicture (288, 162, [] (int, int y) { return y < 81 ? juce::Colours::red : juce::Colours::blue; }),
                               kTimes[2]);
    for (int y = 10; y < 200; y += 19)
    {
        EXPECT_GT (upright.At (kW / 2, y, 0), 0.6f) << "row " << y;
        EXPECT_LT (upright.At (kW / 2, y, 2), 0.3f) << "row " << y;
        EXPECT_LT (upright.At (kW / 2, kH - 1 - y, 0), 0.3f) << "row " << kH - 1 - y;
        EXPECT_GT (upright.At (kW / 2, kH - 1 - y, 2), 0.6f) << "row " << kH - 1 - y;
    }

    // With the strongest shake the outer columns sample beyond 0..1: they must see the edge
    // pixels of their own side (a wrapping texture would bring the other half in).
    ASSERT_GT (DriveMeterLevel (metering, 1.0f), 0.8f);
    for (const float t : kTimes)
    {
        const auto p = Draw (Edge(), t);
        for (int y = 0; y < kH; ++y)
        {
            EXPECT_LT (p.At (0, y, 0), 0.3f) << "t = " << t << ", row " << y;
            EXPECT_GT (p.At (kW - 1, y, 0), 0.75f) << "t = " << t << ", row " << y;
        }
    }
}

TEST_F (TvPictureEffect, LoadRecompilesAtTheNextFrameAndTheEmbeddedSourcesGiveTheSamePicture)
{
    const auto before = Draw (Edge(), kTimes[3]);
    ASSERT_EQ (probe->tv.GetNumProgramBuilds(), 1);

    probe->tv.GetShaderLoader().Load();
    EXPECT_TRUE (probe->tv.GetShaderLoader().HasPending());
    EXPECT_EQ (probe->tv.GetNumProgramBuilds(), 1); // nothing happens before the next frame

    const auto after = Draw (Edge(), kTimes[3]);
    EXPECT_EQ (probe->tv.GetNumProgramBuilds(), 2);
    EXPECT_FALSE (probe->tv.GetShaderLoader().HasPending());
    EXPECT_TRUE (probe->tv.IsProgramLinked());
    EXPECT_TRUE (before.rgba == after.rgba);

    Draw (Edge(), kTimes[3]);
    EXPECT_EQ (probe->tv.GetNumProgramBuilds(), 2); // no rebuild without a new Load()
}

TEST_F (TvPictureEffect, BrokenShaderKeepsItsErrorsAndFixedSourcesRecover)
{
    struct Case
    {
        const char* name;
        const char* fragment;
        const char* expectInErrors;
    };
    const Case cases[] = {
        { "syntax error", "#version 330 core\nout vec4 FragColor;\nvoid main() { FragColor = vec4 (1.0) }\n", "fragment" },
        { "no output written by a missing main", "#version 330 core\nout vec4 FragColor;\n", "link" },
    };
    auto& loader = probe->tv.GetShaderLoader();
    const DynamicShaderLoader::ShaderLoader vertex { "tv.vert.glsl", shaders_tv_vert_glsl };
    const DynamicShaderLoader::ShaderLoader fragment { "tv.frag.glsl", shaders_tv_frag_glsl };

    for (const auto& c : cases)
    {
        loader.SetLoaders (vertex, DynamicShaderLoader::ShaderLoader { "tv.frag.glsl", c.fragment });
        loader.Load();
        const auto p = Draw (Edge(), kTimes[0]);
        EXPECT_FALSE (probe->tv.IsProgramLinked()) << c.name;
        EXPECT_TRUE (probe->tv.HasProgramFailed()) << c.name; // what makes the component paint the picture
        EXPECT_TRUE (probe->tv.GetShaderErrors().containsIgnoreCase (c.expectInErrors))
            << c.name << ": " << probe->tv.GetShaderErrors().toStdString();
        // Nothing is drawn with a broken program: the component paints the picture instead.
        float largestColour = 0.0f, lowestAlpha = 1.0f;
        for (size_t i = 0; i < p.rgba.size(); i += 4)
        {
            largestColour = std::max ({ largestColour, std::abs (p.rgba[i]), std::abs (p.rgba[i + 1]), std::abs (p.rgba[i + 2]) });
            lowestAlpha = std::min (lowestAlpha, p.rgba[i + 3]);
        }
        EXPECT_LT (largestColour, 1e-6f) << c.name; // cleared to black
        EXPECT_GT (lowestAlpha, 1.0f - 1e-6f) << c.name;
    }

    loader.SetLoaders (vertex, fragment);
    loader.Load();
    Draw (Edge(), kTimes[0]);
    EXPECT_TRUE (probe->tv.IsProgramLinked());
    EXPECT_FALSE (probe->tv.HasProgramFailed());
    EXPECT_EQ (probe->tv.GetShaderErrors(), juce::String());
}
