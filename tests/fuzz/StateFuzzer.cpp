// libFuzzer target for the saved-state parser: setStateInformation gets arbitrary bytes, as a
// host would hand over a corrupted project. Each input is tried twice: as it is, and as XML text
// inside a well-formed binary envelope (so the mutations reach the XML and value-tree code rather
// than stopping at the header check). Afterwards every parameter must hold a finite value in
// range, the state must save again, and a block of audio must come out finite.
//
//   build-asan/bin/lunavere-fuzz-state -max_total_time=60 -dict=tests/fuzz/state.dict CORPUS_DIR

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/PluginProcessor.h"

namespace
{
struct Fixture
{
    Fixture()
    {
        processor.prepareToPlay (48000.0, kBlock);
        processor.getStateInformation (defaults);
    }

    static constexpr int kBlock = 64;
    juce::ScopedJuceInitialiser_GUI juce;
    AudioPluginAudioProcessor processor;
    juce::MemoryBlock defaults;
    juce::AudioBuffer<float> buffer { 2, kBlock };
    juce::MidiBuffer midi;
};

Fixture& GetFixture()
{
    static auto* fixture = new Fixture(); // lives for the whole run; never destroyed
    return *fixture;
}

void Require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "state fuzzer: %s\n", what);
        std::abort();
    }
}

void CheckInvariants (Fixture& f)
{
    for (auto* p : f.processor.getParameters())
    {
        const auto value = p->getValue();
        Require (std::isfinite (value) && value >= 0.0f && value <= 1.0f, "a parameter left its range after a restore");
    }

    juce::MemoryBlock saved;
    f.processor.getStateInformation (saved);
    Require (saved.getSize() > 9, "the state no longer saves");

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < Fixture::kBlock; ++i)
            f.buffer.setSample (ch, i, 0.25f * std::sin (0.05f * static_cast<float> (i + ch)));
    f.processor.processBlock (f.buffer, f.midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < Fixture::kBlock; ++i)
            Require (std::isfinite (f.buffer.getSample (ch, i)), "non-finite output after a restore");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& f = GetFixture();
    if (size > (1u << 20))
        return -1;

    f.processor.setStateInformation (data, static_cast<int> (size));
    CheckInvariants (f);

    // The same bytes as the XML text of a well-formed blob: magic, length, text, zero.
    juce::MemoryBlock wrapped;
    const std::uint32_t magic = 0x21324356;
    const auto length = static_cast<std::uint32_t> (size);
    wrapped.append (&magic, 4);
    wrapped.append (&length, 4);
    wrapped.append (data, size);
    wrapped.append ("", 1);
    f.processor.setStateInformation (wrapped.getData(), static_cast<int> (wrapped.getSize()));
    CheckInvariants (f);

    // Back to the defaults, so one input's state does not decide how the next one is read.
    f.processor.setStateInformation (f.defaults.getData(), static_cast<int> (f.defaults.getSize()));
    return 0;
}
