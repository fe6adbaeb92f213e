#include "DistortedTvComponent.h"

#if JUCE_LINUX || JUCE_BSD
#include <dlfcn.h>
#endif

namespace
{
#if JUCE_LINUX || JUCE_BSD
/** Whether this machine's GLX can make an OpenGL 4.1 core context, asked once per process on a
    connection of our own. The framework asks the same when the context is attached, but a refusal
    arrives as an X error, and a plug-in cannot count on the host having an X error handler:
    without one Xlib ends the process. Here the error goes to a handler of ours for the moment of
    the question. Both libraries are opened at run time, as the framework itself does. */
bool CanMakeCoreContext41()
{
    using Display = void;
    using ErrorHandler = int (*) (Display*, void*);
    using OpenDisplay = Display* (*) (const char*);
    using CloseDisplay = int (*) (Display*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
    using Sync = int (*) (Display*, int);
    using Free = int (*) (void*);
    using DefaultScreen = int (*) (Display*);
    using ChooseFBConfig = void** (*) (Display*, int, const int*, int*);
    using CreateContextAttribs = void* (*) (Display*, void*, void*, int, const int*);
    using DestroyContext = void (*) (Display*, void*);
    using GetProcAddress = void* (*) (const unsigned char*);

    auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    auto* glx = dlopen ("libGL.so.1", RTLD_LAZY | RTLD_LOCAL);
    const auto closeLibraries = [&] {
        if (glx != nullptr)
            dlclose (glx);
        if (x11 != nullptr)
            dlclose (x11);
    };
    if (x11 == nullptr || glx == nullptr)
    {
        closeLibraries();
        return false;
    }

    const auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    const auto closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));
    const auto setErrorHandler = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler"));
    const auto sync = reinterpret_cast<Sync> (dlsym (x11, "XSync"));
    const auto xFree = reinterpret_cast<Free> (dlsym (x11, "XFree"));
    const auto defaultScreen = reinterpret_cast<DefaultScreen> (dlsym (x11, "XDefaultScreen"));
    const auto chooseFBConfig = reinterpret_cast<ChooseFBConfig> (dlsym (glx, "glXChooseFBConfig"));
    const auto destroyContext = reinterpret_cast<DestroyContext> (dlsym (glx, "glXDestroyContext"));
    const auto getProcAddress = reinterpret_cast<GetProcAddress> (dlsym (glx, "glXGetProcAddressARB"));
    if (openDisplay == nullptr || closeDisplay == nullptr || setErrorHandler == nullptr || sync == nullptr || xFree == nullptr
        || defaultScreen == nullptr || chooseFBConfig == nullptr || destroyContext == nullptr || getProcAddress == nullptr)
    {
        closeLibraries();
        return false;
    }
    const auto createContextAttribs = reinterpret_cast<CreateContextAttribs> (
        getProcAddress (reinterpret_cast<const unsigned char*> ("glXCreateContextAttribsARB")));

    bool ok = false;
    if (auto* display = openDisplay (nullptr); display != nullptr)
    {
        constexpr int kRenderType = 0x8011, kRgbaBit = 1, kDrawableType = 0x8010, kWindowBit = 1, kDoubleBuffer = 5;
        const int configAttributes[] = { kRenderType, kRgbaBit, kDrawableType, kWindowBit, kDoubleBuffer, 1, 0 };
        int numConfigs = 0;
        if (auto** configs = chooseFBConfig (display, defaultScreen (display), configAttributes, &numConfigs);
            configs != nullptr && numConfigs > 0 && createContextAttribs != nullptr)
        {
            constexpr int kMajor = 0x2091, kMinor = 0x2092, kProfileMask = 0x9126, kCoreProfileBit = 1;
            const int contextAttributes[] = { kMajor, 4, kMinor, 1, kProfileMask, kCoreProfileBit, 0 };

            const auto previousHandler = setErrorHandler ([] (Display*, void*) { return 0; });
            auto* context = createContextAttribs (display, configs[0], nullptr, 1, contextAttributes);
            sync (display, 0); // any refusal arrives here, at our handler
            setErrorHandler (previousHandler);

            ok = context != nullptr;
            if (context != nullptr)
                destroyContext (display, context);
            xFree (configs);
        }
        closeDisplay (display);
    }
    closeLibraries();
    return ok;
}
#else
bool CanMakeCoreContext41()
{
    return true; // macOS and Windows refuse through return values the framework handles
}
#endif

bool CoreContext41Available()
{
    static const bool available = CanMakeCoreContext41(); // message thread
    return available;
}

// How often the component looks at the renderer's state (fallback detection and painting).
constexpr int kWatchIntervalMs = 40;
// A context that has not come up after this long while showing is taken as impossible.
constexpr int kContextTimeoutMs = 5000;
} // namespace

