#pragma once

#include "tv/DistortedTvRenderer.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

struct ParameterTree;
class TvMetering;

/** The television in the middle of the editor.

    Owns the OpenGL context and the renderer that draws the selected scene's picture through the
    analogue-television shader, shaken by the low end of the music (TvMetering). The context is
    OpenGL 4.1 core, keeps component painting on, so children of this component (the editor's
    glass overlay) are drawn over the picture, and is asked for a frame at display refreshes while
    the component is on screen, at most one per 15 ms (60 frames a second on a 60 Hz display, 50 on
    100 Hz, 48 on 144 Hz): a television needs no more. (Left to repaint continuously, the framework
    draws as fast as the driver lets it; without vsync, as with software OpenGL, that is a whole
    core.)

    When OpenGL 4.1 core or the shader program cannot be made, the television does not go dark:
    the component paints the same composed picture itself, without the effect.

    Everything here is called on the message thread. The setters only store atomics that the
    render thread reads once per frame.
*/
class DistortedTvComponent : public juce::Component,
                             private juce::Timer
{
public:
    DistortedTvComponent (ParameterTree& parameters, TvMetering& metering);
    ~DistortedTvComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // A picture to a screen reader: named, described, with nothing to press or set.
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::image);
    }

    /** Scene shown: 0 "okinawa sunset", 1 "garden of eden" (scene_select index != 0 -> 1). */
    void SetSceneIndex (int sceneIndex);
    /** True while the disc is out (scene menu open): the insert-disc card, no picture requests. */
    void SetDiscEjected (bool ejected);
    /** True from choosing a scene until the disc's insert animation ends: the loading card. */
    void SetLoading (bool loading);
    /** Requests a new scene picture for the current scene and macro positions on the next frame
        with the disc in. Call on every macro change, on a scene change and at editor start. */
    void SetParametersChanged();
    /** Drops queued scene-picture jobs; a job already decoding finishes and installs its picture. */
    void CancelPendingSceneJobs();

    /** Recompiles both shaders from the loader's sources on the next frame. */
    void ReloadShaders();

    /** True once OpenGL or the shader program failed and paint() draws the picture instead. */
    bool IsShowingFallback() const noexcept;

    /** Shortest time between two frames asked for by the display clock. */
    static constexpr double kMinFrameIntervalSeconds = 0.015;

    DistortedTvRenderer& GetRenderer() noexcept { return renderer; }
    juce::OpenGLContext& GetOpenGLContext() noexcept { return openGLContext; }

private:
    void timerCallback() override;
    void SwitchToFallback();
    void OnDisplayRefresh (double timestampSeconds);

    juce::OpenGLContext openGLContext;
    DistortedTvRenderer renderer;
    // Developer aid: not shown in the editor; clicking it (e.g. from a test) reloads the shaders.
    juce::TextButton reloadShadersButton { "Reload shaders" };

    bool contextDetached = false;
    bool wasShowingFallback = false;
    int msWaitedForContext = 0; // shown without a context so far
    int lastComposedCount = -1;

    // Last member: gone before the context when the component is destroyed.
    double lastFrameRequestSeconds = -1.0;
    juce::VBlankAttachment frameClock { this, [this] (double timestampSeconds) { OnDisplayRefresh (timestampSeconds); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DistortedTvComponent)
};
