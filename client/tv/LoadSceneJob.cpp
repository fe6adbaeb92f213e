/*
 * Turns a scene number and three macro positions into the path of a picture, decodes that picture
 * and passes it to the renderer. SceneFileSuffix builds the name that the constructor takes,
 * GetPictureFile joins it to the scene's folder and prefix, and runJob reads and decodes on a pool
 * thread. The renderer is held by reference, so it must outlive the job.
 */
#include "LoadSceneJob.h"

#include "DistortedTvRenderer.h"

#include <cmath>

namespace
{
constexpr int kStepsPerMacro = 24;

int MacroIndex (double value)
{
    // Comparisons with NaN are false, so NaN would slip through the clamp below and make the cast
    // to int undefined.
    if (std::isnan (value))
        value = 0.0;
    // Both ends count, which gives 25 indices: 0.5 gives 12, 0.99 gives 23 (23.76 floored) and 1.0
    // gives 24.
    return juce::jlimit (0, kStepsPerMacro, static_cast<int> (std::floor (juce::jlimit (0.0, 1.0, value) * kStepsPerMacro)));
}
} // namespace

LoadSceneJob::LoadSceneJob (DistortedTvRenderer& rendererToUse, int sceneIndexToLoad, juce::String nameToLoad, juce::File root)
    : juce::ThreadPoolJob ("Load scene job"),
      renderer (rendererToUse),
      sceneIndex (sceneIndexToLoad),
      name (std::move (nameToLoad)),
      picturesRoot (std::move (root))
{
}

LoadSceneJob::~LoadSceneJob() = default;

juce::String LoadSceneJob::SceneFileSuffix (int scene, double m1, double m2, double m3)
{
    // Computed in double precision so that a dial at exactly k/24 gives index k for both scenes
    // (1 - m in single precision can land just below the step).
    const double a = scene == 1 ? 1.0 - m2 : m1;
    // For scene 1 with m1 = 0.25, m2 = 0.5 and m3 = 1, a is 0.5 and b is 0.75, so the suffix is
    // "_12_18_24.jpg".
    const double b = scene == 1 ? 1.0 - m1 : m2;
    return "_" + juce::String (MacroIndex (a)) + "_" + juce::String (MacroIndex (b)) + "_" + juce::String (MacroIndex (m3)) + ".jpg";
}

juce::String LoadSceneJob::FolderFor (int scene)
{
    switch (scene)
    {
        case 0: return "frames_pool";
        case 1: return "frames_jungle";
        default: return {};
    }
}

juce::String LoadSceneJob::PrefixFor (int scene)
{
    switch (scene)
    {
        case 0: return "pool";
        case 1: return "jungle";
        default: return {};
    }
}

juce::File LoadSceneJob::GetPictureFile() const
{
    return picturesRoot.getChildFile (FolderFor (sceneIndex)).getChildFile (PrefixFor (sceneIndex) + name);
}

juce::Image LoadSceneJob::DecodePicture (const juce::File& file)
{
    juce::FileInputStream fileStream (file);
    if (! fileStream.openedOk())
        return {};

    // The lower limit keeps the buffer size valid for an empty file; the upper one keeps large
    // pictures from being buffered whole.
    const auto bufferSize = static_cast<int> (juce::jlimit<juce::int64> (32, 8192, fileStream.getTotalLength()));
    juce::BufferedInputStream buffered (fileStream, bufferSize);
    // Tries PNG, JPEG and GIF by their signatures, in that order.
    return juce::ImageFileFormat::loadFrom (buffered);
}

juce::ThreadPoolJob::JobStatus LoadSceneJob::runJob()
{
    renderer.InstallSceneImage (DecodePicture (GetPictureFile()));
    return jobHasFinished;
}
