#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

class DistortedTvRenderer;

/** Decodes one scene picture on the renderer's thread pool and installs it as the television's
    scene image (under the renderer's image mutex).

    Pictures live in the bundle's resources, one per scene and macro position:
    frames_pool/pool_<a>_<b>_<c>.jpg for scene 0 and frames_jungle/jungle_<a>_<b>_<c>.jpg for
    scene 1. A missing or undecodable file installs a null image: no message, the television
    keeps what it composed last.
*/
class LoadSceneJob : public juce::ThreadPoolJob
{
public:
    /** `picturesRoot` holds the scene folders; `name` is the suffix from SceneFileSuffix. */
    LoadSceneJob (DistortedTvRenderer& renderer, int sceneIndex, juce::String name, juce::File picturesRoot);
    ~LoadSceneJob() override;

    JobStatus runJob() override;

    /** "_<a>_<b>_<c>.jpg" for the macro values m1..m3 (0 to 1): each index is floor (value * 24);
        scene 1 uses a = 1 - m2 and b = 1 - m1 (its pictures were rendered with the first two
        axes swapped and reversed), scene 0 uses a = m1 and b = m2; c = m3 for both. */
    static juce::String SceneFileSuffix (int sceneIndex, double m1, double m2, double m3);

    /** "frames_pool" / "frames_jungle"; empty for any other index. */
    static juce::String FolderFor (int sceneIndex);
    /** "pool" / "jungle"; empty for any other index. */
    static juce::String PrefixFor (int sceneIndex);

    /** The file this job reads. */
    juce::File GetPictureFile() const;

    /** Decodes a picture file (PNG, JPEG or GIF by signature); a null image when it cannot. */
    static juce::Image DecodePicture (const juce::File& file);

private:
    DistortedTvRenderer& renderer;
    const int sceneIndex;
    const juce::String name;
    const juce::File picturesRoot;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoadSceneJob)
};
