/*
 * Builds the delay's parameters in the order the group lists them. The synced and unsynced lengths
 * are separate parameters, so each keeps its own value when the sync switch changes.
 */
#include "DelayTree.h"

#include "ParameterFactory.h"

std::unique_ptr<juce::AudioProcessorParameterGroup> CreateDelayTree (ParameterTree& tree)
{
    using namespace ParameterFactory;
    auto group = Group ("delay", "Delay");
    // The state stores the choice as an index, 0 being "Simple", so reordering these names would
    // change what saved projects select.
    group->addChild (
        Make (tree.delayMode, "d_mode", "Dly: Mode", juce::StringArray { "Simple", "Two-Tap", "Simple (early)", "Ping-Pong" }, 0));
    group->addChild (Make (tree.delayBpmSync, "d_bpm_sync", "Dly: BPM Sync", true));
    // Steps of 0.125 allow eight values; 0.3, for example, snaps to 0.25.
    group->addChild (Make (tree.delayLengthSynced, "d_length_synced", "Dly: Delay Length (synced)", Range (0.125f, 1.0f, 0.125f), 0.5f));
    group->addChild (Make (tree.delayLengthUnsynced, "d_length_unsynced", "Dly: Delay Length (unsynced)", Range (0.125f, 1.0f), 0.5f));
    group->addChild (Make (tree.delayStereoWidth, "d_stereo_width", "Dly: Stereo Width", Range (0.2f, 1.0f), 1.0f));
    group->addChild (Make (tree.delayHighPassCutoff, "d_high_pass_cutoff", "Dly: High Pass Cutoff (Hz)", Range (0.0f, 1.0f), 0.0f));
    group->addChild (Make (tree.delayWetLevel, "d_wet_level", "Dly: Wet Level", Range (0.0f, 1.0f), 0.5f));
    group->addChild (Make (tree.delayBypass, "d_bypass", "Dly: Bypass", false));
    return group;
}
