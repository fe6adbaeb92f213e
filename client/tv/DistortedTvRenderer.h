#pragma once

#include "tv/DynamicShaderLoader.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <mutex>

struct ParameterTree;
class TvMetering;

/** Draws the television's picture with OpenGL.

    Each frame it composes an 864 x 486 picture (the insert-disc card while the disc is out, the
    loading card while a scene loads, otherwise the scene picture stretched over the frame),
    uploads it as a texture and draws it over the whole viewport through the analogue-television
    shader, fed with the time and the low-end level of TvMetering.

    Threads:
    - the OpenGL render thread runs newOpenGLContextCreated / renderOpenGL / openGLContextClosing;
    - the message thread writes the flags (atomics) through the setters;
    - the thread pool "Pool" decodes scene pictures (LoadSceneJob) and installs them under the
      image mutex, which the render thread holds while it composes, uploads and draws.

    The frame is composed and uploaded only when its inputs changed (flags, scene picture, or the
    display scale while a card shows): redrawing the same inputs over the never-cleared frame
    would give the same pixels. Card pictures are decoded once, at construction (the double-
    density ones when a high-density screen first shows a card). Per frame the render thread then
    only sets three uniforms and issues one draw call.

    When the context is not OpenGL 4.1 core or later, or the shader program does not link, the
    renderer draws nothing and reports it (IsContextUnusable / IsProgramLinked); the TV component
    then paints the composed frame itself.
*/
class DistortedTvRenderer : public juce::OpenGLRenderer
{
public:
    static constexpr int kFrameWidth = 864;
    static constexpr int kFrameHeight = 486;
    /** The cards (360 x 203) are scaled by this much about the top-left corner: 846 x 477. Their
        double-density pictures (720 x 406), used on high-density screens, by half as much. */
    static constexpr float kCardScale = 2.35f;

    DistortedTvRenderer (ParameterTree& parameters, juce::OpenGLContext& context, TvMetering& metering);
    ~DistortedTvRenderer() override;

    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    // Message thread: state written by the editor (read once per frame by the render thread).
    void SetDiscEjected (bool ejected) noexcept { discEjected.store (ejected); }
    void SetLoading (bool isLoading) noexcept { loading.store (isLoading); }
    void SetSceneIndex (int index) noexcept { sceneIndex.store (index); }
    void SetParametersChanged() noexcept { parametersChanged.store (true); }
    /** Physical pixels per logical pixel where the television is shown: above 1 the cards are
        composed from their double-density pictures. The render thread sets it from its context;
        the component sets it when it paints the picture itself. */
    void SetDisplayScale (double scale) noexcept { denseCards.store (scale > 1.0); }
    /** Lets drawing start (the component has been laid out). */
    void SetLaidOut() noexcept { laidOut.store (true); }
    /** Removes queued scene jobs; a running job is not interrupted. */
    void CancelPendingSceneJobs();

    bool IsDiscEjected() const noexcept { return discEjected.load(); }
    bool IsLoading() const noexcept { return loading.load(); }
    int GetSceneIndex() const noexcept { return sceneIndex.load(); }
    bool HasParametersChanged() const noexcept { return parametersChanged.load(); }

    /** Freezes "iTime" at `seconds` (stills, tests); a negative value returns to the clock. */
    void SetFixedTime (float seconds) noexcept { fixedTime.store (seconds); }

    /** Where the scene folders are; GetResourcesDirectory() unless changed (tests, tools). */
    void SetPicturesRoot (const juce::File& root);

    /** Composes the frame for the current state now (the render thread does this itself; the
        component calls it when it paints the picture without OpenGL). Returns true when the
        frame changed. May start a scene job, exactly as a rendered frame would. */
    bool ComposeFrame();

    /** Pool thread: replaces the scene picture (a null image removes it). */
    void InstallSceneImage (juce::Image image);

    /** Draws the composed frame stretched into `area` (fallback painting, message thread). */
    void DrawFrame (juce::Graphics& g, juce::Rectangle<float> area) const;

