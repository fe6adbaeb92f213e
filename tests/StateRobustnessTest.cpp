// Saved states from damaged projects: whatever the bytes, restoring them must neither change the
// plug-in nor read outside the blob. The AddressSanitizer job (`make asan`) is what catches the
// out-of-bounds reads; in ordinary builds these tests check that nothing changes.

#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"

namespace
{
juce::MemoryBlock Blob (const std::string& text)
{
    juce::MemoryBlock blob;
    const juce::uint32 magic = 0x21324356, length = static_cast<juce::uint32> (text.size());
    blob.append (&magic, 4);
    blob.append (&length, 4);
    blob.append (text.data(), text.size());
    blob.append ("", 1);
    return blob;
}

std::vector<float> Values (AudioPluginAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back (p->getValue());
    return values;
}
} // namespace

TEST (SavedState, TextThatIsNotUtf8ChangesNothing)
{
    AudioPluginAudioProcessor processor;
    processor.getParameters()[0]->setValueNotifyingHost (0.9f);
    const auto before = Values (processor);

    // A byte that cannot start a UTF-8 sequence right before the end of the text: JUCE's XML
    // parser then reads past the end of its buffer (found by the state fuzzer).
    const std::string cases[] = {
        "<e>\xff",
        "<lnvr_state><lnvr_parameters>\xfe\xff",
        "<lnvr_state><lnvr_parameters><PARAM id=\"trim\" value=\"3\"/>\xc3",
    };
    for (const auto& text : cases)
    {
        const auto blob = Blob (text);
        processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        EXPECT_EQ (Values (processor), before) << text;
    }
}
