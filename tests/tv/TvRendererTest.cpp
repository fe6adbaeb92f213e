// The television component in a real window: its OpenGL life cycle (context, shader builds,
// frames paced by the display, close and reopen) and the picture it paints itself when OpenGL cannot draw
// the effect. What the shader builds themselves do (compiling, reloading, reporting a broken
// shader) is tested on the renderer alone, in TvPictureEffectTest. Needs an X display with GLX
// (xvfb-run gives Mesa's software OpenGL 4.5 core).

#include "support/TvTestSupport.h"

#include "resources/EmbeddedResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
constexpr int kTvWidth = 868;
constexpr int kTvHeight = 513;

int ThreadsInProcess()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("Threads:", 0) == 0)
            return std::atoi (line.c_str() + 8);
    return -1;
}

// The television on its own in a window, as the editor holds it.
struct TvWindow
{
    TvWindow (AudioPluginAudioProcessor& processor, const juce::File& picturesRoot = {})
        : tv (processor.parameterTree, processor.audioGraph.GetTvMetering())
    {
        if (picturesRoot != juce::File())
            tv.GetRenderer().SetPicturesRoot (picturesRoot);
        window.setSize (kTvWidth, kTvHeight);
        tv.setBounds (window.getLocalBounds());
        window.addAndMakeVisible (tv);
        window.addToDesktop (0); // no native title bar: Xvfb has no window manager to ask
        window.setVisible (true);
    }

    ~TvWindow() { window.removeFromDesktop(); }

    bool WaitForFrames (int frames)
    {
        // Generous: under valgrind a context and the first shader build take many seconds.
        return PumpTvMessagesUntil ([this, frames] { return tv.GetRenderer().GetNumFramesRendered() >= frames; }, 120000);
    }

    juce::Image PaintedByComponent()
    {
        juce::Image image (juce::Image::ARGB, tv.getWidth(), tv.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        tv.paint (g);
        return image;
    }

    juce::Component window;
    DistortedTvComponent tv;
};

juce::Image Quadrants()
{
    return MakePicture (288, 162, [] (int x, int y) {
        return x < 144 ? (y < 81 ? juce::Colours::red : juce::Colours::lime) : (y < 81 ? juce::Colours::blue : juce::Colours::white);
    });
}

// The component's own painting shows the quadrant picture stretched over its bounds.
void ExpectPaintsQuadrants (const juce::Image& painted)
{
    const int w = painted.getWidth(), h = painted.getHeight();
    EXPECT_EQ (painted.getPixelAt (w / 4, h / 4), juce::Colours::red);
    EXPECT_EQ (painted.getPixelAt (w / 4, 3 * h / 4), juce::Colours::lime);
    EXPECT_EQ (painted.getPixelAt (3 * w / 4, h / 4), juce::Colours::blue);
    EXPECT_EQ (painted.getPixelAt (3 * w / 4, 3 * h / 4), juce::Colours::white);
}

class TvRenderer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! HasDisplay())
            GTEST_SKIP() << "needs an X display with OpenGL (run under xvfb-run)";
    }

    AudioPluginAudioProcessor processor;
};
} // namespace

