#include "DistortedTvRenderer.h"

#include "dsp/TvMetering.h"
#include "parameters/ParameterTree.h"
#include "resources/EmbeddedResources.h"
#include "tv/LoadSceneJob.h"
#include "tv/ResourcesDirectory.h"

#include <cmath>

using namespace juce::gl;

namespace
{
// One quad over the whole viewport: position x, y, z and texture coordinate u, v.
constexpr GLfloat kQuadVertices[] = {
    1.0f,  1.0f,  0.0f, 1.0f, 1.0f, // top right
    1.0f,  -1.0f, 0.0f, 1.0f, 0.0f, // bottom right
    -1.0f, -1.0f, 0.0f, 0.0f, 0.0f, // bottom left
    -1.0f, 1.0f,  0.0f, 0.0f, 1.0f, // top left
};
constexpr GLuint kQuadIndices[] = { 0, 1, 3, 1, 2, 3 };
constexpr GLsizei kVertexStride = 5 * sizeof (GLfloat);
constexpr float kCardWidth = 360.0f; // the design-size cards

juce::Image DecodeEmbedded (const unsigned char* data, int size)
{
    return juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));
}
} // namespace

DistortedTvRenderer::DistortedTvRenderer (ParameterTree& parameters, juce::OpenGLContext& context, TvMetering& metering)
    : frameImage (juce::Image::ARGB, kFrameWidth, kFrameHeight, true, juce::SoftwareImageType()),
      threadPool (juce::ThreadPoolOptions {}.withThreadName ("Pool")),
      parameterTree (parameters),
      openGLContext (&context),
      shaderProgram (context),
      tvMetering (metering),
      insertDiscCard (DecodeEmbedded (assets_insert_disc_png, assets_insert_disc_png_size)),
      loadingCard (DecodeEmbedded (assets_loading_screen_png, assets_loading_screen_png_size)),
      picturesRoot (GetResourcesDirectory())
{
    tvMetering.AddViewer();
}

DistortedTvRenderer::~DistortedTvRenderer()
{
    tvMetering.RemoveViewer();
    // Queued jobs are dropped, a running one is waited for: it still points at this renderer.
    threadPool.removeAllJobs (true, -1);
}

//==============================================================================
void DistortedTvRenderer::newOpenGLContextCreated()
{
    // Draw the first frame now rather than at the next display refresh. This also matters for
    // shutting down: the framework makes a new context current without noting it, and only a
    // frame drawn afterwards releases it from the render thread; a context still current there
    // when the window closes cannot be destroyed and leaks with its drawable.
    openGLContext->triggerRepaint();

    ++contextsCreated;
    programLinked.store (false);

    GLint major = 0, minor = 0;
    glGetIntegerv (GL_MAJOR_VERSION, &major); // leaves 0 on contexts older than 3.0
    glGetIntegerv (GL_MINOR_VERSION, &minor);
    const auto* versionText = reinterpret_cast<const char*> (glGetString (GL_VERSION));
    {
        const juce::SpinLock::ScopedLockType lock (statusTextLock);
        glVersion = versionText != nullptr ? juce::String::fromUTF8 (versionText) : juce::String();
    }
    while (glGetError() != GL_NO_ERROR)
    {
    }

    // The effect needs GLSL 3.30 core and vertex arrays: without OpenGL 4.1 (the framework falls
    // back to a legacy context when a 4.1 core one cannot be made) the component paints instead.
    const bool usable = major > 4 || (major == 4 && minor >= 1);
    contextUnusable.store (! usable);
    contextAlive.store (true);
    {
        const std::lock_guard<std::mutex> lock (imageMutex);
        frameUploaded = false;
    }
    if (! usable)
        return;

    shaderLoader.Load();

    glGenVertexArrays (1, &vertexArray);
    glGenBuffers (1, &vertexBuffer);
    glGenBuffers (1, &elementBuffer);

    glBindVertexArray (vertexArray);
    glBindBuffer (GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData (GL_ARRAY_BUFFER, sizeof (kQuadVertices), kQuadVertices, GL_STATIC_DRAW);
    glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, elementBuffer);
    glBufferData (GL_ELEMENT_ARRAY_BUFFER, sizeof (kQuadIndices), kQuadIndices, GL_STATIC_DRAW);

    glVertexAttribPointer (0, 3, GL_FLOAT, GL_FALSE, kVertexStride, nullptr);
    glEnableVertexAttribArray (0);
    glVertexAttribPointer (1, 2, GL_FLOAT, GL_FALSE, kVertexStride, reinterpret_cast<const void*> (3 * sizeof (GLfloat)));
    glEnableVertexAttribArray (1);

    glBindVertexArray (0);
}

