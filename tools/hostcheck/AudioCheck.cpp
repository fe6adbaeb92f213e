#include "Checks.h"

#include "PluginParameters.h"
#include "Report.h"
#include "TestSignal.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

// The hosted plug-in must sound like the chain itself: the same input and settings through
// lunavere-render (our offline host, which links the chain directly) give the reference. With the
// reverb bypassed the chain is deterministic and the two must agree sample for sample; with it on
// (its line lengths are drawn anew by every instance) the levels must agree. A plug-in that
// passed its input through, or a gain fault, fails here.

namespace
{
/** Parameter ID of the render tool and display name of the hosted parameter, with the value in
    its own units and the normalised value a host sends. */
struct AudioSetting
{
    const char* id;
    const char* name;
    const char* text;
    float normalised;
};

struct AudioCase
{
    const char* what;
    std::vector<AudioSetting> settings;
    bool exact;
};

constexpr int kAudioBlock = 512;
// Every instance draws its own reverb line lengths; over 12 seeds the level of this input varied
// by 3 dB from one draw to the next. Twice that still fails a gain fault of a few dB and more.
constexpr double kReverbLevelSpreadDb = 6.0;
// Measured: defaults 0.2 dB above the input, the "garden of eden" case with -6 dB trim 5.4 below.
constexpr double kLevelBelowInputDb = 12.0, kLevelAboveInputDb = 6.0;
constexpr double kAudioRate = 48000.0;

juce::AudioBuffer<float> MakeTestInput (int numSamples)
{
    juce::AudioBuffer<float> input (2, numSamples);
    TestSignal signal (kAudioRate, 5);
    signal.Fill (input, numSamples);
    return input;
}

bool WriteWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    juce::WavAudioFormat wav; // 32 bits: IEEE float samples, so the input reaches both hosts unchanged
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), kAudioRate, 2, 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) && writer->flush();
}

std::optional<juce::AudioBuffer<float>> ReadWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return std::nullopt;
    juce::AudioBuffer<float> audio (2, static_cast<int> (reader->lengthInSamples));
    if (! reader->read (&audio, 0, audio.getNumSamples(), 0, true, true))
        return std::nullopt;
    return audio;
}

double RmsDb (const juce::AudioBuffer<float>& audio, int start)
{
    double sum = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = start; i < audio.getNumSamples(); ++i)
            sum += static_cast<double> (audio.getSample (ch, i)) * audio.getSample (ch, i);
    return 10.0 * std::log10 (std::max (1.0e-30, sum / (2.0 * (audio.getNumSamples() - start))));
}
} // namespace

