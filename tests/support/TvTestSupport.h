#pragma once

#include "support/BareXServer.h"

#include "dsp/TvMetering.h"
#include "processor/PluginProcessor.h"
#include "tv/DistortedTvComponent.h"
#include "tv/DistortedTvRenderer.h"

#include <juce_opengl/juce_opengl.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

/** Runs the message loop for a while (timers, repaints, async updates). */
inline void PumpTvMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

/** Pumps messages until `done` holds or `timeoutMs` passes; returns whether it held. */
inline bool PumpTvMessagesUntil (const std::function<bool()>& done, int timeoutMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (juce::Time::getMillisecondCounter() < end)
    {
        if (done())
            return true;
        PumpTvMessages (5);
    }
    return done();
}

/** True when an X display can be opened (the test then has to be under xvfb-run or a desktop). */
inline bool HasDisplay()
{
    CreateWindowManagerAtoms(); // before JUCE opens the display
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

/** Waits until the renderer's pool has neither queued nor running jobs. */
inline bool WaitForSceneJobs (DistortedTvRenderer& renderer, int timeoutMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (renderer.GetThreadPool().getNumJobs() > 0)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}

/** A picture of w x h filled by `colourAt (x, y)`. */
inline juce::Image MakePicture (int w, int h, const std::function<juce::Colour (int, int)>& colourAt)
{
    juce::Image image (juce::Image::RGB, w, h, false, juce::SoftwareImageType());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y, colourAt (x, y));
    return image;
}

/** RGBA floats read back from the GL, row 0 = the top of the picture. */
struct FloatPicture
{
    int width = 0;
    int height = 0;
    std::vector<float> rgba;

    float At (int x, int yFromTop, int channel) const
    {
        return rgba[static_cast<size_t> (((height - 1 - yFromTop) * width + x) * 4 + channel)];
    }
};

/** Drives a real DistortedTvRenderer on a hidden-window OpenGL context (4.1 core) and reads the
    drawn picture back from a floating-point frame buffer, so that values outside 0..1 (static on
    top of white, scanlines below black) survive. Frames are drawn on request only. */
class TvRenderProbe : private juce::OpenGLRenderer
{
    juce::Component window;
    juce::OpenGLContext context;

public:
    TvRenderProbe (ParameterTree& parameters, TvMetering& metering)
        : tv (parameters, context, metering)
    {
        window.setSize (DistortedTvRenderer::kFrameWidth, DistortedTvRenderer::kFrameHeight);
        context.setRenderer (this);
        context.setOpenGLVersionRequired (juce::OpenGLContext::openGL4_1);
        context.setContinuousRepainting (false);
        context.setComponentPaintingEnabled (false);
        context.attachTo (window);
        window.addToDesktop (0);
        window.setVisible (true);
        tv.SetLaidOut();
    }

    ~TvRenderProbe() override
    {
        context.detach();
        window.removeFromDesktop();
    }

    bool WaitForContext()
    {
        return PumpTvMessagesUntil ([this] { return tv.HasContext(); });
    }

    /** Draws one frame through the renderer into the float frame buffer and reads it back. */
    FloatPicture Render()
    {
        FloatPicture picture;
        context.executeOnGLThread ([this, &picture] (juce::OpenGLContext&) { RenderOnGlThread (picture); }, true);
        return picture;
    }

    DistortedTvRenderer tv;

private:
    void newOpenGLContextCreated() override
    {
        using namespace juce::gl;
        tv.newOpenGLContextCreated();
        glGenTextures (1, &colourTexture);
        glBindTexture (GL_TEXTURE_2D, colourTexture);
        glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA32F, DistortedTvRenderer::kFrameWidth, DistortedTvRenderer::kFrameHeight, 0, GL_RGBA,
                      GL_FLOAT, nullptr);
        glGenFramebuffers (1, &frameBuffer);
        glBindFramebuffer (GL_FRAMEBUFFER, frameBuffer);
        glFramebufferTexture2D (GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colourTexture, 0);
        glBindFramebuffer (GL_FRAMEBUFFER, 0);
    }

    void renderOpenGL() override {}

    void openGLContextClosing() override
    {
        using namespace juce::gl;
        glDeleteFramebuffers (1, &frameBuffer);
        glDeleteTextures (1, &colourTexture);
        tv.openGLContextClosing();
    }

    void RenderOnGlThread (FloatPicture& picture)
    {
        using namespace juce::gl;
        GLint previous = 0;
        glGetIntegerv (GL_FRAMEBUFFER_BINDING, &previous);
        glBindFramebuffer (GL_FRAMEBUFFER, frameBuffer);
        glViewport (0, 0, DistortedTvRenderer::kFrameWidth, DistortedTvRenderer::kFrameHeight);
        tv.renderOpenGL();
        glFinish();

        picture.width = DistortedTvRenderer::kFrameWidth;
        picture.height = DistortedTvRenderer::kFrameHeight;
        picture.rgba.resize (static_cast<size_t> (picture.width * picture.height * 4));
        glPixelStorei (GL_PACK_ALIGNMENT, 1);
        glReadPixels (0, 0, picture.width, picture.height, GL_RGBA, GL_FLOAT, picture.rgba.data());
        glBindFramebuffer (GL_FRAMEBUFFER, static_cast<GLuint> (previous));
    }

    GLuint frameBuffer = 0;
    GLuint colourTexture = 0;
};

/** Sets the published meter level by measuring one block of a low sine (0 amplitude: level 0). */
inline float DriveMeterLevel (TvMetering& metering, float amplitude)
{
    constexpr int kBlock = 9600; // 200 ms: several periods of 40 Hz
    metering.prepare ({ 48000.0, static_cast<juce::uint32> (kBlock), 2 });
    juce::AudioBuffer<float> buffer (2, kBlock);
    for (int round = 0; round < 3; ++round) // let the low-pass settle
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < kBlock; ++i)
                buffer.setSample (ch, i,
                                  amplitude * std::sin (2.0f * juce::MathConstants<float>::pi * 40.0f * static_cast<float> (i) / 48000.0f));
        juce::dsp::AudioBlock<float> block (buffer);
        metering.process (juce::dsp::ProcessContextReplacing<float> (block));
    }
    return metering.GetLevel();
}
