// Every host control, measured on audio rendered through the whole processor: each case sets the
// control, isolates the effect it belongs to where that makes the measurement clean, renders
// offline and compares what comes out with the mapping tables and formulas the chain is built
// from (the compressor's static curve, the delay's bar length, pan law and feedback filters, the
// phaser's sweep curve, the cookbook low-pass of soft mode, the trim smoother, the reverb
// network's loop gain). The measurements that involve time or frequency run at 44.1, 48, 96 and
// 192 kHz and must give the same seconds and hertz.

#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <random>

#include "support/RenderHarness.h"
#include "support/ToneAnalysis.h"

using namespace Rendered;

namespace
{
const double kRates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };

double Db (double gain)
{
    return 20.0 * std::log10 (std::max (gain, 1.0e-15));
}

/** The delay alone, given `settings`, settled for 2.5 s (its length and bar smoothers start at 0
    with 0.2 s time constants), then a unit impulse on both channels; the output from the impulse
    on, `seconds` long. */
Stereo EchoOfAnImpulse (double rate, std::initializer_list<Setting> settings, double seconds, float impulse = 1.0f,
                        std::optional<double> hostTempo = 120.0)
{
    Render render (rate, settings);
    render.Isolate ("d_bypass");
    render.playHead.hasPosition = hostTempo.has_value();
    render.playHead.bpm = hostTempo.value_or (120.0);
    render.Run (Silence (render.Samples (2.5)));
    auto input = Silence (render.Samples (seconds));
    input[0][0] = input[1][0] = impulse;
    return render.Run (input);
}
} // namespace

// "Cmp: Compression Amount" sets the threshold to -40 x amount dB. A 1 kHz tone on both channels
// reaches the peak detector through the side-chain band-pass (56.1 Hz, q 0.636) as a steady level:
// every 0.5 ms window holds half a period, so the held peak is the tone's peak. The settled gain,
// read back from the output through the documented mid/side, makeup (8 dB) and mix (0.75) of the
// "okinawa sunset" scene, must sit on the static curve (ratio 4.734).
TEST (RenderedControls, CompressionAmountSetsTheGainReductionOfTheStaticCurve)
{
    constexpr double rate = 48000.0, tone = 1000.0, amplitude = 1.0;
    const auto sideChain = Biquad (Biquad::Kind::bandPassPeakUnity, 56.1, 0.636, rate).Response (tone, rate);
    const auto detectorDb = Db (0.5 * amplitude * std::abs (sideChain)); // (L + R) x 0.5 x 0.5
    const auto makeup = std::pow (10.0, 8.0 / 20.0);

    for (const float amount : { 0.0f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f })
    {
        Render render (rate, { { "c_threshold", amount } });
        render.Isolate ("c_bypass");
        const auto settle = render.Samples (1.5), window = render.Samples (0.2);
        const auto out = render.Run (Sine (settle + window, rate, tone, (float) amplitude));

        // Output per unit input: 0.75 x 0.5 x (g x makeup + 1) + 0.25.
        const auto ratio =
            std::abs (ToneAnalysis::MeasureToneResponse (out[0].data() + settle, (size_t) window, (size_t) settle, tone, rate)) / amplitude;
        const auto gain = ((ratio - 0.25) / 0.375 - 1.0) / makeup;
        const auto over = detectorDb - (-40.0 * amount);
        const auto expectedReduction = over > 0.0 ? over - over / 4.734 : 0.0;
        // The held peak of a sampled sine is within 0.02 dB of its true peak; everything else settles exactly.
        EXPECT_NEAR (-Db (gain), expectedReduction, 0.1) << "amount " << amount << ", detector at " << detectorDb << " dB";
    }
}

