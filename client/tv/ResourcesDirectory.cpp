#include "ResourcesDirectory.h"

#include "LoadSceneJob.h"

#include <cstdlib>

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

/** A path from the environment, or an invalid File when it is empty or relative (the XDG base
    directory rules treat relative paths as invalid). */
juce::File AbsoluteFolder (const juce::String& value)
{
    // Only "/..." counts: juce::File would also take "~/..." as absolute.
    if (! value.startsWithChar ('/'))
        return {};
    return juce::File (value);
}

juce::String EnvironmentValue (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
}

constexpr const char* kDataFolderName = "lunavere";

bool HoldsScenePictures (const juce::File& folder)
{
    return folder.getChildFile (LoadSceneJob::FolderFor (0)).isDirectory()
           && folder.getChildFile (LoadSceneJob::FolderFor (1)).isDirectory();
}

bool IsLibraryFolderName (const juce::String& name)
{
    return name == "lib" || name == "lib64" || name == "lib32";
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

ResourcesEnvironment ResourcesEnvironment::FromProcess()
{
    return { EnvironmentValue ("HOME"), EnvironmentValue ("XDG_DATA_HOME"), EnvironmentValue ("XDG_DATA_DIRS") };
}

juce::File InstallPrefixForModule (const juce::File& moduleFile)
{
    const juce::File folder = moduleFile.getParentDirectory();

    // The folder that holds the bundle (VST3: <dir>/<name>.vst3/Contents/<arch>/<binary>; LV2:
    // <dir>/<name>.lv2/<binary>) or the program itself.
    juce::File holder = folder;
    if (folder.getParentDirectory().getFileName() == "Contents")
        holder = folder.getParentDirectory().getParentDirectory().getParentDirectory();
    else if (folder.getFileName().endsWithIgnoreCase (".lv2"))
        holder = folder.getParentDirectory();

    // <prefix>/bin/<program>
    if (holder.getFileName() == "bin")
        return holder.getParentDirectory();

    // <prefix>/lib/vst3/..., <prefix>/lib/lv2/..., and with a multiarch folder
    // <prefix>/lib/x86_64-linux-gnu/lv2/...
    const auto above = holder.getParentDirectory();
    if (IsLibraryFolderName (above.getFileName()))
        return above.getParentDirectory();
    if (IsLibraryFolderName (above.getParentDirectory().getFileName()))
        return above.getParentDirectory().getParentDirectory();

    return {};
}

juce::Array<juce::File> ResourcesSearchPath (const juce::File& moduleFile, const ResourcesEnvironment& environment)
{
    juce::Array<juce::File> path;
    const auto add = [&path] (const juce::File& folder) {
        if (folder != juce::File() && ! path.contains (folder))
            path.add (folder);
    };

    add (ResourcesDirectoryForModule (moduleFile));

    if (const auto dataHome = AbsoluteFolder (environment.xdgDataHome); dataHome != juce::File())
        add (dataHome.getChildFile (kDataFolderName));
    else if (const auto home = AbsoluteFolder (environment.home); home != juce::File())
        add (home.getChildFile (".local/share").getChildFile (kDataFolderName));

    if (const auto prefix = InstallPrefixForModule (moduleFile); prefix != juce::File())
        add (prefix.getChildFile ("share").getChildFile (kDataFolderName));

    juce::Array<juce::File> dataDirs;
    for (const auto& entry : juce::StringArray::fromTokens (environment.xdgDataDirs, ":", {}))
        if (const auto folder = AbsoluteFolder (entry); folder != juce::File())
            dataDirs.add (folder);
    // Unset or empty (or nothing usable in it): the default the XDG rules give.
    if (dataDirs.isEmpty())
        dataDirs.addArray ({ juce::File ("/usr/local/share"), juce::File ("/usr/share") });
    for (const auto& folder : dataDirs)
        add (folder.getChildFile (kDataFolderName));

    return path;
}

juce::File FindResourcesDirectory (const juce::File& moduleFile, const ResourcesEnvironment& environment)
{
    const auto path = ResourcesSearchPath (moduleFile, environment);
    for (const auto& folder : path)
        if (HoldsScenePictures (folder))
            return folder;
    return path.getFirst();
}

juce::File GetResourcesDirectory()
{
#if JUCE_LINUX || JUCE_BSD
    return FindResourcesDirectory (RunningModuleFile(), ResourcesEnvironment::FromProcess());
#else
    return ResourcesDirectoryForModule (RunningModuleFile());
#endif
}

juce::File GetResourcesDirectory (const juce::String& name)
{
    return GetResourcesDirectory().getChildFile (name);
}
