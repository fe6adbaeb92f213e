#include "PluginProcessor.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "dsp/SampleChecks.h"
#include "dsp/SampleKernels.h"
#include "editor/PluginEditor.h"
#include "EmbeddedResources.h"

const juce::Identifier AudioPluginAudioProcessor::kParameterIdentifier { "lnvr_parameters" };

namespace
{
const juce::Identifier kStateIdentifier { "lnvr_state" };
const juce::Identifier kTooltipsEnabledKey { "tooltips_enabled" };
const juce::Identifier kEditorWidthKey { "editor_width" };

constexpr float kSilenceDb = -100.0f;

// Above this a host tempo is a fault, not music (and would sweep the phaser faster than audio).
constexpr double kMaximumHostTempo = 1000.0;

/** The host's tempo in BPM, or 0 ("no tempo") when it reports none or one no song can have:
    zero, negative, NaN, infinite or above kMaximumHostTempo. A single NaN would otherwise stick
    in the phaser's LFO phase and mute every block after it. */
float UsableTempo (const juce::Optional<double>& bpm) noexcept
{
    if (! bpm.hasValue() || ! std::isfinite (*bpm) || *bpm <= 0.0 || *bpm > kMaximumHostTempo)
        return 0.0f;
    return static_cast<float> (*bpm);
}

/** Largest absolute sample over the first min(n, 32) samples of every channel. */
float ScopePeakOf (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto n = std::min<size_t> (block.getNumSamples(), 32);
    float peak = 0.0f;
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        peak = SampleKernels::PeakMagnitude (block.getChannelPointer (ch), peak, n);
    return peak;
}

// 10 log10 of the mean square is 20 log10 of the RMS, without the square root, and in single
// precision, which a meter cannot tell from double: it runs for every block and channel, 3000
// times a second each with blocks of 32 samples.
float RmsDb (const float* samples, int n) noexcept
{
    const auto meanSquare = static_cast<float> (SampleKernels::SumOfSquares (samples, static_cast<std::size_t> (n)) / n);
    if (! (meanSquare > 0.0f))
        return kSilenceDb;
    return std::max (kSilenceDb, 10.0f * std::log10 (meanSquare));
}

/** True when `text` is well-formed UTF-8 up to `length` bytes or its first zero byte: every
    continuation byte present, no overlong forms, surrogates or code points above U+10FFFF. */
bool IsStrictUtf8 (const unsigned char* text, int length) noexcept
{
    for (int i = 0; i < length; ++i)
    {
        const auto lead = text[i];
        if (lead == 0)
            return true;
        if (lead < 0x80)
            continue;

        int extra = 0;
        unsigned char low = 0x80, high = 0xbf; // allowed range of the first continuation byte
        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            extra = 2;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            extra = 3;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return false;

        for (int k = 1; k <= extra; ++k)
        {
            if (i + k >= length)
                return false;
            const auto c = text[i + k];
            if (k == 1 ? (c < low || c > high) : (c & 0xc0) != 0x80)
                return false;
        }
        i += extra;
    }
    return true;
}

/** The XML text of a state blob must be well-formed UTF-8: the framework's parser reads past the
    end of text that is not (a damaged or hostile project file). */
bool HasValidXmlText (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return false;
    const auto* bytes = static_cast<const unsigned char*> (data);
    const auto stored = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));
    const auto length = std::min (sizeInBytes - 8, stored);
    if (length <= 0 || ! IsStrictUtf8 (bytes + 8, length))
        return false;

    // Our blobs hold one XML declaration at the start and plain elements after it (a '<' inside a
    // value is written as an entity). Declarations, DOCTYPEs, comments or CDATA further in only
    // come from damaged files, and some of them send the framework's parser into an endless loop.
    const auto* start = reinterpret_cast<const char*> (bytes + 8);
    const auto* zero = static_cast<const char*> (std::memchr (start, 0, static_cast<size_t> (length)));
    const auto text = std::string_view (start, zero != nullptr ? static_cast<size_t> (zero - start) : static_cast<size_t> (length));
    const auto body = text.find ("?>") == std::string_view::npos ? text : text.substr (text.find ("?>") + 2);
    return body.find ("<?") == std::string_view::npos && body.find ("<!") == std::string_view::npos;
}

/** Number text as our blobs hold it ("0.5", "-12.0", "1e-05", "1348"): an optional sign, at most
    nine digits before the point and 32 after it, an exponent of at most three digits, nothing
    else. The framework's number parsers overflow a signed int on longer exponents or integers
    (undefined behaviour, reached with a damaged or hostile project file). */
