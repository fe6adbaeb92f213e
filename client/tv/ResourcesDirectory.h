#pragma once

#include <juce_core/juce_core.h>

/** The folder that holds the scene pictures ("frames_pool", "frames_jungle") for the running
    plug-in or Standalone program. On macOS (and Windows) it is the bundle's own resources folder.
    On Linux and BSD it is the first of these that holds both scene folders:
      1. the bundle's own resources folder (a self-contained bundle, as built in the build tree):
         "Contents/Resources" of a VST3, "Resources" inside an LV2 bundle, "Resources" beside a
         Standalone program;
      2. $XDG_DATA_HOME/lunavere (default ~/.local/share/lunavere), where a user install puts them;
      3. <prefix>/share/lunavere, the prefix read from where the binary is installed
         (/usr/lib/vst3/... , /usr/local/lib/lv2/... , /usr/bin/Lunavere);
      4. <dir>/lunavere for each folder of $XDG_DATA_DIRS (default /usr/local/share:/usr/share).
    When none does, the bundle's own folder: the television then has no pictures and shows its
    cards, nothing else changes. */
juce::File GetResourcesDirectory();

/** A child of that folder, e.g. GetResourcesDirectory ("frames_pool"). */
juce::File GetResourcesDirectory (const juce::String& name);

/** The bundle's own resources folder for a given module file (the loaded plug-in binary or the
    Standalone program): step 1 above. */
juce::File ResourcesDirectoryForModule (const juce::File& moduleFile);

/** The environment the search reads, as raw values ("" when a variable is unset). Values are
    checked where they are used: empty or relative paths are ignored, as the XDG base directory
    rules say. */
struct ResourcesEnvironment
{
    juce::String home;
    juce::String xdgDataHome;
    juce::String xdgDataDirs;

    /** The running process's HOME, XDG_DATA_HOME and XDG_DATA_DIRS. */
    static ResourcesEnvironment FromProcess();
};

/** <prefix> for a binary installed under a Unix prefix: the folder above "bin" for a program in
    <prefix>/bin, above "lib" (or "lib64", "lib32", or a multiarch folder inside one) for a plug-in
    bundle in <prefix>/lib/vst3 or <prefix>/lib/lv2. An invalid File when the binary sits elsewhere
    (e.g. ~/.vst3). */
juce::File InstallPrefixForModule (const juce::File& moduleFile);

/** The folders searched for the scene pictures, in order, without duplicates (steps 1 to 4). */
juce::Array<juce::File> ResourcesSearchPath (const juce::File& moduleFile, const ResourcesEnvironment& environment);

/** The first folder of the search path that holds both scene folders, else the bundle's own. */
juce::File FindResourcesDirectory (const juce::File& moduleFile, const ResourcesEnvironment& environment);
