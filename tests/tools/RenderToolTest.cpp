/*
 * The tests start the render program as a child process and judge it by its exit code, its printed
 * text and the files it writes. The fixture gives each test its own scratch folder, puts generated
 * sine waves there as input and reads rendered files back as float buffers, so levels can be
 * compared in decibels. Cases that must succeed assert exit code 0 before they open any output,
 * because later checks depend on that file. The folder and everything in it go away after each
 * test, so no test sees another's files.
 */
#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include "support/ChildRun.h"

// Drives the lunavere-render binary as a user would, through its command line.
namespace
{
// The program path has to be the first element and the arguments follow in the order given, since
// input and output are told apart by position.
ChildRun Render (const juce::StringArray& arguments)
{
    juce::StringArray command { LUNAVERE_RENDER_BINARY };
    command.addArray (arguments);
    return RunChild (command);
}

class RenderTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile only picks an unused name and creates nothing, so the folder has to be
        // made separately. If that fails, the fatal assertion keeps the test body from running.
        directory = juce::File::createTempFile ("lunavere-render-test");
        ASSERT_TRUE (directory.createDirectory());
    }
    // GoogleTest calls this even when an ASSERT ended the test early, so failed runs clean up too.
    void TearDown() override { directory.deleteRecursively(); }

    // Every channel gets the same sine, with `amplitude` as its peak. The length is in frames at
    // 48 kHz: 2.0 s gives 96000 and 0.1 s gives 4800. Use a new name for each file, because
    // FileOutputStream appends to one that exists.
    juce::File WriteSine (const juce::String& name, double frequency, float amplitude, double seconds, int channels = 2)
    {
        const auto file = directory.getChildFile (name);
        juce::AudioBuffer<float> buffer (channels, static_cast<int> (seconds * 48000.0));
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i,
                                  amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * i / 48000.0)));
        // At 32 bits JUCE writes float samples, so the input carries no integer rounding. The
        // writer owns the stream and completes the file when it is destroyed on return, before the
        // caller can use the path.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, (unsigned) channels, 32, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return file;
    }

    // A file that is not readable as WAV gives an empty buffer and leaves `sampleRate` and `bits`
    // untouched, so callers set those to 0 first and assert the channel count before measuring.
    static juce::AudioBuffer<float> Read (const juce::File& file, double* sampleRate = nullptr, int* bits = nullptr)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
        // Integer samples are converted to float here, so 16, 24 and 32 bit files come back on the
        // same scale and share one level measurement.
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        if (sampleRate != nullptr)
            *sampleRate = reader->sampleRate;
        if (bits != nullptr)
            *bits = (int) reader->bitsPerSample;
        return buffer;
    }

    // A sine of peak 0.25 has an RMS of 0.25 / sqrt (2) = 0.177, about -15.05 dB. The -200 floor
    // keeps silence finite and lies below JUCE's default of -100.
    static double RmsDb (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
    {
        return juce::Decibels::gainToDecibels ((double) buffer.getRMSLevel (channel, start, length), -200.0);
    }

    juce::File directory;
};

// clang-format off
const juce::StringArray kBypassAll { "--set", "c_bypass=1", "--set", "d_bypass=true", "--set", "mc_bypass=1",
                                     "--set", "p_bypass=1", "--set", "r_bypass=1" };
// clang-format on
} // namespace

