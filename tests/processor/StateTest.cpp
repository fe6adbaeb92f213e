/*
 * Takes the plug-in's state through its binary form and back and checks what survives. A blob
 * comes from a processor that saves itself, from XML text, from bytes laid out by hand or from a
 * stored project file, and goes into a freshly built processor whose parameters and editor
 * preferences are then compared. Tests that need the accept or refuse verdict call RestoreState
 * directly, the others go through the host's entry point. A damaged parameter refuses the blob as
 * a whole, while a damaged editor preference is merely dropped, and one list of unreadable numbers
 * drives both checks.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "support/ProcessorHarness.h"

namespace
{
juce::MemoryBlock SaveState (juce::AudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

// Despite the name these are the normalised 0..1 values that getValue returns, not values in the
// parameters' own units. They stand in the order of getParameters, so two processors can be
// compared index by index.
std::vector<float> PlainValues (juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back (p->getValue());
    return values;
}

// The text must be well-formed: parseXML returns null for anything it cannot parse and the result
// is dereferenced at once. Broken text has to be packed by the `raw` lambda further down instead.
juce::MemoryBlock BlobFromXml (const juce::String& xmlText)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), blob);
    return blob;
}

// The host's route returns nothing, so a test using it can judge a restore just by the values
// afterwards.
void Restore (juce::AudioProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
}
// Number texts the restore cannot read (the framework's parsers overflow on the first ones).
const char* const kUnreadableNumbers[] = { "1e9761581421", "5e-99999", "12345678901.5", "-2147483648", "1.5.5", "0x10", "", "nan" };
} // namespace

TEST (State, BlobLayoutIsMagicLengthXmlAndZero)
{
    AudioPluginAudioProcessor processor;
    const auto blob = SaveState (processor);
    const auto* bytes = static_cast<const uint8_t*> (blob.getData());
    // Eight header bytes and the closing zero make nine, so anything larger holds at least one
    // byte of XML. It is an ASSERT because the reads below use fixed offsets.
    ASSERT_GT (blob.getSize(), 9u);

    // Read as a little-endian integer, the bytes 56 43 32 21 give 0x21324356; in memory order they
    // are the characters V, C, 2 and !, which the next check confirms.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    EXPECT_EQ (0, std::memcmp (bytes, "VC2!", 4));
    // The stored length counts the XML text alone, without the eight header bytes or the final
    // zero: a blob of 109 bytes stores 100.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), blob.getSize() - 9);
    // The String built from the raw pointer below reads up to this zero, so without it the read
    // would run past the blob.
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const juce::String xmlText (reinterpret_cast<const char*> (bytes + 8));
    EXPECT_TRUE (xmlText.startsWith ("<?xml"));
    EXPECT_FALSE (xmlText.containsChar ('\n'));

    const auto xml = juce::parseXML (xmlText);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "lnvr_state");
    // The root carries no attributes because the editor preferences are stored on the parameters
    // child.
    EXPECT_EQ (xml->getNumAttributes(), 0);
    ASSERT_EQ (xml->getNumChildElements(), 1);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "lnvr_parameters");
    EXPECT_EQ (xml->getChildElement (0)->getNumChildElements(), 22);
}

TEST (State, RoundTripReproducesEveryValueAndPreference)
{
    AudioPluginAudioProcessor source;
    // A non-default value for every parameter, in its own units.
    // clang-format off
    const std::pair<const char*, float> settings[] = {
        { "c_threshold", 0.8f }, { "c_auto_threshold", 1 }, { "c_bypass", 1 }, { "d_mode", 3 },
        { "d_bpm_sync", 0 }, { "d_length_synced", 0.875f }, { "d_length_unsynced", 0.3f },
        { "d_stereo_width", 0.4f }, { "d_high_pass_cutoff", 0.7f }, { "d_wet_level", 0.1f },
        { "d_bypass", 1 }, { "mc_bypass", 1 }, { "p_mode", 1 }, { "p_bypass", 1 }, { "r_bypass", 1 },
        { "v_processing_parameter", 0 }, { "main_1", 0.1f }, { "main_2", 0.9f }, { "main_3", 0.25f },
        { "trim", -7.5f }, { "scene_select", 1 }, { "soft_mode", 1 },
    };
    // clang-format on
    for (const auto& [id, value] : settings)
        SetParameter (source, id, value);
    // Written straight into the tree as a property, next to the parameters, so it travels in the
    // same blob without being a parameter itself.
    source.valueTreeState.state.setProperty ("editor_width", 1348, nullptr);
    source.SetTooltipsEnabledState (false);

    // A second processor starts from the defaults, so a value that was not saved or not read back
    // stays at its default and shows up as a difference.
    AudioPluginAudioProcessor restored;
    Restore (restored, SaveState (source));

    // The vectors are compared exactly, without a tolerance, so the number text in the blob has to
    // lead back to the very same float.
    EXPECT_EQ (PlainValues (restored), PlainValues (source));
    EXPECT_EQ (static_cast<int> (restored.valueTreeState.state.getProperty ("editor_width")), 1348);
    EXPECT_FALSE (static_cast<bool> (restored.valueTreeState.state.getProperty ("tooltips_enabled")));
}

TEST (State, ParametersChildIsFoundUnderAnyRootAndInAnyCase)
{
    struct Case
    {
        const char* xml;
        // False means the blob holds no parameters the restore can find, and main_1 is expected to
        // stay at its default of 0.5. The fourth case is one of these: there the parameters
        // element is the root itself, not a child of it.
        bool restores;
    };
    // clang-format off
    const Case cases[] = {
        { "<other><lnvr_parameters><PARAM id=\"main_1\" value=\"0.9\"/></lnvr_parameters></other>", true },
        { "<lnvr_state><LNVR_Parameters><PARAM id=\"main_1\" value=\"0.9\"/></LNVR_Parameters></lnvr_state>", true },
        { "<lnvr_state><unrelated/><lnvr_parameters><PARAM id=\"main_1\" value=\"0.9\"/></lnvr_parameters></lnvr_state>", true },
        { "<lnvr_parameters><PARAM id=\"main_1\" value=\"0.9\"/></lnvr_parameters>", false },
        { "<lnvr_state><something_else/></lnvr_state>", false },
        // Every way a number can be written that the restore accepts.
        { "<lnvr_state><lnvr_parameters editor_width=\"1348\" tooltips_enabled=\"0\"><PARAM id=\"main_1\" value=\"9e-1\"/></lnvr_parameters></lnvr_state>", true },
        { "<lnvr_state><lnvr_parameters><PARAM id=\"main_1\" value=\".9\"/></lnvr_parameters></lnvr_state>", true },
        { "<lnvr_state><lnvr_parameters><PARAM id=\"main_1\" value=\"+0.90000000000000002\"/></lnvr_parameters></lnvr_state>", true },
        { "<lnvr_state><lnvr_parameters><PARAM id=\"main_1\" value=\"900.0E-003\"/></lnvr_parameters></lnvr_state>", true },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        AudioPluginAudioProcessor processor;
        Restore (processor, BlobFromXml (c.xml));
        // The number spellings all mean 0.9, for example 900.0E-003 is 900 * 10^-3. Any other
        // result, even a near miss in the exponent, differs from both 0.9 and the default 0.5.
        EXPECT_FLOAT_EQ (processor.parameterTree.main1->get(), c.restores ? 0.9f : 0.5f) << c.xml;
    }
}

// Blobs from damaged or foreign projects: each is refused as a whole and changes nothing. Under
// AddressSanitizer (`make asan`) this also shows that none is read outside its bytes.
TEST (State, MalformedBlobsAreRefusedAndChangeNothing)
{
    AudioPluginAudioProcessor reference;
    SetParameter (reference, "main_2", 0.2f);
    // A valid blob to damage: the truncated, header-only and wrong-magic cases are cut or patched
    // from it, so each has a single fault.
    const auto good = SaveState (reference);

    // Packs text without parsing it, which BlobFromXml could not do for broken XML. Magic number,
    // length and closing zero are all correct, so a refusal must come from the text itself:
    // "<e>\xff" is 4 bytes long, stores the length 4 and makes a blob of 13 bytes.
    const auto raw = [] (const std::string& text) {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt (static_cast<int> (text.size()));
        out.write (text.data(), text.size());
        out.writeByte (0);
        return out.getMemoryBlock();
    };
    // Works on a copy, so `good` stays intact for the other cases.
    const auto withFirstByte = [&good] (char byte) {
        auto blob = good;
        static_cast<char*> (blob.getData())[0] = byte;
        return blob;
    };
    const auto randomBytes = [] {
        // The fixed seed gives the same 4096 bytes in each run, so a failure can be repeated.
        juce::Random random (42);
        juce::MemoryBlock garbage (4096);
        random.fillBitsRandomly (garbage.getData(), garbage.getSize());
        return garbage;
    };

    // clang-format off
    std::vector<std::pair<std::string, juce::MemoryBlock>> cases = {
        { "empty", {} },
        { "header only", juce::MemoryBlock (good.getData(), 8) },
        { "truncated XML", juce::MemoryBlock (good.getData(), good.getSize() / 2) },
        { "wrong magic number", withFirstByte ('X') },
        { "random bytes", randomBytes() },
        { "NaN value", BlobFromXml ("<lnvr_state><lnvr_parameters><PARAM id=\"trim\" value=\"nan\"/></lnvr_parameters></lnvr_state>") },
        { "infinite value", BlobFromXml ("<lnvr_state><lnvr_parameters><PARAM id=\"trim\" value=\"inf\"/></lnvr_parameters></lnvr_state>") },
        // Text that is not well-formed UTF-8 (lead bytes without continuation bytes): JUCE's XML
        // parser reads past the end of its buffer on these (found by the state fuzzer).
        { "bad UTF-8 inside a tag", raw ("<lnvr_state><lnvr_parameters><PARAM id=\"main_2\" value=\"0.9\"/></lnvr_parameters\xd6\xd6\xd6></lnvr_state>") },
        { "bad UTF-8 at the end", raw ("<e>\xff") },
        { "bad UTF-8 after an open element", raw ("<lnvr_state><lnvr_parameters>\xfe\xff") },
        { "a lead byte as the last byte", raw ("<lnvr_state><lnvr_parameters><PARAM id=\"trim\" value=\"3\"/>\xc3") },
        // Markup our own blobs never contain after the declaration: the parser loops on some.
        { "second XML declaration", raw ("<?xml version=\"1.0\"?><lnvr_state><lnvr_parameters><?xml version=\"1.0\"?><PARAM id=\"main_2\" value=\"0.9\"/></lnvr_parameters></lnvr_state>") },
        { "comment", raw ("<lnvr_state><!-- x --><lnvr_parameters><PARAM id=\"main_2\" value=\"0.9\"/></lnvr_parameters></lnvr_state>") },
    };
    // clang-format on
    // Numbers the framework's parsers overflow on: long exponents and integers.
    for (const auto* number : kUnreadableNumbers)
        cases.emplace_back (std::string ("unreadable number ") + number,
                            BlobFromXml ("<lnvr_state><lnvr_parameters><PARAM id=\"main_2\" value=\"" + juce::String (number)
                                         + "\"/></lnvr_parameters></lnvr_state>"));

    for (const auto& [name, blob] : cases)
    {
        AudioPluginAudioProcessor processor;
        // The damaged blobs that name main_2 carry 0.9 for it, so a restore that applied part of a
        // blob before refusing it would move the value away from 0.2.
        SetParameter (processor, "main_2", 0.2f);
        SetParameter (processor, "trim", 3.0f);
        std::vector<float> before;
        for (auto* p : processor.getParameters())
            before.push_back (p->getValue());

        EXPECT_FALSE (processor.RestoreState (blob.getData(), static_cast<int> (blob.getSize()))) << name;
        std::vector<float> after;
        for (auto* p : processor.getParameters())
            after.push_back (p->getValue());
        // Compares the full list of parameters, including those the blob does not mention, so a
        // reset to defaults would be caught as well.
        EXPECT_EQ (after, before) << name;
    }
}

TEST (State, AnUnreadableEditorPreferenceIsDroppedAndTheParametersAreKept)
{
    // The window's width or tooltip switch damaged in a project: the window falls back to its
    // default, and the sound of the project (every parameter) is still restored.
    for (const auto* key : { "editor_width", "tooltips_enabled" })
    {
        for (const auto* number : kUnreadableNumbers)
        {
            AudioPluginAudioProcessor processor;
            // The preference that is not under test gets a readable value, so the last check can
            // show that one bad attribute does not take the other with it.
            const auto other = juce::String (key) == "editor_width" ? "tooltips_enabled=\"0\"" : "editor_width=\"1348\"";
            const auto blob = BlobFromXml (juce::String ("<lnvr_state><lnvr_parameters ") + key + "=\"" + number + "\" " + other
                                           + "><PARAM id=\"main_2\" value=\"0.9\"/><PARAM id=\"trim\" value=\"-3\"/>"
                                           + "</lnvr_parameters></lnvr_state>");
            // The same number texts refuse the blob when they stand in a parameter's value; as a
            // preference they must not.
            EXPECT_TRUE (processor.RestoreState (blob.getData(), static_cast<int> (blob.getSize()))) << key << "=" << number;
            EXPECT_FLOAT_EQ (processor.parameterTree.main2->get(), 0.9f) << key << "=" << number;
            EXPECT_FLOAT_EQ (processor.parameterTree.trim->get(), -3.0f) << key << "=" << number;
            // Void means the property is absent, which is how the tree of a new processor looks
            // too, not that it holds zero or an empty text.
            EXPECT_TRUE (processor.GetEditorPreference (key).isVoid()) << key << "=" << number;
            EXPECT_FALSE (
                processor.GetEditorPreference (juce::String (key) == "editor_width" ? "tooltips_enabled" : "editor_width").isVoid())
                << "the readable preference is kept";
        }
    }
}

TEST (State, TooltipPreferenceIsWrittenIntoTheTree)
{
    AudioPluginAudioProcessor processor;
    // A new processor has no such property: it appears with the first call of the setter, so
    // "never chosen" and "switched off" stay distinguishable.
    EXPECT_FALSE (processor.valueTreeState.state.hasProperty ("tooltips_enabled"));
    processor.SetTooltipsEnabledState (true);
    EXPECT_TRUE (static_cast<bool> (processor.valueTreeState.state.getProperty ("tooltips_enabled")));
    processor.SetTooltipsEnabledState (false);

    const auto blob = SaveState (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize()));
    // False is stored as the text "0", the same form the hand-written blobs above use.
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("tooltips_enabled"), "0");
}

TEST (State, AProjectSavedByVersion130StillLoadsEveryValue)
{
    // Saved with every parameter away from its default. A renamed ID, a reordered choice list or
    // a changed range makes a value come back wrong here.
    juce::MemoryBlock blob;
    // Stops the test if the file cannot be read, as the rest would then compare against an empty
    // blob.
    ASSERT_TRUE (juce::File (LUNAVERE_TEST_DATA_DIR).getChildFile ("state-1.3.0-every-parameter-changed.bin").loadFileAsData (blob));

    AudioPluginAudioProcessor processor;
    ASSERT_TRUE (processor.RestoreState (blob.getData(), static_cast<int> (blob.getSize())));

    // clang-format off
    const std::pair<const char*, float> expected[] = {
        { "c_threshold", 0.8f },   { "c_auto_threshold", 1.0f },  { "c_bypass", 1.0f },     { "d_mode", 3.0f },
        { "d_bpm_sync", 0.0f },    { "d_length_synced", 0.75f },  { "d_length_unsynced", 0.3f },
        { "d_stereo_width", 0.6f }, { "d_high_pass_cutoff", 0.25f }, { "d_wet_level", 0.7f }, { "d_bypass", 1.0f },
        { "mc_bypass", 1.0f },     { "p_mode", 1.0f },            { "p_bypass", 1.0f },     { "r_bypass", 1.0f },
        { "v_processing_parameter", 0.0f }, { "main_1", 0.1f },   { "main_2", 0.2f },       { "main_3", 0.9f },
        { "trim", -4.5f },         { "scene_select", 1.0f },      { "soft_mode", 1.0f },
    };
    // clang-format on
    ASSERT_EQ (std::size (expected), static_cast<size_t> (processor.getParameters().size()));
    // The count check above and the distinct IDs in the table mean that a newly added parameter
    // fails the test until it gets a row here.
    for (const auto& [id, value] : expected)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[0]);
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged->getParameterID() == id)
                parameter = ranged;
        ASSERT_EQ (parameter->getParameterID(), id) << "no parameter " << id;
        // Converts the normalised value back to the parameter's own units before comparing, so a
        // changed range is noticed: the same position between 0 and 1 would no longer come out as
        // -4.5 for trim.
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValue()), value, 1e-6f) << id;
    }
    // The choices by name, as a user sees them.
    EXPECT_EQ (processor.parameterTree.delayMode->getCurrentChoiceName(), "Ping-Pong");
    // p_mode is stored as 1 and must read "Down". Two swapped names in the list would leave the
    // number 1 correct above and fail here.
    EXPECT_EQ (processor.parameterTree.phaserMode->getCurrentChoiceName(), "Down");
    EXPECT_EQ (processor.parameterTree.sceneSelect->getCurrentChoiceName(), "garden of eden");
    EXPECT_EQ (processor.parameterTree.vectorscopeProcessing->getCurrentChoiceName(), "Pre");
}