TEST_F (TvRenderer, DrawsAtTheDisplaysPaceWithOneBuildAndWithoutRecomposing)
{
    TvWindow w (processor);
    ASSERT_TRUE (w.WaitForFrames (5)) << "no frames: " << w.tv.GetRenderer().GetGlVersion().toStdString();
    auto& r = w.tv.GetRenderer();
    EXPECT_FALSE (r.IsContextUnusable()) << r.GetGlVersion().toStdString();
    EXPECT_FALSE (w.tv.IsShowingFallback()) << r.GetShaderErrors().toStdString();
    EXPECT_EQ (w.PaintedByComponent().getPixelAt (kTvWidth / 2, kTvHeight / 2).getAlpha(), 0); // GL draws, paint() not

    // Nothing changes: frames keep coming, at most one per refresh of the display (the framework
    // paces its refresh callbacks at the display's rate, 100 Hz where the display reports none)
    // and at most one per 15 ms; nothing is composed, built or decoded again.
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const double reportedHz = display != nullptr ? display->verticalFrequencyHz.value_or (0.0) : 0.0;
    const double refreshHz = juce::roundToInt (reportedHz) != 0 ? reportedHz : 100.0;
    PumpTvMessages (300);
    const int framesBefore = r.GetNumFramesRendered();
    const int composedBefore = r.GetNumFramesComposed();
    const double start = juce::Time::getMillisecondCounterHiRes();
    PumpTvMessages (1000);
    const double seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    const int frames = r.GetNumFramesRendered() - framesBefore;
    RecordProperty ("frames_per_second", juce::String (frames / seconds, 1).toStdString());
    RecordProperty ("display_refresh_hz", juce::String (refreshHz, 1).toStdString());
    EXPECT_GT (frames, 3);
    const double maxRate = std::min (refreshHz, 1.0 / DistortedTvComponent::kMinFrameIntervalSeconds);
    EXPECT_LE (frames, maxRate * seconds * 1.1 + 2) << "at " << refreshHz << " Hz";
    EXPECT_EQ (r.GetNumFramesComposed(), composedBefore);
    EXPECT_EQ (r.GetNumProgramBuilds(), 1);
    EXPECT_EQ (r.GetNumContextsCreated(), 1);
}

TEST_F (TvRenderer, HidingAndShowingMakesANewContextThatCompilesAgain)
{
    TvWindow w (processor);
    ASSERT_TRUE (w.WaitForFrames (3));
    auto& r = w.tv.GetRenderer();

    w.window.setVisible (false);
    ASSERT_TRUE (PumpTvMessagesUntil ([&r] { return ! r.HasContext(); }));
    w.window.setVisible (true);
    ASSERT_TRUE (PumpTvMessagesUntil ([&r] { return r.GetNumContextsCreated() == 2 && r.IsProgramLinked(); }));
    EXPECT_EQ (r.GetNumProgramBuilds(), 2);
    const int frames = r.GetNumFramesRendered();
    EXPECT_TRUE (w.WaitForFrames (frames + 3));

    // The moment between a new context and its first build is not a failure: no painted
    // picture flickers in. (Replayed on the render thread, where the framework calls these.)
    bool fallbackInBetween = true;
    w.tv.GetOpenGLContext().executeOnGLThread (
        [&] (juce::OpenGLContext&) {
            r.openGLContextClosing();
            r.newOpenGLContextCreated();
            fallbackInBetween = w.tv.IsShowingFallback();
        },
        true);
    EXPECT_FALSE (fallbackInBetween);
    ASSERT_TRUE (PumpTvMessagesUntil ([&r] { return r.GetNumProgramBuilds() == 3 && r.IsProgramLinked(); }));
    EXPECT_FALSE (w.tv.IsShowingFallback());
    EXPECT_TRUE (w.WaitForFrames (r.GetNumFramesRendered() + 3));
}

TEST_F (TvRenderer, TwentyOpenCloseCyclesEachCompileOnceAndLeaveNoThreads)
{
    {
        TvWindow warmUp (processor); // JUCE's own render thread and X connections stay for the process
        ASSERT_TRUE (warmUp.WaitForFrames (2));
    }
    PumpTvMessages (100);
    const int threadsBefore = ThreadsInProcess();

    for (int cycle = 0; cycle < 20; ++cycle)
    {
        TvWindow w (processor);
        ASSERT_TRUE (w.WaitForFrames (2)) << "cycle " << cycle;
        EXPECT_EQ (w.tv.GetRenderer().GetNumContextsCreated(), 1);
        EXPECT_EQ (w.tv.GetRenderer().GetNumProgramBuilds(), 1);
        EXPECT_TRUE (w.tv.GetRenderer().IsProgramLinked());
        if (cycle % 2 == 0)
            w.tv.SetParametersChanged(); // a picture request may still be decoding when the TV closes
    }
    PumpTvMessages (100);
    EXPECT_LE (ThreadsInProcess(), threadsBefore);
}

