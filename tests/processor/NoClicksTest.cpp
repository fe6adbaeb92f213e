// Switching while audio plays must not click: bypasses, scene, delay mode and quick macro moves.
// Each case renders the same input twice, offline, with and without the switch; the difference d
// between the two renders is what the switch did. A fade or a glide makes d a smooth curve; a hard
// switch makes it jump. Two bounds, on a steady 220 + 330 Hz input:
// - the largest sample-to-sample jump of d stays within twice what a 330 Hz curve of d's peak
//   that fades with a 10 ms time constant (the fastest documented fade) can move in one sample:
//   2 x peak x (2 pi 330 / rate + 1 / (0.01 rate)), about 9 % of the peak at 48 kHz; a hard switch
//   jumps by d's value at that instant;
// - the energy of d above 15 kHz stays 75 dB under d's energy over the window. Worked out for
//   these tones and a 0.3 s window: a 10 ms one-pole fade of d puts -107 dB up there, even a
//   0.3 ms one -77 dB, while a single step of d gives -48 dB and a staircase of 19 equal steps
//   (a 100 ms host ramp in 256-sample blocks, passed on as it comes) -64 dB. Every setting that
//   scales the audio glides and every filter frequency glides, so a host's staircase comes out
//   smooth as well: the changes below measure -84 dB or less, while a single setting that steps
//   among others that glide (a mix, a feedback gain) shows at -62 to -68 dB.
// The bypass fades are also timed: with only that effect running, the switched output minus the
// input is exactly fade x (the unswitched output minus the input), so the fade is read back per
// millisecond and its time constant measured at every rate.

#include <gtest/gtest.h>

#include "support/RenderHarness.h"

using namespace Rendered;

namespace
{
const double kRates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };

Stereo TwoTones (int samples, double rate)
{
    auto input = Sine (samples, rate, 220.0, 0.25f);
    const auto second = Sine (samples, rate, 330.0, 0.25f);
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < input[ch].size(); ++i)
            input[ch][i] += second[ch][i];
    return input;
}

/** Checks the two click bounds on `switched` - `reference` from sample `at` for `length` samples. */
void ExpectNoClick (const Stereo& switched, const Stereo& reference, int at, int length, double rate, const std::string& what)
{
    for (size_t ch = 0; ch < 2; ++ch)
    {
        Channel d (switched[ch].size());
        for (size_t i = 0; i < d.size(); ++i)
            d[i] = switched[ch][i] - reference[ch][i];
        const auto first = (size_t) at, last = (size_t) (at + length);
        double peak = 0.0, jump = 0.0;
        for (size_t i = first; i < last; ++i)
        {
            peak = std::max (peak, (double) std::abs (d[i]));
            jump = std::max (jump, (double) std::abs (d[i] - d[i - 1]));
        }
        const auto allowedJump = 2.0 * peak * (2.0 * kPi * 330.0 / rate + 1.0 / (0.01 * rate)) + 1.0e-6;
        EXPECT_LE (jump, allowedJump) << what << ", channel " << ch << ": jump " << jump << " with a peak of " << peak;

        const auto energy = Energy (d, first, last);
        if (energy > 1.0e-12)
        {
            const auto highDb = 10.0 * std::log10 (EnergyAbove15kHz (d, first - (size_t) (0.01 * rate), first, last, rate) / energy);
            EXPECT_LT (highDb, -75.0) << what << ", channel " << ch << ": energy above 15 kHz relative to the difference";
        }
    }
}

/** The fade read back per millisecond from `at` on: least squares of (switched - input) against
    (reference - input) over each millisecond of channel 0. */
std::vector<double> FadeCurve (const Stereo& switched, const Stereo& reference, const Stereo& input, int at, int length, double rate)
{
    const auto perMs = (int) std::lround (rate / 1000.0);
    std::vector<double> fade;
    for (int first = at; first + perMs <= at + length; first += perMs)
    {
        double ab = 0.0, bb = 0.0;
        for (int i = first; i < first + perMs; ++i)
        {
            const double a = switched[0][(size_t) i] - input[0][(size_t) i], b = reference[0][(size_t) i] - input[0][(size_t) i];
            ab += a * b, bb += b * b;
        }
        fade.push_back (bb > 0.0 ? ab / bb : 0.0);
    }
    return fade;
}

struct Module
{
    const char* bypass;
    double timeConstant; // seconds
};

// The compressor runs with an amount of 0 (threshold 0 dB): it never reduces the tones, so what the
// switch changes is its fade alone; the delay with 1/8 bar (0.25 s) so that its echoes sound.
const Module kModules[] = { { "p_bypass", 0.1 }, { "d_bypass", 0.025 }, { "r_bypass", 0.01 }, { "c_bypass", 0.1 }, { "mc_bypass", 0.1 } };
} // namespace

// Each bypass switched off while the tones play, its effect alone: the fade's time constant at
// every rate (within 3 %: the one-pole's per-sample step and the millisecond windows), and no click.
TEST (NoClicks, BypassFadesAtEveryRate)
{
    for (const auto& module : kModules)
        for (const double rate : kRates)
        {
            SCOPED_TRACE (testing::Message() << module.bypass << " at " << rate << " Hz");
            const auto off = (int) (1.0 * rate) / 512 * 512;
            Stereo input;
            const auto render = [&] (const std::vector<Change>& changes) {
                Render r (rate, { { "c_threshold", 0.0f }, { "d_length_synced", 0.125f } });
                r.Isolate (module.bypass);
                input = TwoTones (r.Samples (1.6), rate);
                return r.Run (input, changes);
            };
            const auto reference = render ({});
            const auto switchedOff = render ({ { off, module.bypass, 1.0f } });

            const auto fade = FadeCurve (switchedOff, reference, input, off, (int) (0.5 * rate), rate);
            EXPECT_NEAR (TimeConstant (fade, 1.0, 0.0, 0.001), module.timeConstant, module.timeConstant * 0.03);
            ExpectNoClick (switchedOff, reference, off, (int) (0.2 * rate), rate, "switched off");
        }
}