TEST_F (RenderTool, ListsTheParametersInHostOrder)
{
    const auto run = Render ({ "--list-params" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // Trimming keeps blank space at either end of the output from affecting the line count.
    const auto lines = juce::StringArray::fromLines (run.output.trim());
    // The indices below count from zero, so 21 is the last line. Adding or moving a parameter
    // means updating both this count and those positions.
    ASSERT_EQ (lines.size(), 22);
    EXPECT_TRUE (lines[0].contains ("c_threshold"));
    EXPECT_TRUE (lines[3].contains ("\"Simple (early)\""));
    EXPECT_TRUE (lines[19].contains ("trim") && lines[19].contains ("-12 .. 12 dB"));
    EXPECT_TRUE (lines[21].contains ("soft_mode"));
}

TEST_F (RenderTool, TrimOfMinusTwelveIsTwelveDbQuieterOnceSettled)
{
    const auto input = WriteSine ("sine.wav", 1000.0, 0.25f, 2.0);
    const auto output = directory.getChildFile ("out.wav");
    auto arguments = kBypassAll;
    // With the other stages bypassed, trim is the only change under test. A tail of 0 makes the
    // output as long as the input, which the sample count check relies on.
    arguments.addArray ({ "--set", "trim=-12", "--tail", "0", input.getFullPathName(), output.getFullPathName() });
    const auto run = Render (arguments);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    double sampleRate = 0.0;
    int bits = 0;
    const auto in = Read (input);
    const auto out = Read (output, &sampleRate, &bits);
    ASSERT_EQ (out.getNumChannels(), 2);
    ASSERT_EQ (out.getNumSamples(), in.getNumSamples());
    EXPECT_EQ (sampleRate, 48000.0);
    EXPECT_EQ (bits, 32);
    // Comparing with the input cancels its own level: about -15.05 dB goes in and -27.05 dB should
    // come out.
    for (int ch = 0; ch < 2; ++ch) // the last second, well after the 0.1 s glide
        EXPECT_NEAR (RmsDb (out, ch, 48000, 48000) - RmsDb (in, ch, 48000, 48000), -12.0, 0.01);
}

// The first run sets values and saves them, the second loads that state and saves it again. Equal
// bytes mean that nothing was lost or altered on the way.
TEST_F (RenderTool, SavedStateRestoresEveryValue)
{
    const auto input = WriteSine ("sine.wav", 440.0, 0.1f, 0.1);
    const auto first = directory.getChildFile ("first.state");
    const auto second = directory.getChildFile ("second.state");
    const auto out = directory.getChildFile ("out.wav").getFullPathName();

    auto run = Render ({ "--set",
                         "d_mode=Ping-Pong",
                         "--set",
                         "scene_select=garden of eden",
                         "--set",
                         "trim=-4.5",
                         "--set",
                         "main_2=0.8",
                         "--set",
                         "d_bpm_sync=false",
                         "--set",
                         "d_length_synced=0.375",
                         "--set",
                         "v_processing_parameter=0",
                         "--save-state",
                         first.getFullPathName(),
                         "--tail",
                         "0",
                         input.getFullPathName(),
                         out });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // No --set here: any value that differs from its default can reach the second file only
    // through the first.
    run = Render (
        { "--state", first.getFullPathName(), "--save-state", second.getFullPathName(), "--tail", "0", input.getFullPathName(), out });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    juce::MemoryBlock a, b;
    ASSERT_TRUE (first.loadFileAsData (a));
    ASSERT_TRUE (second.loadFileAsData (b));
    EXPECT_EQ (a, b);
    // The XML text starts after eight leading bytes. No length is passed, so reading stops at the
    // terminating zero. These checks matter because two files full of defaults would also be
    // equal.
    const auto xml = juce::String::fromUTF8 (static_cast<const char*> (a.getData()) + 8);
    // A choice is set by name but saved as a number: Ping-Pong becomes 3.0.
    EXPECT_TRUE (xml.contains ("id=\"d_mode\" value=\"3.0\"")) << xml;
    EXPECT_TRUE (xml.contains ("id=\"trim\" value=\"-4.5\"")) << xml;
}

// Bad arguments must exit with 2 and unusable files with 1, each with a message that names the
// problem.
TEST_F (RenderTool, RefusesBadArgumentsAndBadInputWithoutLeavingFiles)
{
    const auto input = WriteSine ("sine.wav", 440.0, 0.1f, 0.1);
    const auto notWav = directory.getChildFile ("text.wav");
    notWav.replaceWithText ("this is not audio");
    const auto out = directory.getChildFile ("out.wav");
    const auto garbageState = directory.getChildFile ("garbage.state");
    garbageState.replaceWithText ("this is not a saved state");
    const auto emptyState = directory.getChildFile ("empty.state");
    // This makes a file of zero length, which must be reported as a bad state and not as an
    // unreadable one, unlike the missing file and the folder below.
    emptyState.create();

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
        // Text that must appear somewhere in the output, not the whole message.
        const char* mentions;
    };
    const Case cases[] = {
        { { "--set", "nonsense=1", input.getFullPathName(), out.getFullPathName() }, 2, "valid IDs: c_threshold" },
        { { "--set", "trim=20", input.getFullPathName(), out.getFullPathName() }, 2, "-12 to 12" },
        { { "--set", "main_1=abc", input.getFullPathName(), out.getFullPathName() }, 2, "0 to 1" },
        { { "--set", "d_mode=Triple", input.getFullPathName(), out.getFullPathName() }, 2, "Ping-Pong" },
        { { "--set", "soft_mode=maybe", input.getFullPathName(), out.getFullPathName() }, 2, "true or false" },
        { { "--bits", "12", input.getFullPathName(), out.getFullPathName() }, 2, "16, 24 or 32" },
        { { input.getFullPathName() }, 2, "OUTPUT" },
        { { "--frobnicate", input.getFullPathName(), out.getFullPathName() }, 2, "unknown option" },
        { { notWav.getFullPathName(), out.getFullPathName() }, 1, "not a WAV" },
        { { directory.getChildFile ("missing.wav").getFullPathName(), out.getFullPathName() }, 1, "no such file" },
        { { input.getFullPathName(), directory.getChildFile ("no/such/dir/out.wav").getFullPathName() }, 1, "cannot write" },
        { { "--state", garbageState.getFullPathName(), input.getFullPathName(), out.getFullPathName() }, 1, "not a Lunavere state" },
        { { "--state", emptyState.getFullPathName(), input.getFullPathName(), out.getFullPathName() }, 1, "not a Lunavere state" },
        { { "--state", directory.getFullPathName(), input.getFullPathName(), out.getFullPathName() }, 1, "cannot read state" },
        { { "--state", directory.getChildFile ("missing.state").getFullPathName(), input.getFullPathName(), out.getFullPathName() },
          1,
          "cannot read state" },
    };
    for (const auto& c : cases)
    {
        const auto run = Render (c.arguments);
        EXPECT_EQ (run.exitCode, c.exitCode) << c.arguments.joinIntoString (" ") << "\n" << run.output;
        EXPECT_TRUE (run.output.contains (c.mentions)) << c.arguments.joinIntoString (" ") << "\n" << run.output;
        // Checked after each case, since all but one of the cases that name an output use this
        // same path.
        EXPECT_FALSE (out.exists());
    }
    // The four are sine.wav, text.wav, garbage.state and empty.state. Counting also catches
    // leftovers under names other than out.wav.
    EXPECT_EQ (directory.getNumberOfChildFiles (juce::File::findFiles), 4); // no partial files left behind
}

TEST_F (RenderTool, MonoInputBecomesStereoAndBitDepthsAreHonoured)
{
    const auto input = WriteSine ("mono.wav", 500.0, 0.3f, 0.5, 1);
    for (auto bits : { 16, 24 })
    {
        const auto output = directory.getChildFile ("out" + juce::String (bits) + ".wav");
        auto arguments = kBypassAll;
        arguments.addArray ({ "--bits", juce::String (bits), "--tail", "0.25", input.getFullPathName(), output.getFullPathName() });
        const auto run = Render (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        int readBits = 0;
        const auto out = Read (output, nullptr, &readBits);
        EXPECT_EQ (readBits, bits);
        ASSERT_EQ (out.getNumChannels(), 2);
        EXPECT_EQ (out.getNumSamples(), 36000); // 0.5 s of input and 0.25 s of tail
        // Only the first 24000 frames are measured, the 0.5 s of input, because the tail would
        // pull the average down.
        EXPECT_NEAR (RmsDb (out, 0, 0, 24000), RmsDb (out, 1, 0, 24000), 0.01);
        // The mono signal must reach each side at full level: 0.3 / sqrt (2) = 0.212, about -13.47
        // dB.
        EXPECT_NEAR (RmsDb (out, 0, 0, 24000), juce::Decibels::gainToDecibels (0.3 / std::sqrt (2.0)), 0.05);
    }
}

TEST_F (RenderTool, SeededRendersRepeatAndTheDefaultTailLetsEchoesRingOut)
{
    const auto input = WriteSine ("burst.wav", 300.0, 0.3f, 0.25);
    const auto a = directory.getChildFile ("a.wav");
    const auto b = directory.getChildFile ("b.wav");
    for (const auto& out : { a, b })
    {
        // Nothing is bypassed here, and the fixed seed is what lets two separate processes give
        // byte-identical files.
        const auto run = Render ({ "--seed", "7", "--set", "scene_select=garden of eden", input.getFullPathName(), out.getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.output;
    }
    juce::MemoryBlock first, second;
    ASSERT_TRUE (a.loadFileAsData (first));
    ASSERT_TRUE (b.loadFileAsData (second));
    EXPECT_EQ (first, second);

    // Without --tail the render runs on for the tail the plug-in reports, and the echoes do sound
    // after the input has ended.
    const auto out = Read (a);
    // The input is only 12000 frames long, so a length above 240000 has to come from the tail.
    EXPECT_GT (out.getNumSamples(), 48000 * 5);
    // The window runs from 1 s to 2 s and so starts 0.75 s after the input has ended.
    EXPECT_GT (RmsDb (out, 0, 48000, 48000), -60.0);
}