// The echo of an impulse through "Simple" (tone 0): the line holds 0.77 x the input after the
// feedback path's high-pass (100 Hz, q 0.7) and low-pass (18 kHz, q 0.7), and the output adds
// wet level x that echo. Its energy is compared with the same filters run here.
TEST (RenderedControls, WetLevelSetsTheEchoLevel)
{
    constexpr double rate = 48000.0;
    Biquad highPass (Biquad::Kind::highPass, 100.0, 0.7, rate), lowPass (Biquad::Kind::lowPass, 18000.0, 0.7, rate);
    double referenceEnergy = 0.0;
    for (int i = 0; i < 4800; ++i)
    {
        const auto y = 0.77 * lowPass.Process (highPass.Process (i == 0 ? 1.0 : 0.0));
        referenceEnergy += y * y;
    }

    for (const float wet : { 0.0f, 0.25f, 0.5f, 1.0f })
    {
        // Unsynced 0.125 bar at the 120 BPM of the unsynced delay: 0.25 s.
        const auto out = EchoOfAnImpulse (rate, { { "d_bpm_sync", 0.0f }, { "d_length_unsynced", 0.125f }, { "d_wet_level", wet } }, 0.4);
        const auto echo = static_cast<size_t> (0.25 * rate);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            const auto energy = Energy (out[ch], echo - 48, echo + 4800);
            if (wet <= 0.0f)
                EXPECT_LT (energy, 1.0e-12) << "channel " << ch;
            else
                EXPECT_NEAR (10.0 * std::log10 (energy / (wet * wet * referenceEnergy)), 0.0, 0.05) << "wet " << wet << ", channel " << ch;
        }
    }
}

// "Dly: High Pass Cutoff (Hz)" is the echo's tone: high-pass 100 + 1200 x tone Hz, low-pass
// 18000 - 8000 x tone Hz (both q 0.7) and saturation amount tone, whose small-signal gain is
// 0.77 (1 - s) + 0.23 s x 4.5 s x sech^2(0.5 s). A small impulse keeps the saturation linear;
// the first echo's spectrum at 150 Hz and 2 kHz is compared with those formulas.
TEST (RenderedControls, ToneTakesTheLowEndOutOfTheEcho)
{
    constexpr double rate = 48000.0, low = 150.0, mid = 2000.0;
    constexpr float impulse = 0.005f;
    double previousLowDb = 1.0e9;
    for (const float tone : { 0.0f, 0.5f, 1.0f })
    {
        const auto out = EchoOfAnImpulse (
            rate, { { "d_bpm_sync", 0.0f }, { "d_length_unsynced", 0.125f }, { "d_wet_level", 1.0f }, { "d_high_pass_cutoff", tone } }, 0.4,
            impulse);
        const auto echo = static_cast<size_t> (0.25 * rate);
        const Biquad highPass (Biquad::Kind::highPass, 100.0 + 1200.0 * tone, 0.7, rate);
        const Biquad lowPass (Biquad::Kind::lowPass, 18000.0 - 8000.0 * tone, 0.7, rate);
        const auto s = (double) tone;
        const auto saturationGain = 0.77 * (1.0 - s) + 0.23 * s * 4.5 * s / std::pow (std::cosh (0.5 * s), 2.0);
        const auto expectedDb = [&] (double f) {
            return Db (saturationGain * std::abs (highPass.Response (f, rate) * lowPass.Response (f, rate)));
        };

        // The echo's response, per unit impulse, from 2 ms before the echo to 100 ms after it.
        const auto measuredDb = [&] (double f) { return Db (std::abs (Dtft (out[0], echo - 96, echo + 4800, f, rate)) / impulse); };
        SCOPED_TRACE (testing::Message() << "tone " << tone);
        EXPECT_NEAR (measuredDb (mid), expectedDb (mid), 0.3);
        EXPECT_NEAR (measuredDb (low) - measuredDb (mid), expectedDb (low) - expectedDb (mid), 0.3);
        EXPECT_LT (measuredDb (low) - measuredDb (mid), previousLowDb - 3.0) << "less low end as the tone rises";
        previousLowDb = measuredDb (low) - measuredDb (mid);
    }
}

// "Ping-Pong": D = 2 x length x bar; an echo at D/2 panned to -width and one at D panned to
// +width. The pan law sends (1 - width) of each echo to the far side and all of it to its own.
TEST (RenderedControls, StereoWidthPullsPingPongEchoesToTheCentre)
{
    constexpr double rate = 48000.0;
    for (const float width : { 1.0f, 0.6f, 0.2f })
    {
        const auto out = EchoOfAnImpulse (
            rate, { { "d_mode", 3.0f }, { "d_bpm_sync", 0.0f }, { "d_length_unsynced", 0.125f }, { "d_stereo_width", width } }, 0.6);
        const auto echoAt = [&] (double seconds, size_t ch) {
            const auto at = static_cast<size_t> (seconds * rate);
            return std::sqrt (Energy (out[ch], at - 48, at + 4800));
        };
        SCOPED_TRACE (testing::Message() << "width " << width);
        EXPECT_NEAR (echoAt (0.25, 1) / echoAt (0.25, 0), 1.0 - width, 0.005) << "left echo, right over left";
        EXPECT_NEAR (echoAt (0.5, 0) / echoAt (0.5, 1), 1.0 - width, 0.005) << "right echo, left over right";
        EXPECT_GT (echoAt (0.25, 0), 0.1);
    }
}

