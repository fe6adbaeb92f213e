/*
 * Assembles the whole parameter layout: one group from each effect's builder, then the ungrouped
 * controls. The builders all write into the same local `tree`, which can be returned by value
 * because it holds plain pointers to parameters that `layout` owns by then.
 */
#include "ParameterTree.h"

#include "CompressorTree.h"
#include "DelayTree.h"
#include "MultibandCompressorTree.h"
#include "ParameterFactory.h"
#include "PhaserTree.h"
#include "ReverbTree.h"
#include "VectorscopeTree.h"

ParameterTree CreateParameterTree (juce::AudioProcessorValueTreeState::ParameterLayout& layout)
{
    using namespace ParameterFactory;
    ParameterTree tree;

    // C++ leaves the order in which these arguments are evaluated open, so no builder may rely on
    // another having run; the host order follows the argument positions.
    layout.add (CreateCompressorTree (tree), CreateDelayTree (tree), CreateMultibandCompressorTree (tree), CreatePhaserTree (tree),
                CreateReverbTree (tree), CreateVectorscopeTree (tree));

    layout.add (Make (tree.main1, "main_1", "Main: Parameter 1", Range (0.0f, 1.0f), 0.5f),
                Make (tree.main2, "main_2", "Main: Parameter 2", Range (0.0f, 1.0f), 0.5f),
                Make (tree.main3, "main_3", "Main: Parameter 3", Range (0.0f, 1.0f), 0.5f),
                Make (tree.trim, "trim", "Main: Output Trim", Range (-12.0f, 12.0f), 0.0f),
                Make (tree.sceneSelect, "scene_select", "Main: Scene Select", juce::StringArray { "okinawa sunset", "garden of eden" }, 0),
                Make (tree.softMode, "soft_mode", "Main: Soft Mode", false));
    return tree;
}
