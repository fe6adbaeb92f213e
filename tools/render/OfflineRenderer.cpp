/*
 * Reads a WAV file, runs it through the processor in blocks and writes a stereo WAV while
 * measuring its peak and RMS level. Opening must succeed first, because rendering takes its sample
 * rate, channel count and length from the reader that opening leaves behind. Both writing paths
 * fill a temporary file, close it and only then move it to the requested name. Errors travel back
 * as text, and an empty string means success.
 */
#include "OfflineRenderer.h"

#include <unistd.h>

#include "OfflinePlayHead.h"

namespace
{
/** A temporary file next to the target, renamed over it once complete. */
juce::File TemporaryFor (const juce::File& output)
{
    // A sibling stays in the target's folder, so the final move need not copy between disks. The
    // random suffix keeps two renders to the same target apart.
    return output.getSiblingFile ("." + output.getFileName() + ".part-"
                                  + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
}

// Makes a two-channel WAV writer, or returns null with the reason in `error`.
std::unique_ptr<juce::AudioFormatWriter> CreateWriter (const juce::File& file, double sampleRate, int bits, juce::String& error)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
    {
        error = "cannot write " + file.getFullPathName() + ": " + stream->getStatus().getErrorMessage();
        return {};
    }
    juce::WavAudioFormat wav;
    // The writer takes over the stream only if it is created; on null the unique_ptr still owns
    // and frees it.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, bits, {}, 0));
    if (writer == nullptr)
    {
        error = "cannot create a " + juce::String (bits) + "-bit WAV writer at " + juce::String (sampleRate) + " Hz";
        return {};
    }
    stream.release(); // now owned by the writer
    return writer;
}

// Draws a 40-character bar on stderr, redrawn in place by the carriage return. An empty total
// switches it off, which also avoids dividing by zero.
class ProgressBar
{
public:
    ProgressBar (bool enabled, juce::int64 total)
        : active (enabled && total > 0),
          totalSamples (total)
    {
    }

    void Update (juce::int64 done)
    {
        if (! active)
            return;
        const auto percent = static_cast<int> (100 * done / totalSamples);
        // Redraws only when the whole percentage changes, not on each block. Starting from -1 lets
        // 0% be drawn.
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        // At 50% this gives 20 filled and 20 empty places.
        const auto filled = percent * 40 / 100;
        std::fprintf (stderr, "\r[%s%s] %3d%%", std::string ((size_t) filled, '#').c_str(),
                      std::string ((size_t) (40 - filled), '.').c_str(), percent);
        std::fflush (stderr);
    }

    ~ProgressBar()
    {
        if (active)
            std::fprintf (stderr, "\n");
    }

private:
    bool active;
    juce::int64 totalSamples;
    int lastPercent = -1;
};
} // namespace

juce::String OfflineRenderer::Open (const juce::File& input)
{
    if (! input.existsAsFile())
        return "cannot read " + input.getFullPathName() + ": no such file";

    auto stream = input.createInputStream();
    if (stream == nullptr)
        return "cannot read " + input.getFullPathName();

    juce::WavAudioFormat wav;
    // The reader owns the stream from here, and `true` has it deleted if the file cannot be
    // parsed.
    reader.reset (wav.createReaderFor (stream.release(), true));
    if (reader == nullptr)
        return input.getFullPathName() + " is not a WAV file that can be read (PCM or float WAV expected)";
    if (reader->numChannels < 1 || reader->sampleRate < 8000.0 || reader->sampleRate > 768000.0)
    {
        // Dropping the reader makes the sample rate read as 0 again, as if nothing had been
        // opened.
        reader.reset();
        return input.getFullPathName() + " has an unsupported channel count or sample rate";
    }
    return {};
}