// Echo time on an impulse: D = length x bar, the bar = 4 beats at the host tempo when synced and
// at 120 BPM when not; synced with no host tempo the bar is the line's 10 s maximum. The peak of
// the first echo must come within 0.25 ms of D at every rate: the feedback filters shift the
// peak of the echo by well under 0.1 ms, and the line reads at fractional delays.
TEST (RenderedControls, EchoArrivesAtTheDocumentedTime)
{
    struct Case
    {
        const char* what;
        double rate;
        std::vector<Setting> settings;
        std::optional<double> hostTempo; // nullopt: the play head reports no position at all
        double expectedSeconds;
    };
    // clang-format off
    const std::vector<Case> cases = {
        { "unsynced 0.3 bar", 44100.0, { { "d_bpm_sync", 0.0f }, { "d_length_unsynced", 0.3f } }, 120.0, 0.6 },
        { "unsynced 0.3 bar", 48000.0, { { "d_bpm_sync", 0.0f }, { "d_length_unsynced", 0.3f } }, 120.0, 0.6 },
        { "unsynced 0.3 bar", 96000.0, { { "d_bpm_sync", 0.0f }, { "d_length_unsynced", 0.3f } }, 120.0, 0.6 },
        { "unsynced 0.3 bar", 192000.0, { { "d_bpm_sync", 0.0f }, { "d_length_unsynced", 0.3f } }, 120.0, 0.6 },
        { "unsynced 0.125 bar", 48000.0, { { "d_bpm_sync", 0.0f }, { "d_length_unsynced", 0.125f } }, 120.0, 0.25 },
        { "unsynced 0.45 bar", 48000.0, { { "d_bpm_sync", 0.0f }, { "d_length_unsynced", 0.45f } }, 120.0, 0.9 },
        { "unsynced ignores a host tempo of 90", 48000.0, { { "d_bpm_sync", 0.0f }, { "d_length_unsynced", 0.3f } }, 90.0, 0.6 },
        { "unsynced, host tempo 0", 48000.0, { { "d_bpm_sync", 0.0f }, { "d_length_unsynced", 0.3f } }, 0.0, 0.6 },
        { "unsynced, no position", 48000.0, { { "d_bpm_sync", 0.0f }, { "d_length_unsynced", 0.3f } }, std::nullopt, 0.6 },
        { "unsynced, simple (early)", 48000.0, { { "d_mode", 2.0f }, { "d_bpm_sync", 0.0f }, { "d_length_unsynced", 0.3f } }, 120.0, 0.6 * 0.875 },
        { "synced 1/4 at 120 BPM", 48000.0, { { "d_length_synced", 0.25f } }, 120.0, 0.5 },
        { "synced 1/4 at 90 BPM", 48000.0, { { "d_length_synced", 0.25f } }, 90.0, 0.25 * 4.0 * 60.0 / 90.0 },
        { "synced 1/8, host tempo 0", 48000.0, { { "d_length_synced", 0.125f } }, 0.0, 1.25 },
        { "synced 1/8, no position", 48000.0, { { "d_length_synced", 0.125f } }, std::nullopt, 1.25 },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.what << " at " << c.rate << " Hz");
        Render render (c.rate);
        for (const auto& [id, value] : c.settings)
            SetParameter (*render.processor, id, value);
        render.Isolate ("d_bypass");
        render.playHead.hasPosition = c.hostTempo.has_value();
        render.playHead.bpm = c.hostTempo.value_or (120.0);
        render.Run (Silence (render.Samples (2.5)));
        auto input = Silence (render.Samples (c.expectedSeconds + 0.1));
        input[0][0] = input[1][0] = 1.0f;
        const auto out = render.Run (input);

        const auto peak = IndexOfPeak (out[0], (size_t) render.Samples (0.005), out[0].size());
        EXPECT_GT (std::abs (out[0][peak]), 0.1f) << "no echo";
        EXPECT_NEAR ((double) peak / c.rate, c.expectedSeconds, 0.00025);
    }
}