bool IsPlainNumber (const juce::var& value)
{
    if (! value.isString())
        return value.isInt() || value.isInt64() || value.isDouble() || value.isBool();

    const auto string = value.toString();
    const auto text = std::string_view (string.toRawUTF8());
    std::size_t i = 0;
    const auto digits = [&] {
        const auto start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - start;
    };

    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    const auto whole = digits();
    std::size_t fraction = 0;
    if (i < text.size() && text[i] == '.')
    {
        ++i;
        fraction = digits();
    }
    if (whole + fraction == 0 || whole > 9 || fraction > 32)
        return false;

    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        const auto exponent = digits();
        if (exponent == 0 || exponent > 3)
            return false;
    }
    return i == text.size();
}

bool IsPlainAndFinite (const juce::var* value)
{
    return value == nullptr || (IsPlainNumber (*value) && std::isfinite (static_cast<double> (*value)));
}

/** True when every parameter value of the state is plain number text of a finite value; a state
    carrying NaN or infinity would otherwise reach the audio thread through the parameters. */
bool HasOnlyPlainFiniteValues (const juce::ValueTree& tree)
{
    for (const auto& child : tree)
        if (! IsPlainAndFinite (child.getPropertyPointer ("value")))
            return false;
    return true;
}

/** Removes an editor preference (the window width, the tooltip switch) that is not plain finite
    number text: the window then starts with its default, and the project's parameter values,
    which matter far more, are still restored. */
void DropDamagedEditorPreferences (juce::ValueTree& tree)
{
    for (const auto& key : { kEditorWidthKey, kTooltipsEnabledKey })
        if (! IsPlainAndFinite (tree.getPropertyPointer (key)))
            tree.removeProperty (key, nullptr);
}
} // namespace

AudioPluginAudioProcessor::AudioPluginAudioProcessor()
    : juce::AudioProcessor (MakeBusesProperties()),
      notificationQueue (*this),
      audioGraph (parameterTree, notificationQueue),
      valueTreeState (*this, nullptr, kParameterIdentifier, MakeParameterLayout())
{
    LoadLogoSound();
}

AudioPluginAudioProcessor::~AudioPluginAudioProcessor()
{
    // Our look stays the framework's default after an editor closes; it must not outlive us there.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void AudioPluginAudioProcessor::LoadLogoSound()
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto stream = std::make_unique<juce::MemoryInputStream> (assets_vectorscope_logo_wav,
                                                             static_cast<size_t> (assets_vectorscope_logo_wav_size), false);
    if (auto* reader = formats.createReaderFor (std::move (stream)))
    {
        logoSource = std::make_unique<juce::AudioFormatReaderSource> (reader, true);
        logoSource->setLooping (false);
    }
}

juce::AudioProcessor::BusesProperties AudioPluginAudioProcessor::MakeBusesProperties()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

juce::AudioProcessorValueTreeState::ParameterLayout AudioPluginAudioProcessor::MakeParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    parameterTree = CreateParameterTree (layout);
    return layout;
}

const juce::String AudioPluginAudioProcessor::getName() const
{
    return "Lunavere";
}

void AudioPluginAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    preparedBlockSize = std::max (1, maximumBlockSize);
    const juce::dsp::ProcessSpec spec { sampleRate, static_cast<juce::uint32> (preparedBlockSize),
                                        static_cast<juce::uint32> (std::max (1, getTotalNumOutputChannels())) };
    audioGraph.prepare (spec);
    trimSmoother.sampleRate = sampleRate;
    vectorscopeController.sampleRate = static_cast<float> (sampleRate);

    if (logoSource != nullptr)
        logoSource->prepareToPlay (maximumBlockSize, sampleRate);
    if (logoBuffer.getNumChannels() != 2 || logoBuffer.getNumSamples() != preparedBlockSize)
        logoBuffer.setSize (2, preparedBlockSize);
}

void AudioPluginAudioProcessor::releaseResources()
{
    audioGraph.reset();
}

void AudioPluginAudioProcessor::reset()
{
    audioGraph.ClearHistory();
    outputLevelLeftDb.store (kSilenceDb);
    outputLevelRightDb.store (kSilenceDb);
    scopePeak.store (0.0f);
}

bool AudioPluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

double AudioPluginAudioProcessor::getTailLengthSeconds() const
{
    // Echoes and reverb keep sounding after the input stops; hosts that stop calling silent
    // plug-ins, and offline bounces, must let them ring out.
    return audioGraph.GetTailSeconds();
}

void AudioPluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    const auto numInputs = getTotalNumInputChannels();
    const auto numOutputs = getTotalNumOutputChannels();
    const auto numSamples = buffer.getNumSamples();

    for (auto ch = numInputs; ch < numOutputs; ++ch)
        buffer.clear (ch, 0, numSamples);

    auto* hostPlayHead = getPlayHead();
    const auto position = hostPlayHead != nullptr ? hostPlayHead->getPosition() : std::nullopt;
    audioGraph.tempo = UsableTempo (position.hasValue() ? position->getBpm() : juce::Optional<double>());
    audioGraph.realtime = ! isNonRealtime();

    if (numInputs == 1 && numOutputs == 2 && buffer.getNumChannels() >= 2)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    // Hosts may send more samples than they announced in prepareToPlay; everything downstream is
    // sized for the announced block, so larger blocks are processed in pieces.
    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), static_cast<size_t> (buffer.getNumChannels()),
                                        static_cast<size_t> (numSamples));
    const auto chunkSize = static_cast<size_t> (preparedBlockSize > 0 ? preparedBlockSize : numSamples);
    for (size_t start = 0; start < block.getNumSamples(); start += chunkSize)
        ProcessChunk (block.getSubBlock (start, std::min (chunkSize, block.getNumSamples() - start)));

    if (position.hasValue())
        FollowTransport (position->getIsPlaying());

    if (numSamples == 0 && ! logoPlaying.load())
        scopePeak.store (0.0f);

    MeasureOutputLevels (buffer);
}

void AudioPluginAudioProcessor::ProcessChunk (juce::dsp::AudioBlock<float> block) noexcept
{
    const auto showPre = parameterTree.vectorscopeProcessing->getIndex() == 0;

    // The scope shows the logo sound after a scene change, else the dry input ("Pre") here or
    // the processed output ("Post") below.
    if (logoPlaying.load() && logoSource != nullptr)
    {
        RenderLogo (static_cast<int> (block.getNumSamples()));
    }
    else
    {
        if (showPre)
            FeedVectorscope (block);
        if (logoRendering)
        {
            logoSource->setNextReadPosition (0);
            logoRendering = false;
        }
    }

    audioGraph.process (juce::dsp::ProcessContextReplacing<float> (block));
    ApplyTrim (block);

    // The host never gets NaN or infinity from us, whatever came in.
    if (! SampleChecks::AllFinite (block))
        block.clear();

    if (! showPre && ! logoPlaying.load())
        FeedVectorscope (block);
}

void AudioPluginAudioProcessor::FeedVectorscope (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (block.getNumChannels() >= 2)
    {
        // A view on the chunk's channels; no copy and no allocation.
        float* channels[] = { block.getChannelPointer (0), block.getChannelPointer (1) };
        const juce::AudioBuffer<float> view (channels, 2, static_cast<int> (block.getNumSamples()));
        vectorscopeController.WriteBuffer (view, view.getNumSamples());
    }
    scopePeak.store (ScopePeakOf (block));
}

void AudioPluginAudioProcessor::RenderLogo (int numSamples) noexcept
{
    // Reads the sound straight from its reader into the pre-sized buffer (the source's own
    // rendering path allocates a channel table on every call), advancing by exactly what the
    // scope is shown: hosts may send blocks shorter than they announced.
    auto* reader = logoSource->getAudioFormatReader();
    const auto length = std::min (numSamples, logoBuffer.getNumSamples());
    if (reader == nullptr || length <= 0)
        return;

    const auto position = logoSource->getNextReadPosition();
    const auto available = static_cast<int> (juce::jlimit<juce::int64> (0, length, reader->lengthInSamples - position));
    if (available > 0)
        reader->read (logoBuffer.getArrayOfWritePointers(), logoBuffer.getNumChannels(), position, available);
    if (available < length)
        logoBuffer.clear (available, length - available);
    logoSource->setNextReadPosition (position + length);

    vectorscopeController.WriteBuffer (logoBuffer, length);
    logoRendering = true;
}

void AudioPluginAudioProcessor::FollowTransport (bool playing) noexcept
{
    if (! hostPlaying && playing)
        OnPlaybackDidStart();
    else if (hostPlaying && ! playing)
        OnPlaybackDidEnd();
    hostPlaying = playing;
}