juce::String OfflineRenderer::Render (const juce::File& output, const Settings& settings, Levels& levels)
{
    jassert (reader != nullptr);
    const auto sampleRate = reader->sampleRate;
    // Inputs with more than two channels contribute only their first two.
    const auto inputChannels = static_cast<int> (std::min (2u, reader->numChannels));
    const auto blockSize = settings.blockSize;

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (inputChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);

    OfflinePlayHead playHead (settings.tempo, settings.playing, sampleRate);
    processor.setPlayHead (&playHead);
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    // The layout, play head, offline mode and rate are set before this call, so the plug-in can
    // take them into account while preparing.
    processor.prepareToPlay (sampleRate, blockSize);

    const auto temporary = TemporaryFor (output);
    juce::String error;
    auto writer = CreateWriter (temporary, sampleRate, settings.bits, error);
    if (writer == nullptr)
        return error;

    const auto inputLength = reader->lengthInSamples;
    // The tail continues with silent input so that echoes and reverb can ring out: 2 seconds at 48
    // kHz add 96000 samples.
    const auto totalLength = inputLength + static_cast<juce::int64> (std::llround (settings.tailSeconds * sampleRate));
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    ProgressBar progress (settings.showProgress, totalLength);
    double sumOfSquares = 0.0;
    float peak = 0.0f;

    for (juce::int64 position = 0; position < totalLength; position += blockSize)
    {
        // The last block may be shorter: 1000 samples in blocks of 512 give 512 and then 488.
        const auto n = static_cast<int> (std::min<juce::int64> (blockSize, totalLength - position));
        // The final `true` shrinks the buffer without reallocating, and the plug-in sees exactly n
        // samples.
        buffer.setSize (2, n, false, false, true);
        // Leaves silence wherever the read below writes nothing: the tail, the rest of a block in
        // which the input ends, and the second channel of a mono input.
        buffer.clear();
        if (position < inputLength)
            reader->read (buffer.getArrayOfWritePointers(), inputChannels, position,
                          static_cast<int> (std::min<juce::int64> (n, inputLength - position)));

        processor.processBlock (buffer, midi);
        // Moves on only after processing, so the plug-in is told the position of the block's first
        // sample.
        playHead.Advance (n);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* samples = buffer.getReadPointer (ch);
            for (int i = 0; i < n; ++i)
            {
                sumOfSquares += static_cast<double> (samples[i]) * samples[i];
                peak = std::max (peak, std::abs (samples[i]));
            }
        }
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, n))
        {
            // Closes the file before it is deleted.
            writer.reset();
            temporary.deleteFile();
            return "cannot write " + output.getFullPathName() + " (disk full?)";
        }
        progress.Update (position + n);
    }

    processor.releaseResources();
    processor.setPlayHead (nullptr);

    if (! writer->flush())
        error = "cannot write " + output.getFullPathName();
    // Destroying the writer finishes and closes the file, which has to happen before the move.
    writer.reset();
    if (error.isEmpty() && ! temporary.moveFileTo (output))
        error = "cannot create " + output.getFullPathName();
    if (error.isNotEmpty())
    {
        temporary.deleteFile();
        return error;
    }

    levels.seconds = static_cast<double> (totalLength) / sampleRate;
    levels.peakDb = ToDb (peak);
    // The sum covers both channels, hence the factor 2. A constant level of 0.5 gives a mean
    // square of 0.25 and about -6 dB; an empty render reports the -100 dB floor.
    levels.rmsDb = totalLength > 0 ? ToDb (std::sqrt (sumOfSquares / (2.0 * static_cast<double> (totalLength)))) : -100.0f;
    return {};
}

juce::String OfflineRenderer::WriteWav (const juce::File& output, const juce::AudioBuffer<float>& buffer, double sampleRate, int bits)
{
    const auto temporary = TemporaryFor (output);
    juce::String error;
    auto writer = CreateWriter (temporary, sampleRate, bits, error);
    if (writer == nullptr)
        return error;
    // The flush is tried only if the samples were written, and either failure discards the
    // temporary file below.
    const auto ok = writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()) && writer->flush();
    writer.reset();
    if (! ok || ! temporary.moveFileTo (output))
    {
        temporary.deleteFile();
        return "cannot write " + output.getFullPathName();
    }
    return {};
}