// "Phs: Mode": the notches sweep from 100 Hz up to 18 kHz ("Up") or down, along
// lo + (hi - lo)(1000^u - 1)/999 with u running at 2 x (tempo / 240) / 4 Hz, and repeat every
// quarter cycle (1 s at 120 BPM). Two tones, 1 kHz and 1.25 kHz: a notch that moves up passes
// the lower tone first. The lag between their level dips is the curve's du between the two
// frequencies divided by the rate: +0.139 s rising, -0.139 s falling. The dips are where the
// phase of the whole four-section cascade, mixed with the input, crosses 180 degrees, which
// sections up to two octaves away help set; those move along the curve's flatter low end, and
// each section's frequency trails its target by the filters' 63.5 ms glide, differently rising
// and falling. Hence half the lag as tolerance (0.07 s), against 0.28 s between the directions.
TEST (RenderedControls, PhaserModeSetsTheSweepDirection)
{
    constexpr double rate = 48000.0, f1 = 1000.0, f2 = 1250.0;
    const auto u = [] (double f) { return std::log (1.0 + 999.0 * (f - 100.0) / (18000.0 - 100.0)) / std::log (1000.0); };
    const auto expectedLag = (u (f2) - u (f1)) / 0.25;

    for (const int mode : { 0, 1 })
    {
        Render render (rate, { { "p_mode", (float) mode } });
        render.Isolate ("p_bypass");
        const auto total = render.Samples (3.5), start = render.Samples (1.5);
        auto input = Sine (total, rate, f1, 0.25f);
        const auto second = Sine (total, rate, f2, 0.25f);
        for (size_t i = 0; i < input[0].size(); ++i)
            input[0][i] = input[1][i] = input[0][i] + second[0][i];
        const auto out = render.Run (input);

        // Levels of both tones over 20 ms windows (whole cycles of both), every 5 ms.
        const auto window = render.Samples (0.02), hop = render.Samples (0.005);
        std::vector<double> level1, level2;
        for (auto at = start; at + window <= total; at += hop)
        {
            level1.push_back (
                Db (std::abs (ToneAnalysis::MeasureToneResponse (out[0].data() + at, (size_t) window, (size_t) at, f1, rate))));
            level2.push_back (
                Db (std::abs (ToneAnalysis::MeasureToneResponse (out[0].data() + at, (size_t) window, (size_t) at, f2, rate))));
        }
        const auto mean = [] (const std::vector<double>& v) { return std::accumulate (v.begin(), v.end(), 0.0) / (double) v.size(); };
        const auto m1 = mean (level1), m2 = mean (level2);
        const int maxLag = 100; // 0.5 s
        int bestLag = 0;
        double best = -1.0e300;
        for (int lag = -maxLag; lag <= maxLag; ++lag)
        {
            double sum = 0.0;
            for (int n = maxLag; n + maxLag < (int) level1.size(); ++n)
                sum += (level1[(size_t) n] - m1) * (level2[(size_t) (n + lag)] - m2);
            if (sum > best)
                best = sum, bestLag = lag;
        }
        const auto lagSeconds = bestLag * 0.005;
        EXPECT_NEAR (lagSeconds, mode == 0 ? expectedLag : -expectedLag, 0.07) << (mode == 0 ? "Up" : "Down");
    }
}

// "Main: Soft Mode" runs a cookbook low-pass at 17.5 kHz, q 0.2. White noise in, everything else
// bypassed: the energy above 15 kHz (weighted by the measuring high-pass) falls by the filter's
// mean power response over that band, at every rate; off, nothing changes.
TEST (RenderedControls, SoftModeTakesEnergyAbove15kHzAtEveryRate)
{
    for (const double rate : kRates)
        for (const bool soft : { false, true })
        {
            Render render (rate, { { "soft_mode", soft ? 1.0f : 0.0f } });
            BypassAllEffects (*render.processor);
            auto input = Silence (render.Samples (0.5));
            juce::Random random (3);
            for (auto& ch : input)
                for (auto& x : ch)
                    x = 0.5f * (2.0f * random.nextFloat() - 1.0f);
            const auto out = render.Run (input);
            const auto n = input[0].size();
            const auto measuredDb =
                10.0 * std::log10 (EnergyAbove15kHz (out[0], 0, n / 10, n, rate) / EnergyAbove15kHz (input[0], 0, n / 10, n, rate));

            // Expected: mean over frequency of |W H|^2 / mean of |W|^2, W the measuring filter.
            const Biquad weight (Biquad::Kind::highPass, 15000.0, 0.7071, rate), lowPass (Biquad::Kind::lowPass, 17500.0, 0.2, rate);
            double weighted = 0.0, filtered = 0.0;
            for (int k = 1; k < 20000; ++k)
            {
                const auto f = rate / 2.0 * k / 20000.0;
                const auto w = std::pow (std::norm (weight.Response (f, rate)), 4.0);
                weighted += w;
                filtered += w * (soft ? std::norm (lowPass.Response (f, rate)) : 1.0);
            }
            const auto expectedDb = 10.0 * std::log10 (filtered / weighted);
            // White noise: the ratio of output to input of the same noise is the filter's response
            // weighted by that noise's spectrum; 0.3 dB covers its departure from a flat one.
            EXPECT_NEAR (measuredDb, expectedDb, 0.3) << rate << " Hz, soft " << soft;
            if (soft)
            {
                EXPECT_LT (measuredDb, -3.0) << rate << " Hz";
            }
        }
}

