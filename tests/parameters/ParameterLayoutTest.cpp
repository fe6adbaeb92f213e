/*
 * Pins down what a host sees of the plug-in's parameters: order, ids, names, defaults, grouping,
 * ranges and choice texts. The table kExpected stands in host order, and a parameter is reached by
 * its row index through Parameter, so the table, the group lists and the handle list have to
 * change together when a parameter is added or moved. Each test builds its own processor, so a
 * value set in one test does not reach the next. Hosts deal in normalised values from 0 to 1,
 * while the expected values here are in the parameter's own units or a choice index.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"

namespace
{
struct ExpectedParameter
{
    const char* id;
    const char* name;
    float defaultValue; // in the parameter's own units (choice index, 0/1 for bools)
};

// Host order: the sixteen group members, then the six main controls.
const ExpectedParameter kExpected[] = {
    { "c_threshold", "Cmp: Compression Amount", 0.5f },
    { "c_auto_threshold", "Cmp: Auto Threshold", 0.0f },
    { "c_bypass", "Cmp: Bypass", 0.0f },
    { "d_mode", "Dly: Mode", 0.0f },
    { "d_bpm_sync", "Dly: BPM Sync", 1.0f },
    { "d_length_synced", "Dly: Delay Length (synced)", 0.5f },
    { "d_length_unsynced", "Dly: Delay Length (unsynced)", 0.5f },
    { "d_stereo_width", "Dly: Stereo Width", 1.0f },
    { "d_high_pass_cutoff", "Dly: High Pass Cutoff (Hz)", 0.0f },
    { "d_wet_level", "Dly: Wet Level", 0.5f },
    { "d_bypass", "Dly: Bypass", 0.0f },
    { "mc_bypass", "Mbd: Bypass", 0.0f },
    { "p_mode", "Phs: Mode", 0.0f },
    { "p_bypass", "Phs: Bypass", 0.0f },
    { "r_bypass", "Rvb: Bypass", 0.0f },
    { "v_processing_parameter", "Vsc: Processing", 1.0f },
    { "main_1", "Main: Parameter 1", 0.5f },
    { "main_2", "Main: Parameter 2", 0.5f },
    { "main_3", "Main: Parameter 3", 0.5f },
    { "trim", "Main: Output Trim", 0.0f },
    { "scene_select", "Main: Scene Select", 0.0f },
    { "soft_mode", "Main: Soft Mode", 0.0f },
};

// The index must be in range and the parameter must derive from RangedAudioParameter, because the
// result of the cast is dereferenced without a null check.
juce::RangedAudioParameter& Parameter (juce::AudioProcessor& processor, int index)
{
    return *dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
}
} // namespace

TEST (ParameterLayout, TwentyTwoParametersInHostOrderWithDefaults)
{
    AudioPluginAudioProcessor processor;
    // A failed ASSERT ends the test here, so the loop below cannot run past the parameters or the
    // 22 rows of the table.
    ASSERT_EQ (processor.getParameters().size(), 22);

    for (int i = 0; i < 22; ++i)
    {
        auto& p = Parameter (processor, i);
        SCOPED_TRACE (kExpected[i].id);
        EXPECT_EQ (p.getParameterID(), kExpected[i].id);
        EXPECT_EQ (p.getName (100), kExpected[i].name);
        EXPECT_EQ (p.getVersionHint(), 1);
        // Converted first because the table holds own units: for the trim a normalised 0 would be
        // -12, while its default is 0. The current value is checked beside the default, so a fresh
        // processor must also start at its defaults.
        EXPECT_FLOAT_EQ (p.convertFrom0to1 (p.getValue()), kExpected[i].defaultValue);
        EXPECT_FLOAT_EQ (p.convertFrom0to1 (p.getDefaultValue()), kExpected[i].defaultValue);
        EXPECT_TRUE (p.isAutomatable());
    }
}

TEST (ParameterLayout, SixGroupsThenSixTopLevelControls)
{
    AudioPluginAudioProcessor processor;
    const auto& root = processor.getParameterTree();
    // Passing false keeps the search to direct children, so a group nested inside another would
    // not be counted.
    const auto subgroups = root.getSubgroups (false);
    ASSERT_EQ (subgroups.size(), 6);

    const std::pair<const char*, std::vector<const char*>> expected[] = {
        { "compressor", { "c_threshold", "c_auto_threshold", "c_bypass" } },
        { "delay",
          { "d_mode", "d_bpm_sync", "d_length_synced", "d_length_unsynced", "d_stereo_width", "d_high_pass_cutoff", "d_wet_level",
            "d_bypass" } },
        { "multiband_compressor", { "mc_bypass" } },
        { "phaser", { "p_mode", "p_bypass" } },
        { "reverb", { "r_bypass" } },
        { "vectorscope", { "v_processing_parameter" } },
    };
    for (int g = 0; g < 6; ++g)
    {
        EXPECT_EQ (subgroups[g]->getID(), expected[g].first);
        const auto members = subgroups[g]->getParameters (false);
        // Fatal, so that the inner loop cannot index past the expected ids when a group has gained
        // a member.
        ASSERT_EQ (members.size(), static_cast<int> (expected[g].second.size()));
        for (int m = 0; m < members.size(); ++m)
            EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (members[m])->getParameterID(), expected[g].second[(size_t) m]);
    }

    // The root's direct nodes hold either a group or a parameter, and getParameter is null for a
    // group. Of the 12 nodes the 6 groups add 0 and the main controls add 6; with the 16 group
    // members that makes 22.
    int topLevel = 0;
    for (const auto* node : root)
        topLevel += node->getParameter() != nullptr ? 1 : 0;
    EXPECT_EQ (topLevel, 6);
}

// Compares addresses, not values, so two handles swapped by mistake fail even when their
// parameters have equal defaults. The list has to follow host order, since position i is matched
// with parameter i.
TEST (ParameterLayout, HandlesPointAtTheirParameters)
{
    AudioPluginAudioProcessor processor;
    const auto& tree = processor.parameterTree;
    // clang-format off
    const juce::RangedAudioParameter* handles[] = {
        tree.compressorThreshold, tree.compressorAutoThreshold, tree.compressorBypass, tree.delayMode,
        tree.delayBpmSync, tree.delayLengthSynced, tree.delayLengthUnsynced, tree.delayStereoWidth,
        tree.delayHighPassCutoff, tree.delayWetLevel, tree.delayBypass, tree.multibandCompressorBypass,
        tree.phaserMode, tree.phaserBypass, tree.reverbBypass, tree.vectorscopeProcessing,
        tree.main1, tree.main2, tree.main3, tree.trim, tree.sceneSelect, tree.softMode,
    };
    // clang-format on
    for (int i = 0; i < 22; ++i)
        EXPECT_EQ (handles[i], &Parameter (processor, i)) << kExpected[i].id;

    EXPECT_EQ (tree.vectorscopeProcessing->getIndex(), 1);
    EXPECT_TRUE (tree.delayBpmSync->get());
}

TEST (ParameterLayout, RangesSnapAndClamp)
{
    AudioPluginAudioProcessor processor;
    auto& tree = processor.parameterTree;

    struct Case
    {
        juce::RangedAudioParameter* parameter;
        float requested;
        float expected;
    };
    // The synced length snaps to steps of an eighth: 0.44 lies 0.06 from 0.5 and 0.065 from 0.375,
    // so it becomes 0.5. The unsynced length keeps 0.3 as it is but shares the lower limit of
    // 0.125.
    const Case cases[] = {
        { tree.delayLengthSynced, 0.3f, 0.25f },
        { tree.delayLengthSynced, 0.44f, 0.5f },
        { tree.delayLengthSynced, 0.0f, 0.125f },
        { tree.delayLengthSynced, 5.0f, 1.0f },
        { tree.delayLengthUnsynced, 0.01f, 0.125f },
        { tree.delayLengthUnsynced, 0.3f, 0.3f },
        { tree.delayStereoWidth, 0.0f, 0.2f },
        { tree.trim, -30.0f, -12.0f },
        { tree.trim, 30.0f, 12.0f },
        { tree.trim, -6.5f, -6.5f },
    };
    for (const auto& c : cases)
    {
        // The request goes in normalised, as a host would send it, and is read back in own units.
        c.parameter->setValueNotifyingHost (c.parameter->convertTo0to1 (c.requested));
        EXPECT_NEAR (c.parameter->convertFrom0to1 (c.parameter->getValue()), c.expected, 1e-5f)
            << c.parameter->getParameterID() << " <- " << c.requested;
    }
}

TEST (ParameterLayout, ChoicesRoundAndBoolsSwitchAtHalf)
{
    AudioPluginAudioProcessor processor;
    auto& tree = processor.parameterTree;

    // Starts at 1 so that the following 0.4 has to move the index back to 0, and 0.6 up again.
    tree.sceneSelect->setValueNotifyingHost (1.0f);
    EXPECT_EQ (tree.sceneSelect->getIndex(), 1);
    tree.sceneSelect->setValueNotifyingHost (0.4f);
    EXPECT_EQ (tree.sceneSelect->getIndex(), 0);
    tree.sceneSelect->setValueNotifyingHost (0.6f);
    EXPECT_EQ (tree.sceneSelect->getIndex(), 1);

    tree.softMode->setValueNotifyingHost (0.5f);
    EXPECT_TRUE (tree.softMode->get());
    tree.softMode->setValueNotifyingHost (0.49f);
    EXPECT_FALSE (tree.softMode->get());

    // The order of the texts carries meaning, because the index is the stored setting:
    // SettingsMappingTest.cpp expects two cycle bars for indices 1 and 3, and a shorter cycle for
    // 2.
    EXPECT_EQ (tree.delayMode->choices, (juce::StringArray { "Simple", "Two-Tap", "Simple (early)", "Ping-Pong" }));
    EXPECT_EQ (tree.phaserMode->choices, (juce::StringArray { "Up", "Down" }));
}