void AudioPluginAudioProcessor::ApplyTrim (juce::dsp::AudioBlock<float> block) noexcept
{
    auto& smoother = trimSmoother;
    const auto steps = static_cast<float> (smoother.sampleRate) * smoother.timeConstant;
    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();
    const auto target = parameterTree.trim->get();
    const auto gainOf = [] (float decibels) { return decibels > kSilenceDb ? std::pow (10.0f, decibels * 0.05f) : 0.0f; };

    for (size_t i = 0; i < numSamples; ++i)
    {
        float previous = smoother.current;
        const bool first = smoother.firstSample != 0;
        if (first)
        {
            previous = smoother.start;
            smoother.firstSample = 0;
        }
        const auto next = previous + (target - previous) / steps;
        if (! first && juce::exactlyEqual (next, previous))
        {
            // At rest (on the target, or where a step rounds back to the same value): every further
            // step of the block gives this value again, so the rest of the block is one gain.
            const auto gain = smoother.restingGain.Of (next, gainOf);
            for (size_t ch = 0; ch < numChannels; ++ch)
                juce::FloatVectorOperations::multiply (block.getChannelPointer (ch) + i, gain, static_cast<int> (numSamples - i));
            return;
        }
        smoother.current = next;

        const auto gain = gainOf (smoother.current);
        for (size_t ch = 0; ch < numChannels; ++ch)
            block.getChannelPointer (ch)[i] *= gain;
    }
}

void AudioPluginAudioProcessor::MeasureOutputLevels (const juce::AudioBuffer<float>& buffer) noexcept
{
    const auto n = buffer.getNumSamples();
    if (n <= 0 || buffer.hasBeenCleared())
    {
        outputLevelLeftDb.store (kSilenceDb);
        outputLevelRightDb.store (kSilenceDb);
        return;
    }

    outputLevelLeftDb.store (buffer.getNumChannels() > 0 ? RmsDb (buffer.getReadPointer (0), n) : kSilenceDb);
    outputLevelRightDb.store (buffer.getNumChannels() > 1 ? RmsDb (buffer.getReadPointer (1), n) : kSilenceDb);
}

juce::AudioProcessorEditor* AudioPluginAudioProcessor::createEditor()
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    return new AudioPluginAudioProcessorEditor (*this);
}

void AudioPluginAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree parameters;
    {
        const juce::ScopedLock lock (stateLock);
        parameters = valueTreeState.copyState();
    }

    // A host can leave NaN in a switch or a choice (the framework keeps their normalised value
    // unchecked). The chain reads such a parameter at the start of its range, so that is what is
    // saved: a "nan" would make the whole project state unreadable on the next load.
    for (auto child : parameters)
        if (const auto* value = child.getPropertyPointer ("value"); value != nullptr && ! std::isfinite (static_cast<double> (*value)))
            if (auto* parameter = valueTreeState.getParameter (child.getProperty ("id").toString()))
                child.setProperty ("value", parameter->convertFrom0to1 (0.0f), nullptr);

    juce::ValueTree state (kStateIdentifier);
    state.appendChild (parameters, nullptr);
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void AudioPluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    RestoreState (data, sizeInBytes);
}

bool AudioPluginAudioProcessor::RestoreState (const void* data, int sizeInBytes)
{
    if (! HasValidXmlText (data, sizeInBytes))
        return false;

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return false;

    const auto wanted = valueTreeState.state.getType().toString();
    for (auto* child : xml->getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase (wanted))
            continue;

        auto tree = juce::ValueTree::fromXml (*child);
        if (! tree.isValid() || ! HasOnlyPlainFiniteValues (tree))
            return false;
        DropDamagedEditorPreferences (tree);

        const juce::ScopedLock lock (stateLock);
        valueTreeState.replaceState (tree);
        return true;
    }
    return false;
}

void AudioPluginAudioProcessor::SetTooltipsEnabledState (bool enabled)
{
    SetEditorPreference (kTooltipsEnabledKey, enabled);
}

juce::var AudioPluginAudioProcessor::GetEditorPreference (const juce::Identifier& key) const
{
    const juce::ScopedLock lock (stateLock);
    return valueTreeState.state.getProperty (key);
}

void AudioPluginAudioProcessor::SetEditorPreference (const juce::Identifier& key, const juce::var& value)
{
    const juce::ScopedLock lock (stateLock);
    valueTreeState.state.setProperty (key, value, nullptr);
}

void AudioPluginAudioProcessor::OnPlaybackDidStart()
{
    notificationQueue.Push (NotificationQueue::PlaybackDidStart {});
}

void AudioPluginAudioProcessor::OnPlaybackDidEnd()
{
    notificationQueue.Push (NotificationQueue::PlaybackDidEnd {});
}

void AudioPluginAudioProcessor::operator() (const NotificationQueue::PlaybackDidStart&)
{
    audioGraph.RefillCompressorHistory();
}

void AudioPluginAudioProcessor::operator() (const NotificationQueue::PlaybackDidEnd&)
{
}

void AudioPluginAudioProcessor::operator() (const NotificationQueue::CycleLengthDidChange&)
{
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new AudioPluginAudioProcessor();
}
