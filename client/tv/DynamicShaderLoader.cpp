/*
 * Keeps two layers of shader text behind one spin lock: the loaders, which stay in place, and the
 * pending copies, which are handed over once. SetLoaders replaces the first layer, Load copies it
 * into the second, and TryTakePending drains the second. Since Load copies rather than moves, the
 * same loaders can be queued again later.
 */
#include "DynamicShaderLoader.h"

#include "resources/EmbeddedResources.h"

DynamicShaderLoader::DynamicShaderLoader()
    : vertexLoader (ShaderLoader { "tv.vert.glsl", juce::String::fromUTF8 (shaders_tv_vert_glsl, shaders_tv_vert_glsl_size) }),
      fragmentLoader (ShaderLoader { "tv.frag.glsl", juce::String::fromUTF8 (shaders_tv_frag_glsl, shaders_tv_frag_glsl_size) })
{
}

void DynamicShaderLoader::Load()
{
    const juce::SpinLock::ScopedLockType scopedLock (lock);
    // A second Load before the sources are taken overwrites them, so the render thread gets the
    // newest pair and no backlog.
    pendingVertexSource = vertexLoader ? std::optional<juce::String> (vertexLoader->source) : std::nullopt;
    pendingFragmentSource = fragmentLoader ? std::optional<juce::String> (fragmentLoader->source) : std::nullopt;
}

void DynamicShaderLoader::SetLoaders (std::optional<ShaderLoader> vertex, std::optional<ShaderLoader> fragment)
{
    const juce::SpinLock::ScopedLockType scopedLock (lock);
    vertexLoader = std::move (vertex);
    fragmentLoader = std::move (fragment);
}

bool DynamicShaderLoader::TryTakePending (PendingSources& taken)
{
    const juce::SpinLock::ScopedTryLockType scopedLock (lock);
    if (! scopedLock.isLocked())
        return false;
    // One filled slot is enough to go on; the other then overwrites its field in `taken` with an
    // empty optional.
    if (! pendingVertexSource && ! pendingFragmentSource)
        return false;

    // Moving a juce::String swaps a pointer: nothing is allocated while the lock is held.
    taken.vertex = std::exchange (pendingVertexSource, std::nullopt);
    taken.fragment = std::exchange (pendingFragmentSource, std::nullopt);
    return true;
}

bool DynamicShaderLoader::HasPending() const
{
    const juce::SpinLock::ScopedLockType scopedLock (lock);
    return pendingVertexSource.has_value() || pendingFragmentSource.has_value();
}
