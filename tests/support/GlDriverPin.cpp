#include "GlDriverPin.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>

#if defined(__SANITIZE_ADDRESS__)
#define LUNAVERE_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUNAVERE_LEAK_CHECKED 1
#endif
#endif
#ifndef LUNAVERE_LEAK_CHECKED
#define LUNAVERE_LEAK_CHECKED 0
#endif

void PinLoadedGlDrivers()
{
    dl_iterate_phdr (
        [] (dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            const auto length = name != nullptr ? std::strlen (name) : 0;
            constexpr const char suffix[] = "_dri.so";
            constexpr auto suffixLength = sizeof (suffix) - 1;
            if (length > suffixLength && std::strcmp (name + length - suffixLength, suffix) == 0)
                dlopen (name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE); // already loaded: only marks it
            return 0;
        },
        nullptr);
}

void LoadAndPinGlDriverForLeakChecks()
{
    if (! LUNAVERE_LEAK_CHECKED || std::getenv ("DISPLAY") == nullptr)
        return;

    // Both libraries are opened at run time, as the plug-in's probe does.
    auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    auto* glx = dlopen ("libGL.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (x11 != nullptr && glx != nullptr)
    {
        using Display = void;
        const auto openDisplay = reinterpret_cast<Display* (*) (const char*)> (dlsym (x11, "XOpenDisplay"));
        const auto closeDisplay = reinterpret_cast<int (*) (Display*)> (dlsym (x11, "XCloseDisplay"));
        const auto defaultScreen = reinterpret_cast<int (*) (Display*)> (dlsym (x11, "XDefaultScreen"));
        const auto xFree = reinterpret_cast<int (*) (void*)> (dlsym (x11, "XFree"));
        const auto getFBConfigs = reinterpret_cast<void** (*) (Display*, int, int*)> (dlsym (glx, "glXGetFBConfigs"));
        if (openDisplay != nullptr && closeDisplay != nullptr && defaultScreen != nullptr && xFree != nullptr && getFBConfigs != nullptr)
        {
            if (auto* display = openDisplay (nullptr))
            {
                // Asking for the screen's configurations makes GLX load the driver and create
                // its screen (where Mesa detects the CPU), as the probe's first question does.
                int numConfigs = 0;
                if (auto** configs = getFBConfigs (display, defaultScreen (display), &numConfigs))
                    xFree (configs);
                PinLoadedGlDrivers();
                closeDisplay (display); // the driver stays: it is pinned
            }
        }
    }
    if (glx != nullptr)
        dlclose (glx);
    if (x11 != nullptr)
        dlclose (x11);
}