// One effect alone, switched off and, once it has gone idle, back on: compared with the render
// that leaves it off, over the 0.3 s after it comes back, which holds the delay's first echo
// (1/8 bar, 0.25 s). The delay and the reverb come back with lines that were cleared when they
// went idle: the input entering them must fade in, or the first echo and the first reflections
// start as steps.
TEST (NoClicks, EffectsSwitchedBackOn)
{
    constexpr double rate = 48000.0;
    for (const auto& module : kModules)
    {
        const auto off = (int) (1.0 * rate) / 512 * 512, on = (int) (1.6 * rate) / 512 * 512;
        const auto render = [&] (const std::vector<Change>& changes) {
            Render r (rate, { { "c_threshold", 0.0f }, { "d_length_synced", 0.125f } });
            r.Isolate (module.bypass);
            return r.Run (TwoTones (r.Samples (2.0), rate), changes);
        };
        ExpectNoClick (render ({ { off, module.bypass, 1.0f }, { on, module.bypass, 0.0f } }), render ({ { off, module.bypass, 1.0f } }),
                       on, (int) (0.3 * rate), rate, std::string (module.bypass) + " back on");
    }
}

namespace
{
struct ChainChange
{
    std::string name;
    std::vector<Setting> before;
    const char* id;
    float to;
    bool ramp; // from its value in `before` to `to` in 100 ms, one value per 256-sample block, as a host
               // automates; else at once
};

// The scene and the delay mode with the whole chain; the scene with each effect alone and the
// delay mode with the delay alone (at 1/8 bar, so that the first echoes of what changed in the
// line fall in the window); each macro moved by a host and jumped, in both scenes.

std::vector<ChainChange> ChainChanges()
{
    std::vector<ChainChange> changes {
        { "SceneToGardenOfEden", { { "scene_select", 0.0f } }, "scene_select", 1.0f, false },
        { "SceneToOkinawaSunset", { { "scene_select", 1.0f } }, "scene_select", 0.0f, false },
        { "DelayModeSimpleToTwoTap", { { "d_mode", 0.0f } }, "d_mode", 1.0f, false },
        { "DelayModeTwoTapToPingPong", { { "d_mode", 1.0f } }, "d_mode", 3.0f, false },
    };

    const auto alone = [] (const char* kept, std::vector<Setting> settings) {
        settings.push_back ({ "d_length_synced", 0.125f });
        for (auto* id : kBypasses)
            settings.push_back ({ id, juce::String (id) == kept ? 0.0f : 1.0f });
        return settings;
    };
    const std::pair<const char*, const char*> effects[] = { { "p_bypass", "Phaser" },
                                                            { "d_bypass", "Delay" },
                                                            { "r_bypass", "Reverb" },
                                                            { "c_bypass", "Compressor" },
                                                            { "mc_bypass", "Multiband" } };
    for (const auto& [kept, effect] : effects)
        for (const int scene : { 0, 1 })
            changes.push_back ({ std::string ("SceneTo") + (scene == 0 ? "OkinawaSunset" : "GardenOfEden") + effect + "Alone",
                                 alone (kept, { { "scene_select", (float) (1 - scene) } }), "scene_select", (float) scene, false });
    // The line is cleared with the same taps: what enters it after the clear comes back within the window.
    changes.push_back ({ "DelayModeSimpleToSimpleEarlyDelayAlone", alone ("d_bypass", { { "d_mode", 0.0f } }), "d_mode", 2.0f, false });

    for (const int scene : { 0, 1 })
        for (const int macro : { 1, 2, 3 })
            for (const bool ramp : { true, false })
            {
                const auto id = macro == 1 ? "main_1" : macro == 2 ? "main_2" : "main_3";
                changes.push_back (
                    { "Macro" + std::to_string (macro) + (ramp ? "Moved" : "Jumped") + (scene == 0 ? "InOkinawaSunset" : "InGardenOfEden"),
                      { { "scene_select", (float) scene }, { id, 0.0f } },
                      id,
                      1.0f,
                      ramp });
            }
    return changes;
}

void PrintTo (const ChainChange& change, std::ostream* os)
{
    *os << change.name;
}

class NoClicksInTheChain : public ::testing::TestWithParam<ChainChange>
{
};
} // namespace

// The scene, the delay mode or a macro changed while the tones play.
TEST_P (NoClicksInTheChain, WhenTheSettingChanges)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    const auto& c = GetParam();
    const auto at = (int) (1.5 * rate) / block * block;
    const auto render = [&] (bool change) {
        Render r (rate, {}, block);
        float from = 0.0f;
        for (const auto& [id, value] : c.before)
        {
            SetParameter (*r.processor, id, value);
            if (juce::String (id) == c.id)
                from = value;
        }
        std::vector<Change> changes;
        const int steps = c.ramp ? r.Samples (0.1) / block : 1;
        for (int s = 1; change && s <= steps; ++s)
            changes.push_back ({ at + (s - 1) * block, c.id, from + (c.to - from) * (float) s / (float) steps });
        return r.Run (TwoTones (r.Samples (1.8), rate), changes);
    };
    ExpectNoClick (render (true), render (false), at, (int) (0.3 * rate), rate, c.name);
}

INSTANTIATE_TEST_SUITE_P (Changes, NoClicksInTheChain, ::testing::ValuesIn (ChainChanges()),
                          [] (const auto& testInfo) { return testInfo.param.name; });
