#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <optional>

/** Holds the television's two shader sources and hands them to the render thread for compiling.

    Both loaders start with the built-in sources ("tv.vert.glsl", "tv.frag.glsl"). Load() (any
    thread) queues the loaders' sources as pending; the render thread picks pending sources up at
    its next frame and rebuilds the program from them. The render thread only ever tries the spin
    lock, so a frame never waits for the message thread.
*/
class DynamicShaderLoader
{
public:
    /** One shader: file name and source text. */
    struct ShaderLoader
    {
        juce::String fileName;
        juce::String source;
    };

    /** Sources taken by the render thread; an empty slot means "no shader of that stage". */
    struct PendingSources
    {
        std::optional<juce::String> vertex;
        std::optional<juce::String> fragment;
    };

    DynamicShaderLoader();

    /** Queues both loaders' sources for compiling at the next frame (any thread). A loader that is
        absent empties its pending slot. */
    void Load();

    /** Replaces the loaders (e.g. a developer's edited shader files); takes effect at Load(). */
    void SetLoaders (std::optional<ShaderLoader> vertex, std::optional<ShaderLoader> fragment);

    /** Render thread: when the lock is free and a source is pending, moves the pending sources
        into `taken`, empties both slots and returns true. Never waits. */
    bool TryTakePending (PendingSources& taken);

    /** True while sources wait for the render thread (any thread; takes the lock). */
    bool HasPending() const;

private:
    mutable juce::SpinLock lock;
    std::optional<ShaderLoader> vertexLoader;
    std::optional<ShaderLoader> fragmentLoader;
    std::optional<juce::String> pendingVertexSource;
    std::optional<juce::String> pendingFragmentSource;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynamicShaderLoader)
};
