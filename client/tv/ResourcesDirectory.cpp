#include "ResourcesDirectory.h"

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>
#endif

namespace
{
/** The file of the module that contains this code: for a plug-in, our own shared library (the
    process's executable is the host). */
juce::File RunningModuleFile()
{
   #if JUCE_MAC
    // For a bundle-based plug-in this is the bundle itself, for the Standalone the .app.
    return juce::File::getSpecialLocation (juce::File::currentApplicationFile);
   #elif JUCE_LINUX || JUCE_BSD
    Dl_info info {};
    if (dladdr (reinterpret_cast<const void*> (&RunningModuleFile), &info) != 0 && info.dli_fname != nullptr)
    {
        const juce::File module (juce::String::fromUTF8 (info.dli_fname));
        if (module.existsAsFile())
            return module;
    }
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
   #else
    // On Windows this is the module (DLL) that holds this code.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
   #endif
}
} // namespace

juce::File ResourcesDirectoryForModule (const juce::File& moduleFile)
{
    // A macOS bundle (.vst3, .component, .app) given as the bundle folder itself.
    if (moduleFile.isDirectory() && moduleFile.getChildFile ("Contents").isDirectory())
        return moduleFile.getChildFile ("Contents").getChildFile ("Resources");

    const juce::File folder = moduleFile.getParentDirectory();

    // VST3 on Linux and Windows: <name>.vst3/Contents/<architecture>/<binary>
    if (folder.getParentDirectory().getFileName() == "Contents")
        return folder.getParentDirectory().getChildFile ("Resources");

    // LV2: <name>.lv2/lib<name>.so, and the Standalone program: <folder>/<name>
    return folder.getChildFile ("Resources");
}

juce::File GetResourcesDirectory()
{
    return ResourcesDirectoryForModule (RunningModuleFile());
}

juce::File GetResourcesDirectory (const juce::String& name)
{
    return GetResourcesDirectory().getChildFile (name);
}