DistortedTvComponent::DistortedTvComponent (ParameterTree& parameters, TvMetering& metering)
    : renderer (parameters, openGLContext, metering)
{
    reloadShadersButton.onClick = [this] { ReloadShaders(); };

    renderer.CancelPendingSceneJobs();
    renderer.SetParametersChanged();

    setOpaque (false);
    setTitle ("television");
    setDescription ("A picture of the scene, changing with the macro dials and shaking with the bass");
    openGLContext.setRenderer (&renderer);
    openGLContext.setOpenGLVersionRequired (juce::OpenGLContext::openGL4_1);
    openGLContext.setContinuousRepainting (false); // frames are paced by frameClock
    // Children (the glass overlay) are painted by the framework over the GL picture.
    openGLContext.setComponentPaintingEnabled (true);
    if (CoreContext41Available())
        openGLContext.attachTo (*this);
    else
        contextDetached = true; // paint() shows the composed picture without the effect

    startTimer (kWatchIntervalMs);
}

DistortedTvComponent::~DistortedTvComponent()
{
    stopTimer();
    openGLContext.detach();
    // Then the members go: the button, the renderer (dropping queued scene jobs and waiting for a
    // running one), the context.
}

void DistortedTvComponent::paint (juce::Graphics& g)
{
    // With OpenGL working this draws nothing: the picture comes from the renderer and the
    // framework lays this component's (transparent) painting and its children over it.
    if (! IsShowingFallback())
        return;

    // The next composition (on the timer) follows the scale this is shown at.
    renderer.SetDisplayScale (g.getInternalContext().getPhysicalPixelScaleFactor());
    g.fillAll (juce::Colours::black);
    renderer.DrawFrame (g, getLocalBounds().toFloat());
}

void DistortedTvComponent::resized()
{
    renderer.SetLaidOut();
}

void DistortedTvComponent::SetSceneIndex (int sceneIndex)
{
    renderer.SetSceneIndex (sceneIndex);
}

void DistortedTvComponent::SetDiscEjected (bool ejected)
{
    renderer.SetDiscEjected (ejected);
}

void DistortedTvComponent::SetLoading (bool loading)
{
    renderer.SetLoading (loading);
}

void DistortedTvComponent::SetParametersChanged()
{
    renderer.SetParametersChanged();
}

void DistortedTvComponent::CancelPendingSceneJobs()
{
    renderer.CancelPendingSceneJobs();
}

void DistortedTvComponent::ReloadShaders()
{
    renderer.GetShaderLoader().Load();
}

bool DistortedTvComponent::IsShowingFallback() const noexcept
{
    if (contextDetached)
        return true;
    // The last build really failed (a context exists to retry with Load()). A context that was
    // just created, or one whose program is being rebuilt, has no program for a moment: that is
    // not a failure, and showing the painted picture for it would flicker.
    return renderer.HasContext() && renderer.HasProgramFailed();
}

void DistortedTvComponent::SwitchToFallback()
{
    // Without a usable context the framework would show nothing at all for this component:
    // detach it, so that paint() is called by the normal software path.
    openGLContext.detach();
    contextDetached = true;
    repaint();
}

void DistortedTvComponent::OnDisplayRefresh (double timestampSeconds)
{
    if (contextDetached)
        return;
    // A clock that went backwards (another display's) starts the spacing afresh.
    const auto sinceLast = timestampSeconds - lastFrameRequestSeconds;
    if (lastFrameRequestSeconds >= 0.0 && sinceLast >= 0.0 && sinceLast < kMinFrameIntervalSeconds)
        return;
    lastFrameRequestSeconds = timestampSeconds;
    openGLContext.triggerRepaint();
}

void DistortedTvComponent::timerCallback()
{
    if (! contextDetached)
    {
        if (renderer.IsContextUnusable())
        {
            SwitchToFallback();
        }
        else if (! renderer.HasContext() && isShowing() && getWidth() > 0 && getHeight() > 0)
        {
            msWaitedForContext += kWatchIntervalMs;
            if (msWaitedForContext >= kContextTimeoutMs)
                SwitchToFallback();
        }
        else
        {
            msWaitedForContext = 0;
        }
    }

    const bool fallback = IsShowingFallback();
    if (fallback)
    {
        // Without the render thread the composition (and the picture requests) happen here.
        if (contextDetached && getWidth() > 0)
            renderer.ComposeFrame();

        if (const int composed = renderer.GetNumFramesComposed(); composed != lastComposedCount || ! wasShowingFallback)
        {
            lastComposedCount = composed;
            repaint();
        }
    }
    else if (wasShowingFallback)
    {
        repaint(); // the program works again: take the painted picture away
    }
    wasShowingFallback = fallback;
}
