#pragma once

#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>

namespace juce::detail
{
/** JUCE's own message-pump step (what MessageManager::runDispatchLoopUntil uses), for tests that
    run the message loop for a while: modal loops are not enabled in this build. */
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

/** Xvfb without a window manager has none of the window-manager atoms (WM_PROTOCOLS and friends)
    until some client creates them, and JUCE only looks them up: its first window then fails with
    BadAtom and the X error ends the process. Creates them, before JUCE opens the display. Does
    nothing without a display. libX11 is loaded at run time, as JUCE itself does.

    The connection stays open for the life of the process: an X server with no clients left
    resets, and a reset forgets every atom created since it started. */
inline void CreateWindowManagerAtoms()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;
    auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    const auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    const auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
    if (openDisplay == nullptr || internAtom == nullptr)
        return;

    if (auto* display = openDisplay (nullptr))
    {
        for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
                                  "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            internAtom (display, name, 0); // 0: create when missing
    }
}