// Compressor attack and release in seconds at every rate. "garden of eden": attack 21.37 ms,
// release 200 ms, mix 1, side-chain band-pass at 260 Hz with q 0.495 (macro 2 at 0.5), amount 1
// (threshold -40 dB). A 1 kHz tone steps from -54 dBFS (below the threshold) to -6 dBFS and back;
// the gain, read from every sample (out = x (g x makeup + 1) / 2 for equal channels), moves in dB
// as a one-pole with the attack, then with the release time constant. Tolerance 3 %: the
// detector's 0.5 ms hold and the side-chain filter's ringing shift both curves by under a
// millisecond but leave their shape.
TEST (EveryRate, CompressorAttackAndReleaseTimeConstants)
{
    constexpr double tone = 1000.0;
    const auto makeup = std::pow (10.0, 8.0 / 20.0);
    for (const double rate : kRates)
    {
        Render render (rate, { { "scene_select", 1.0f }, { "c_threshold", 1.0f } });
        render.Isolate ("c_bypass");
        const auto quiet = render.Samples (1.0), loud = render.Samples (0.4), after = render.Samples (1.6);
        auto input = Sine (quiet + loud + after, rate, tone, 1.0f);
        for (int i = 0; i < (int) input[0].size(); ++i)
        {
            const auto a = (i >= quiet && i < quiet + loud) ? 0.5f : 0.002f;
            input[0][(size_t) i] *= a;
            input[1][(size_t) i] *= a;
        }
        const auto out = render.Run (input);

        // Gain reduction in dB, averaged per millisecond over the samples near the tone's peaks.
        const auto perMs = render.Samples (0.001);
        std::vector<double> reduction;
        for (int first = 0; first + perMs <= (int) input[0].size(); first += perMs)
        {
            double sum = 0.0, peak = 0.0;
            int count = 0;
            for (int i = first; i < first + perMs; ++i)
                peak = std::max (peak, (double) std::abs (input[0][(size_t) i]));
            for (int i = first; i < first + perMs; ++i)
                if (std::abs (input[0][(size_t) i]) > 0.5 * peak)
                {
                    const auto g = (2.0 * out[0][(size_t) i] / input[0][(size_t) i] - 1.0) / makeup;
                    sum += -Db (g), ++count;
                }
            reduction.push_back (count > 0 ? sum / count : 0.0);
        }
        const auto msQuiet = (size_t) (quiet / perMs), msLoud = (size_t) (loud / perMs);
        const auto settled = reduction[msQuiet + msLoud - 5];
        ASSERT_GT (settled, 10.0) << rate << " Hz: the loud tone is not compressed";
        const std::vector<double> attack (reduction.begin() + (long) msQuiet - 5, reduction.begin() + (long) (msQuiet + msLoud));
        const std::vector<double> release (reduction.begin() + (long) (msQuiet + msLoud) - 5, reduction.end());
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        EXPECT_NEAR (TimeConstant (attack, 0.0, settled, 0.001), 0.02137, 0.02137 * 0.03);
        EXPECT_NEAR (TimeConstant (release, settled, 0.0, 0.001), 0.200, 0.200 * 0.03);
    }
}

// "Main: Output Trim" glides in dB with a 0.1 s time constant at every rate. Everything bypassed,
// a constant input, trim from 0 to -12 dB: the per-sample step leaves the time constant within
// 0.5 / rate of 0.1 s, so 1 % is generous.
TEST (EveryRate, TrimGlidesWithATenthOfASecond)
{
    for (const double rate : kRates)
    {
        Render render (rate);
        BypassAllEffects (*render.processor);
        auto input = Silence (render.Samples (1.2));
        for (auto& ch : input)
            std::fill (ch.begin(), ch.end(), 0.5f);
        const auto at = render.Samples (0.2) / render.blockSize * render.blockSize;
        const auto out = render.Run (input, { { at, "trim", -12.0f } });
        std::vector<double> db;
        for (auto i = (size_t) at; i < out[0].size(); ++i)
            db.push_back (Db (out[0][i] / 0.5));
        EXPECT_NEAR (TimeConstant (db, 0.0, -12.0, 1.0 / rate), 0.1, 0.001) << rate << " Hz";
        EXPECT_NEAR (db.back(), -12.0, 0.01) << rate << " Hz";
    }
}

