#pragma once

#include "parameters/ParameterTree.h"

/** How the audio graph follows one effect's bypass switch.

    Every bypassable effect crossfades its output with its untouched input by an enable fade (see
    the effects' SetEnabled). Switch on: the fade glides to 1 and the effect runs. Switch off: the
    fade glides to 0; once it is below `idleBelow` the effect goes idle, is no longer called, and
    the graph does `whileIdle` in its place. Switched on again, it runs from the next block with its
    fade rising from where it stopped. The graph applies the rule after the effect's turn in the
    block, so a switch takes effect from the next block. */
struct BypassRule
{
    /** What the graph does in place of an idle effect's turn. */
    enum class WhileIdle
    {
        Nothing,       // the effect keeps its state and resumes from it
        ClearLines,    // the delay's lines are emptied, once
        Reset,         // the reverb is reset, once
        RefillHistory, // the compressor refills its level history when it next runs
    };

    juce::AudioParameterBool* ParameterTree::*bypass; // the bypass switch: set, the effect is off
    float fadeSeconds;                                // time constant of the enable fade
    float idleBelow;                                  // a switched-off effect goes idle once its fade is below this
    WhileIdle whileIdle;
};

/** The chain's rules. Each effect takes its fade's time constant from here. The compressor's rule
    has two more conditions, kept with its turn in the graph: it goes idle only once its gain
    reduction has released, and its gain computer lets go while it fades out. */
namespace BypassRules
{
using WhileIdle = BypassRule::WhileIdle;

// clang-format off
//                                               bypass switch                                fade (s) idle <    while idle
inline constexpr BypassRule kPhaser              { &ParameterTree::phaserBypass,              0.1f,    0.001f,   WhileIdle::Nothing };
inline constexpr BypassRule kDelay               { &ParameterTree::delayBypass,               0.025f,  0.0001f,  WhileIdle::ClearLines };
inline constexpr BypassRule kReverb              { &ParameterTree::reverbBypass,              0.01f,   0.001f,   WhileIdle::Reset };
inline constexpr BypassRule kCompressor          { &ParameterTree::compressorBypass,          0.1f,    0.001f,   WhileIdle::RefillHistory };
inline constexpr BypassRule kMultibandCompressor { &ParameterTree::multibandCompressorBypass, 0.1f,    0.001f,   WhileIdle::Nothing };
// clang-format on
} // namespace BypassRules