void DistortedTvRenderer::renderOpenGL()
{
    glClearColor (0.0f, 0.0f, 0.0f, 1.0f);
    glClear (GL_COLOR_BUFFER_BIT);
    SetDisplayScale (openGLContext->getRenderingScale()); // set by the framework for this frame

    if (contextUnusable.load())
        return;

    // Swap in a new program when sources are pending and the loader is free; never wait for it.
    DynamicShaderLoader::PendingSources pending;
    if (shaderLoader.TryTakePending (pending))
        BuildProgram (pending);

    const bool drawable = programLinked.load();
    if (drawable)
        shaderProgram.use();

    const std::lock_guard<std::mutex> lock (imageMutex);

    if (! laidOut.load())
        return;

    ComposeFrameLocked();

    if (! drawable)
        return; // the component paints the composed frame over the cleared viewport

    if (! frameUploaded)
    {
        frameTexture.loadImage (frameImage);
        // Linear filtering, clamped to the edge pixels when the wobble reaches past them.
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        frameUploaded = true;
    }

    glActiveTexture (GL_TEXTURE0);
    frameTexture.bind();

    const float frozen = fixedTime.load();
    glUniform1f (uniformTime, frozen >= 0.0f ? frozen : TimeUniformFor (juce::Time::getMillisecondCounterHiRes()));
    glUniform1f (uniformMeterLevel, tvMetering.GetLevel());
    glUniform1i (uniformChannel0, 0);

    glBindVertexArray (vertexArray);
    glDrawElements (GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray (0);

    ++framesRendered;
}

void DistortedTvRenderer::openGLContextClosing()
{
    ReleaseGlObjects();
    contextAlive.store (false);
}

void DistortedTvRenderer::ReleaseGlObjects()
{
    // Everything here belongs to the context that is closing, which is current on this thread.
    frameTexture.release();
    shaderProgram.release();
    programLinked.store (false);
    if (vertexArray != 0)
        glDeleteVertexArrays (1, &vertexArray);
    if (vertexBuffer != 0)
        glDeleteBuffers (1, &vertexBuffer);
    if (elementBuffer != 0)
        glDeleteBuffers (1, &elementBuffer);
    vertexArray = vertexBuffer = elementBuffer = 0;

    const std::lock_guard<std::mutex> lock (imageMutex);
    frameUploaded = false;
}

void DistortedTvRenderer::BuildProgram (const DynamicShaderLoader::PendingSources& sources)
{
    ++programBuilds;
    shaderProgram.release();

    juce::String errors;
    bool ok = true;
    if (sources.vertex && ! shaderProgram.addVertexShader (*sources.vertex))
    {
        ok = false;
        errors << "vertex shader: " << shaderProgram.getLastError() << "\n";
    }
    if (sources.fragment && ! shaderProgram.addFragmentShader (*sources.fragment))
    {
        ok = false;
        errors << "fragment shader: " << shaderProgram.getLastError() << "\n";
    }
    if (ok && ! shaderProgram.link())
    {
        ok = false;
        errors << "link: " << shaderProgram.getLastError() << "\n";
    }

    if (ok)
    {
        const auto id = shaderProgram.getProgramID();
        uniformTime = glGetUniformLocation (id, "iTime");
        uniformMeterLevel = glGetUniformLocation (id, "iMeterLevel");
        uniformChannel0 = glGetUniformLocation (id, "iChannel0");
    }
    else
    {
        shaderProgram.release();
    }

    SetShaderErrors (errors);
    programFailed.store (! ok);
    programLinked.store (ok);
}

//==============================================================================
void DistortedTvRenderer::CancelPendingSceneJobs()
{
    // Removes the jobs that have not started, without waiting: a running decode finishes and
    // installs its picture (a later job then replaces it).
    threadPool.removeAllJobs (false, 0);
}

void DistortedTvRenderer::SetPicturesRoot (const juce::File& root)
{
    const std::lock_guard<std::mutex> lock (imageMutex);
    picturesRoot = root;
}

bool DistortedTvRenderer::ComposeFrame()
{
    const std::lock_guard<std::mutex> lock (imageMutex);
    const int before = framesComposed.load();
    ComposeFrameLocked();
    return framesComposed.load() != before;
}

void DistortedTvRenderer::ComposeFrameLocked()
{
    // Draws over the previous frame without clearing it: where a card does not reach (the right
    // 18 columns and bottom 9 rows) the earlier picture stays.
    const bool dense = denseCards.load();
    const auto drawCard = [this, dense] (bool insertDisc) {
        // The double-density card is twice as wide, so it is scaled by half as much.
        const auto& card = CardLocked (insertDisc, dense);
        const auto scale = kCardScale * kCardWidth / static_cast<float> (std::max (1, card.getWidth()));
        juce::Graphics g (frameImage);
        g.drawImageTransformed (card, juce::AffineTransform::scale (scale));
    };
    const auto markComposed = [this, dense] (Shown shown) {
        lastShown = shown;
        composedDense = dense;
        frameUploaded = false;
        ++framesComposed;
    };

    if (discEjected.load())
    {
        // No picture requests while the disc is out: a pending one waits for the disc.
        if (lastShown != Shown::insertDisc || composedDense != dense)
        {
            drawCard (true);
            markComposed (Shown::insertDisc);
        }
        return;
    }

    if (parametersChanged.exchange (false))
    {
        const int scene = sceneIndex.load();
        const auto name = LoadSceneJob::SceneFileSuffix (scene, parameterTree.main1->get(), parameterTree.main2->get(),
                                                         parameterTree.main3->get());
        threadPool.addJob (new LoadSceneJob (*this, scene, name, picturesRoot), true);
    }

    if (loading.load())
    {
        if (lastShown != Shown::loading || composedDense != dense)
        {
            drawCard (false);
            markComposed (Shown::loading);
        }
        return;
    }

    // No picture yet (still decoding, or none installed where the TV looks): the loading card,
    // as during a scene change, rather than an empty screen.
    if (! sceneImage.isValid() && lastShown == Shown::nothing)
    {
        drawCard (false);
        markComposed (Shown::loading);
        return;
    }

    if (sceneImage.isValid() && (lastShown != Shown::scene || composedSceneVersion != sceneImageVersion))
    {
        juce::Graphics g (frameImage);
        g.drawImageTransformed (
            sceneImage, juce::AffineTransform::scale (static_cast<float> (kFrameWidth) / static_cast<float> (sceneImage.getWidth()),
                                                      static_cast<float> (kFrameHeight) / static_cast<float> (sceneImage.getHeight())));
        composedSceneVersion = sceneImageVersion;
        markComposed (Shown::scene);
    }
}

const juce::Image& DistortedTvRenderer::CardLocked (bool insertDisc, bool dense)
{
    if (! dense)
        return insertDisc ? insertDiscCard : loadingCard;

    auto& card = insertDisc ? insertDiscCard2x : loadingCard2x;
    if (! card.isValid())
        card = insertDisc ? DecodeEmbedded (assets_insert_disc_2x_png, assets_insert_disc_2x_png_size)
                          : DecodeEmbedded (assets_loading_screen_2x_png, assets_loading_screen_2x_png_size);
    // One that does not decode: the design-size card rather than none.
    return card.isValid() ? card : (insertDisc ? insertDiscCard : loadingCard);
}

void DistortedTvRenderer::InstallSceneImage (juce::Image image)
{
    juce::Image previous;
    {
        const std::lock_guard<std::mutex> lock (imageMutex);
        previous = std::exchange (sceneImage, std::move (image));
        ++sceneImageVersion;
    }
    // `previous` is freed here, outside the lock.
}

void DistortedTvRenderer::DrawFrame (juce::Graphics& g, juce::Rectangle<float> area) const
{
    const std::lock_guard<std::mutex> lock (imageMutex);
    g.drawImage (frameImage, area, juce::RectanglePlacement::stretchToFit);
}

juce::Image DistortedTvRenderer::GetSceneImageCopy() const
{
    const std::lock_guard<std::mutex> lock (imageMutex);
    return sceneImage.isValid() ? sceneImage.createCopy() : juce::Image();
}

juce::Image DistortedTvRenderer::GetFrameImageCopy() const
{
    const std::lock_guard<std::mutex> lock (imageMutex);
    return frameImage.createCopy();
}

juce::String DistortedTvRenderer::GetShaderErrors() const
{
    const juce::SpinLock::ScopedLockType lock (statusTextLock);
    return shaderErrors;
}

juce::String DistortedTvRenderer::GetGlVersion() const
{
    const juce::SpinLock::ScopedLockType lock (statusTextLock);
    return glVersion;
}

void DistortedTvRenderer::SetShaderErrors (juce::String errors)
{
    const juce::SpinLock::ScopedLockType lock (statusTextLock);
    std::swap (shaderErrors, errors);
}

float DistortedTvRenderer::TimeUniformFor (double milliseconds) noexcept
{
    return static_cast<float> (std::fmod (milliseconds / 1000.0, 1000.0));
}