// The reload button's rebuild, of a broken shader and then of the good one, in the running
// window: the component paints the picture without the effect until a build succeeds, then
// leaves the picture to OpenGL again, whose frames go on.
TEST_F (TvRenderer, BrokenProgramShowsThePictureWithoutTheEffectUntilItIsFixed)
{
    TvWindow w (processor);
    ASSERT_TRUE (w.WaitForFrames (3));
    auto& r = w.tv.GetRenderer();
    ASSERT_TRUE (WaitForSceneJobs (r));
    r.InstallSceneImage (Quadrants());

    auto& loader = r.GetShaderLoader();
    loader.SetLoaders (DynamicShaderLoader::ShaderLoader { "tv.vert.glsl", shaders_tv_vert_glsl },
                       DynamicShaderLoader::ShaderLoader { "tv.frag.glsl", "#version 330 core\nvoid main() { broken }\n" });
    w.tv.ReloadShaders();
    ASSERT_TRUE (PumpTvMessagesUntil ([&w] { return w.tv.IsShowingFallback(); }));
    EXPECT_EQ (r.GetNumProgramBuilds(), 2);
    ExpectPaintsQuadrants (w.PaintedByComponent());

    loader.SetLoaders (DynamicShaderLoader::ShaderLoader { "tv.vert.glsl", shaders_tv_vert_glsl },
                       DynamicShaderLoader::ShaderLoader { "tv.frag.glsl", shaders_tv_frag_glsl });
    w.tv.ReloadShaders();
    ASSERT_TRUE (PumpTvMessagesUntil ([&w] { return ! w.tv.IsShowingFallback(); }));
    EXPECT_EQ (r.GetNumProgramBuilds(), 3);
    EXPECT_EQ (w.PaintedByComponent().getPixelAt (kTvWidth / 4, kTvHeight / 4).getAlpha(), 0);
    EXPECT_TRUE (w.WaitForFrames (r.GetNumFramesRendered() + 3));
}

// Run by the next test in a child process whose OpenGL cannot make a 4.1 core context.
TEST_F (TvRenderer, DISABLED_ChildProcessWithoutOpenGl41)
{
    TvWindow w (processor);
    auto& r = w.tv.GetRenderer();
    ASSERT_TRUE (PumpTvMessagesUntil ([&w] { return w.tv.IsShowingFallback(); }, 15000));
    std::printf ("GL version: %s\n", r.GetGlVersion().toRawUTF8());
    EXPECT_EQ (r.GetNumProgramBuilds(), 0);
    EXPECT_FALSE (w.tv.GetOpenGLContext().isAttached());

    // The component now composes the frame itself, requests included. The request made at
    // construction is taken by the component's first compose (its timer): wait until it has been
    // taken and its job has finished, or its null picture (no files here) could land after ours.
    ASSERT_TRUE (PumpTvMessagesUntil ([&r] { return ! r.HasParametersChanged(); }));
    ASSERT_TRUE (WaitForSceneJobs (r));
    r.InstallSceneImage (Quadrants());
    PumpTvMessages (200);
    ExpectPaintsQuadrants (w.PaintedByComponent());

    w.tv.SetDiscEjected (true);
    PumpTvMessages (200);
    const auto painted = w.PaintedByComponent();
    EXPECT_NE (painted.getPixelAt (kTvWidth / 4, kTvHeight / 4), juce::Colours::red); // the insert-disc card
}

TEST_F (TvRenderer, WithoutOpenGl41ThePictureIsPaintedWithoutTheEffect)
{
    // Mesa's version override caps what the driver offers below 4.1; the child sees that from
    // its first context on.
    juce::ChildProcess child;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    setenv ("MESA_GL_VERSION_OVERRIDE", "3.3", 1);
    const bool started = child.start (juce::StringArray { self.getFullPathName(), "--gtest_also_run_disabled_tests",
                                                          "--gtest_filter=TvRenderer.DISABLED_ChildProcessWithoutOpenGl41" });
    unsetenv ("MESA_GL_VERSION_OVERRIDE");
    ASSERT_TRUE (started);
    const auto output = child.readAllProcessOutput();
    EXPECT_EQ (child.getExitCode(), 0u) << output.toStdString();
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output.toStdString();
}