void CheckAudio (Host& host)
{
    const juce::File render (juce::SystemStats::getEnvironmentVariable ("LUNAVERE_RENDER", {}));
    if (! render.existsAsFile())
    {
        Report (false, "audio: the in-process reference renderer (LUNAVERE_RENDER) is missing", render.getFullPathName());
        return;
    }
    const auto folder = juce::File::createTempFile ("lunavere-hostcheck-audio");
    folder.createDirectory();
    const auto input = MakeTestInput (kAudioBlock * 375); // 4 s
    const auto inputFile = folder.getChildFile ("input.wav");
    if (! WriteWav (inputFile, input))
    {
        Report (false, "audio: cannot write the test input", inputFile.getFullPathName());
        folder.deleteRecursively();
        return;
    }

    const AudioCase cases[] = {
        { "defaults without the reverb", { { "r_bypass", "Rvb: Bypass", "1", 1.0f } }, true },
        { "garden of eden, Ping-Pong, soft mode, trim -6 dB, macros moved, without the reverb",
          { { "r_bypass", "Rvb: Bypass", "1", 1.0f },
            { "scene_select", "Main: Scene Select", "1", 1.0f },
            { "d_mode", "Dly: Mode", "3", 1.0f },
            { "soft_mode", "Main: Soft Mode", "1", 1.0f },
            { "trim", "Main: Output Trim", "-6", 0.25f },
            { "main_1", "Main: Parameter 1", "0.25", 0.25f },
            { "main_2", "Main: Parameter 2", "0.75", 0.75f },
            { "p_mode", "Phs: Mode", "1", 1.0f } },
          true },
        { "defaults with the reverb (level)", {}, false },
    };

    for (const auto& c : cases)
    {
        // The reference.
        juce::StringArray arguments {
            render.getFullPathName(), "--tempo", "0", "--block", juce::String (kAudioBlock), "--tail", "0", "--bits", "32"
        };
        for (const auto& setting : c.settings)
            arguments.addArray ({ "--set", juce::String (setting.id) + "=" + setting.text });
        const auto referenceFile = folder.getChildFile ("reference.wav");
        arguments.addArray ({ inputFile.getFullPathName(), referenceFile.getFullPathName() });
        juce::ChildProcess child;
        const auto started = child.start (arguments);
        const auto output = started ? child.readAllProcessOutput() : juce::String();
        const auto reference = started && child.getExitCode() == 0 ? ReadWav (referenceFile) : std::nullopt;
        if (! reference || reference->getNumSamples() != input.getNumSamples())
        {
            Report (false, juce::String ("audio, ") + c.what + ": no reference render", output.trim());
            continue;
        }

        // The hosted plug-in, offline like the renderer, in blocks of the same size.
        auto instance = host.Create (kAudioRate, kAudioBlock);
        if (instance == nullptr)
            continue;
        bool allSet = true;
        for (const auto& setting : c.settings)
        {
            if (auto* p = FindParameter (*instance, setting.name))
                p->setValueNotifyingHost (setting.normalised);
            else
                allSet = false;
        }
        instance->setNonRealtime (true);
        instance->prepareToPlay (kAudioRate, kAudioBlock);
        juce::AudioBuffer<float> hosted (input);
        juce::MidiBuffer midi;
        for (int start = 0; start < hosted.getNumSamples(); start += kAudioBlock)
        {
            juce::AudioBuffer<float> block (hosted.getArrayOfWritePointers(), 2, start, kAudioBlock);
            instance->processBlock (block, midi);
        }
        instance->releaseResources();

        const auto inputDb = RmsDb (input, 0);
        const auto referenceDb = RmsDb (*reference, kAudioBlock * 100);
        const auto hostedDb = RmsDb (hosted, kAudioBlock * 100);
        float largestDifference = 0.0f, differenceFromInput = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < hosted.getNumSamples(); ++i)
            {
                largestDifference = std::max (largestDifference, std::abs (hosted.getSample (ch, i) - reference->getSample (ch, i)));
                differenceFromInput = std::max (differenceFromInput, std::abs (hosted.getSample (ch, i) - input.getSample (ch, i)));
            }
        const auto detail = "hosted " + juce::String (hostedDb, 2) + " dB RMS, in-process " + juce::String (referenceDb, 2) + " dB, input "
                            + juce::String (inputDb, 2) + " dB; largest sample difference " + juce::String (largestDifference, 9)
                            + ", from the input " + juce::String (differenceFromInput, 3);
        const auto processed = differenceFromInput > 0.01f; // not a pass-through
        // The chain's compressors hold this input near its own level (the trim here moves it
        // down by 6 dB at most): a gain fault shared by both renders still fails here.
        const auto plausible = hostedDb > inputDb - kLevelBelowInputDb && hostedDb < inputDb + kLevelAboveInputDb;
        const auto ok = allSet && processed && plausible
                        && (c.exact ? largestDifference <= 1.0e-6f : std::abs (hostedDb - referenceDb) <= kReverbLevelSpreadDb);
        Report (ok, juce::String ("audio, ") + c.what + (c.exact ? ": the same samples as in-process" : ": the same level as in-process"),
                (allSet ? "" : "a parameter was not found; ") + detail);
    }
    folder.deleteRecursively();
}
