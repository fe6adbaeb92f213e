#pragma once

/** Keeps every OpenGL driver module that is loaded now (Mesa's "*_dri.so") loaded until the
    process ends. Closing the last X display unloads the driver, and its globals with it, before
    LeakSanitizer looks at the heap at exit; the driver's still-referenced blocks would then be
    reported as leaks in an unnamed module. Call it once a context has been made. Cheap: a walk
    over the loaded modules. */
void PinLoadedGlDrivers();

/** In a build with AddressSanitizer: loads the display's OpenGL driver on a connection of its own
    and pins it (PinLoadedGlDrivers) before any test runs; elsewhere it does nothing. Pinning after
    each test is too late for the TV's OpenGL probe: the first thing a process's first TV does is
    load the driver on a display of its own and close it again, which unloads that instance of the
    driver at once. Mesa keeps blocks for the life of the process in the driver's globals, e.g. the
    CPU-to-L3-cache masks it builds on AMD Zen processors (128 bytes per L3 cache, never freed);
    an unloaded instance leaves them behind as leaks from an unknown module, in every process that
    opens a TV (the test process, and the child that runs without OpenGL 4.1). With the driver
    loaded from the start, the probe and every later context use this one instance, and its blocks
    stay reachable. Needs DISPLAY; without it, or without GLX, it does nothing. Call it after
    CreateWindowManagerAtoms(), whose connection stays open: closing the last client's connection
    would reset the X server. */
void LoadAndPinGlDriverForLeakChecks();
