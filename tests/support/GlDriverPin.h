#pragma once

/** Keeps every OpenGL driver module that is loaded now (Mesa's "*_dri.so") loaded until the
    process ends. Closing the last X display unloads the driver, and its globals with it, before
    LeakSanitizer looks at the heap at exit; the driver's still-referenced blocks would then be
    reported as leaks in an unnamed module. Call it once a context has been made. Cheap: a walk
    over the loaded modules. */
void PinLoadedGlDrivers();