// The reverb's decay at every rate. "okinawa sunset" with macro 1 at 0 (network gain 0.45, size
// 0.5) and macro 3 at 0 (no early signal, network high-pass q 0.7 at 244.7 Hz, far below most of
// the energy): once the diffusion stages have delivered the impulse (0.6 s), every pass through a
// network line costs 20 log10(0.45) dB. A line is 0.5 x (its drawn length + 300 x 0.702 x 0.5
// samples of mean modulation) long; the drawn lengths follow from the network's seeds (11 to 22
// on a first prepare) and slots. How fast the whole tail falls depends on how evenly the feedback
// matrix spreads energy over lines of different lengths: evenly, it falls by the loop gain per
// mean length; not at all, each line falls at its own rate and the longest lines dominate the
// tail. The slope of the tail's energy (20 ms windows, 0.6 s to 1.0 s) must lie between those two
// (3 % margin for the fit of a noise-like tail), at every rate, and be the same at every rate
// within 3 %, measured against the first bound.
TEST (EveryRate, ReverbDecaySlopeFollowsTheNetworkLoopGain)
{
    const int slots[] = { 0, 2, 4, 6, 8, 10, 1, 3, 5, 7, 9, 11 };
    const auto lossDb = 20.0 * std::log10 (0.45);
    const auto fitSlope = [] (const std::vector<double>& t, const std::vector<double>& level) {
        const auto n = (double) t.size();
        const auto mt = std::accumulate (t.begin(), t.end(), 0.0) / n, ml = std::accumulate (level.begin(), level.end(), 0.0) / n;
        double sxy = 0.0, sxx = 0.0;
        for (size_t i = 0; i < t.size(); ++i)
            sxy += (t[i] - mt) * (level[i] - ml), sxx += (t[i] - mt) * (t[i] - mt);
        return sxy / sxx;
    };
    std::vector<double> relative;
    for (const double rate : kRates)
    {
        std::vector<double> lengths; // seconds
        for (int c = 0; c < 12; ++c)
        {
            std::mt19937 generator (static_cast<std::mt19937::result_type> (11 + c));
            const auto drawn = 75.0 + (125.0 / 12.0) * (slots[c] + generator() * 0x1p-32);
            lengths.push_back (0.5 * (std::ceil (drawn / 1000.0 * rate) + 300.0 * 0.702 * 0.5) / rate);
        }
        const auto evenSlope = lossDb / (std::accumulate (lengths.begin(), lengths.end(), 0.0) / 12.0);

        Render render (rate, { { "main_1", 0.0f }, { "main_3", 0.0f } });
        render.Isolate ("r_bypass");
        render.Run (Silence (render.Samples (1.0)));
        auto input = Silence (render.Samples (1.0));
        input[0][0] = input[1][0] = 1.0f;
        const auto out = render.Run (input);

        std::vector<double> t, level, separate;
        const auto window = render.Samples (0.02);
        for (auto at = render.Samples (0.6); at + window <= render.Samples (1.0); at += window)
        {
            t.push_back ((at + window / 2) / rate);
            level.push_back (
                10.0
                * std::log10 (Energy (out[0], (size_t) at, (size_t) (at + window)) + Energy (out[1], (size_t) at, (size_t) (at + window))));
            double sum = 0.0;
            for (const auto length : lengths)
                sum += std::pow (10.0, lossDb * t.back() / length / 10.0);
            separate.push_back (10.0 * std::log10 (sum));
        }
        const auto slope = fitSlope (t, level), separateSlope = fitSlope (t, separate);
        SCOPED_TRACE (testing::Message() << rate << " Hz: " << slope << " dB/s, between " << separateSlope << " and " << evenSlope);
        EXPECT_LT (slope, separateSlope * 0.97);
        EXPECT_GT (slope, evenSlope * 1.03);
        relative.push_back (slope / evenSlope);
    }
    // The same network in seconds at every rate: its lengths are drawn in milliseconds.
    for (size_t i = 0; i < relative.size(); ++i)
        EXPECT_NEAR (relative[i], relative[1], 0.03) << kRates[i] << " Hz against 48 kHz";
}