    juce::Image GetSceneImageCopy() const;
    juce::Image GetFrameImageCopy() const;

    juce::ThreadPool& GetThreadPool() noexcept { return threadPool; }
    DynamicShaderLoader& GetShaderLoader() noexcept { return shaderLoader; }

    // Status, readable from any thread.
    bool HasContext() const noexcept { return contextAlive.load(); }
    /** The context exists but is not OpenGL 4.1 core or later. */
    bool IsContextUnusable() const noexcept { return contextUnusable.load(); }
    bool IsProgramLinked() const noexcept { return programLinked.load(); }
    /** True when the last build of the shader program failed; stays so until a build succeeds
        (a new context or a rebuild in progress does not count as a failure). */
    bool HasProgramFailed() const noexcept { return programFailed.load(); }
    int GetNumContextsCreated() const noexcept { return contextsCreated.load(); }
    int GetNumProgramBuilds() const noexcept { return programBuilds.load(); }
    int GetNumFramesRendered() const noexcept { return framesRendered.load(); }
    int GetNumFramesComposed() const noexcept { return framesComposed.load(); }
    /** Compile and link messages of the last program build (empty when it succeeded). */
    juce::String GetShaderErrors() const;
    /** GL_VERSION of the current context, e.g. "4.5 (Core Profile) Mesa 22.3.6". */
    juce::String GetGlVersion() const;

    /** "iTime" for a high-resolution millisecond counter value: seconds, wrapping every 1000 s. */
    static float TimeUniformFor (double milliseconds) noexcept;

private:
    void ComposeFrameLocked();
    const juce::Image& CardLocked (bool insertDisc, bool dense);
    void BuildProgram (const DynamicShaderLoader::PendingSources& sources);
    void ReleaseGlObjects();
    void SetShaderErrors (juce::String errors);

    std::atomic<bool> discEjected { false };
    GLuint vertexBuffer = 0;
    GLuint vertexArray = 0;
    GLuint elementBuffer = 0;
    juce::Image sceneImage;
    juce::Image frameImage;
    juce::ThreadPool threadPool;
    std::atomic<int> sceneIndex { 1 };
    std::atomic<bool> parametersChanged { true };
    std::atomic<bool> loading { false };
    ParameterTree& parameterTree;
    juce::OpenGLContext* openGLContext;
    DynamicShaderLoader shaderLoader;
    juce::OpenGLShaderProgram shaderProgram;
    mutable std::mutex imageMutex;
    juce::OpenGLTexture frameTexture;
    TvMetering& tvMetering;

    // Decoded once: the two cards never change. The double-density ones are decoded (under the
    // image mutex) when a high-density screen first needs them.
    const juce::Image insertDiscCard;
    const juce::Image loadingCard;
    juce::Image insertDiscCard2x;
    juce::Image loadingCard2x;
    std::atomic<bool> denseCards { false };

    // Guarded by imageMutex: what the frame was last composed from, and the upload state.
    enum class Shown
    {
        nothing,
        insertDisc,
        loading,
        scene
    };
    Shown lastShown = Shown::nothing;
    bool composedDense = false; // the density of the card last composed
    juce::uint64 sceneImageVersion = 1;
    juce::uint64 composedSceneVersion = 0;
    bool frameUploaded = false;
    juce::File picturesRoot;

    std::atomic<float> fixedTime { -1.0f };
    std::atomic<bool> laidOut { false };
    std::atomic<bool> contextAlive { false };
    std::atomic<bool> contextUnusable { false };
    std::atomic<bool> programLinked { false };
    std::atomic<bool> programFailed { false };
    std::atomic<int> contextsCreated { 0 };
    std::atomic<int> programBuilds { 0 };
    std::atomic<int> framesRendered { 0 };
    std::atomic<int> framesComposed { 0 };
    GLint uniformTime = -1, uniformMeterLevel = -1, uniformChannel0 = -1;

    mutable juce::SpinLock statusTextLock;
    juce::String shaderErrors;
    juce::String glVersion;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DistortedTvRenderer)
};
