// Where the plug-in looks for the television's scene pictures on Linux: the bundle's own
// resources folder, then the user's data folder, then the share folder of the prefix the binary
// is installed under, then the system data folders. Paths and environment values are given to
// the functions, so every case runs against a scratch tree and never sees the machine's own
// /usr/share or ~/.local/share.

#include <gtest/gtest.h>

#include "tv/ResourcesDirectory.h"

namespace
{
// In a VST3 bundle the binary sits one folder below Contents, so the resources are at
// Contents/Resources, beside the architecture folder. In the LV2 bundle the binary lies at the
// top, with Resources next to it.
constexpr const char* kVst3 = "Lunavere.vst3/Contents/x86_64-linux/Lunavere.so";
constexpr const char* kLv2 = "Lunavere.lv2/libLunavere.so";

// Joining the paths lets one comparison check count, order and content together, and a failure
// prints both complete lists.
juce::String PathsOf (const juce::Array<juce::File>& folders)
{
    juce::StringArray names;
    for (const auto& f : folders)
        names.add (f.getFullPathName());
    return names.joinIntoString (" | ");
}

// The random suffix keeps parallel runs apart. The caller has to delete the folder when done.
juce::File ScratchRoot (const juce::String& name)
{
    // The variable moves the scratch tree out of the system's temporary folder. It should hold an
    // absolute path, as juce::File expects.
    const auto* env = std::getenv ("LUNAVERE_TEST_TMP");
    const auto base = env != nullptr ? juce::File (juce::String::fromUTF8 (env))
                                     : juce::File::getSpecialLocation (juce::File::tempDirectory);
    auto root = base.getChildFile (name + "-" + juce::String (juce::Random::getSystemRandom().nextInt64()));
    root.deleteRecursively();
    root.createDirectory();
    return root;
}
} // namespace

// The prefix is what stands before lib, lib64 or bin, provided the rest of the path looks like an
// installed bundle or program. So /opt/audio/lib64/vst3/... gives /opt/audio, while a build folder
// or a dot folder in the home gives none. The paths are only parsed and need not exist.
TEST (ResourcesSearch, InstallPrefixIsReadFromTheInstalledBinaryPath)
{
    struct Case
    {
        juce::String module;
        const char* prefix; // "" when the binary is not under a prefix
    };
    const Case cases[] = {
        { juce::String ("/usr/lib/vst3/") + kVst3, "/usr" },
        { juce::String ("/usr/local/lib/lv2/") + kLv2, "/usr/local" },
        { "/usr/bin/Lunavere", "/usr" },
        { juce::String ("/opt/audio/lib64/vst3/") + kVst3, "/opt/audio" },
        { juce::String ("/usr/lib/x86_64-linux-gnu/lv2/") + kLv2, "/usr" }, // multiarch folder
        { "/home/u/.local/bin/Lunavere", "/home/u/.local" },
        { juce::String ("/home/u/.vst3/") + kVst3, "" },
        { juce::String ("/home/u/.lv2/") + kLv2, "" },
        { "/work/build/Lunavere_artefacts/Release/Standalone/Lunavere", "" },
        { juce::String ("/work/build/Lunavere_artefacts/Release/LV2/") + kLv2, "" },
        { "/usr/lib/Lunavere.so", "" }, // not in a bundle or a bin folder
    };
    for (const auto& c : cases)
    {
        // A default juce::File has an empty path, so "no prefix" compares equal to "".
        EXPECT_EQ (juce::String (c.prefix), InstallPrefixForModule (juce::File (c.module)).getFullPathName()) << c.module;
    }
}

TEST (ResourcesSearch, SearchOrderFollowsTheBundleThenTheXdgFolders)
{
    struct Case
    {
        const char* what;
        juce::String module;
        // Filled in the order home folder, XDG_DATA_HOME, XDG_DATA_DIRS. An empty string stands
        // for a variable that is not set.
        ResourcesEnvironment environment;
        juce::StringArray expected;
    };
    // Its prefix is /usr, so /usr/share/lunavere comes before the system folders. The default
    // system list names that folder too, but a folder already listed is not repeated, which leaves
    // /usr/local/share/lunavere last.
    const auto vst3 = juce::String ("/usr/lib/vst3/") + kVst3;
    // clang-format off
    const Case cases[] = {
        { "system VST3, nothing set", vst3, { "/home/u", "", "" },
          { "/usr/lib/vst3/Lunavere.vst3/Contents/Resources", "/home/u/.local/share/lunavere", "/usr/share/lunavere",
            "/usr/local/share/lunavere" } },
        { "XDG_DATA_HOME replaces ~/.local/share", vst3, { "/home/u", "/data/u", "" },
          { "/usr/lib/vst3/Lunavere.vst3/Contents/Resources", "/data/u/lunavere", "/usr/share/lunavere",
            "/usr/local/share/lunavere" } },
        { "relative XDG_DATA_HOME ignored", vst3, { "/home/u", "data", "" },
          { "/usr/lib/vst3/Lunavere.vst3/Contents/Resources", "/home/u/.local/share/lunavere", "/usr/share/lunavere",
            "/usr/local/share/lunavere" } },
        { "XDG_DATA_DIRS in its order, relative and empty entries ignored", juce::String ("/usr/local/lib/lv2/") + kLv2,
          { "/home/u", "~/data", "/a:relative::/b/:/usr/share" },
          { "/usr/local/lib/lv2/Lunavere.lv2/Resources", "/home/u/.local/share/lunavere", "/usr/local/share/lunavere",
            "/a/lunavere", "/b/lunavere", "/usr/share/lunavere" } },
        { "XDG_DATA_DIRS with nothing usable: the default", "/usr/bin/Lunavere", { "/home/u", "", "share:./x" },
          { "/usr/bin/Resources", "/home/u/.local/share/lunavere", "/usr/share/lunavere", "/usr/local/share/lunavere" } },
        { "user VST3, no HOME", juce::String ("/home/u/.vst3/") + kVst3, { "", "", "/d" },
          { "/home/u/.vst3/Lunavere.vst3/Contents/Resources", "/d/lunavere" } },
        { "relative HOME ignored", "/usr/bin/Lunavere", { "home/u", "", "/d" },
          { "/usr/bin/Resources", "/usr/share/lunavere", "/d/lunavere" } },
        { "user Standalone: its prefix is the user's data folder, listed once", "/home/u/.local/bin/Lunavere",
          { "/home/u", "", "/d" },
          { "/home/u/.local/bin/Resources", "/home/u/.local/share/lunavere", "/d/lunavere" } },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        // Expected paths go through juce::File as well, so both sides are normalised alike. In the
        // XDG_DATA_DIRS case the entry /b/ loses its final slash and becomes /b/lunavere.
        juce::Array<juce::File> expected;
        for (const auto& path : c.expected)
            expected.add (juce::File (path));
        const auto actual = ResourcesSearchPath (juce::File (c.module), c.environment);
        EXPECT_EQ (PathsOf (expected), PathsOf (actual)) << c.what;
    }
}

// Here the folders are real, because the choice depends on what each one holds. A place counts
// only with both frames_pool and frames_jungle; the first such place in search order wins, and the
// bundle is the answer when there is none.
TEST (ResourcesSearch, FirstFolderHoldingBothSceneSetsIsUsed)
{
    // A scratch system: the plug-in installed under <root>/usr, a user home, two data folders.
    const auto root = ScratchRoot ("lunavere-search");
    // Placing the binary under usr/lib/vst3 makes <root>/usr its prefix, so the prefix place below
    // is usr/share/lunavere.
    const auto module = root.getChildFile ("usr/lib/vst3").getChildFile (kVst3);
    ASSERT_TRUE (module.create());
    // The binary's parent is the x86_64-linux folder, and its sibling is Contents/Resources.
    const auto bundleResources = module.getParentDirectory().getSiblingFile ("Resources");
    // This makes the bundle's folder exist without scenes, so a search that only asked whether a
    // folder exists would stop here wrongly.
    ASSERT_TRUE (bundleResources.getChildFile ("moduleinfo.json").create()); // always in a VST3 bundle
    // XDG_DATA_HOME is left empty, so the user's folder is derived from home. The colon separates
    // the two system folders, a before b.
    const ResourcesEnvironment environment { root.getChildFile ("home").getFullPathName(), "",
                                             root.getChildFile ("a").getFullPathName() + ":" + root.getChildFile ("b").getFullPathName() };

    const std::pair<const char*, juce::File> places[] = {
        { "bundle", bundleResources },
        { "home", root.getChildFile ("home/.local/share/lunavere") },
        { "prefix", root.getChildFile ("usr/share/lunavere") },
        { "a", root.getChildFile ("a/lunavere") },
        { "b", root.getChildFile ("b/lunavere") },
    };
    // Turns the short names used in the case table into folders. A name that is not in `places`
    // gives an empty File.
    const auto place = [&places] (const juce::String& name) {
        for (const auto& [key, folder] : places)
            if (name == key)
                return folder;
        return juce::File();
    };

    struct Case
    {
        const char* complete; // places holding both scene folders
        const char* partial;  // places holding only frames_pool
        const char* expected;
    };
    // In the third case home holds only one scene folder and is passed over for prefix. In the
    // fourth, bundle and prefix are both incomplete, so a is chosen.
    const Case cases[] = {
        { "bundle home prefix a b", "", "bundle" },
        { "home prefix a b", "", "home" },
        { "prefix a b", "home", "prefix" },
        { "a b", "bundle prefix", "a" },
        { "b", "a", "b" },
        { "", "bundle home prefix a b", "bundle" }, // none complete: the bundle's own folder
        { "", "", "bundle" },
    };
    for (const auto& c : cases)
    {
        // All cases share one tree, so the scene folders of the previous case must go first. Only
        // these are removed, and moduleinfo.json stays in the bundle.
        for (const auto& [key, folder] : places)
        {
            folder.getChildFile ("frames_pool").deleteRecursively();
            folder.getChildFile ("frames_jungle").deleteRecursively();
        }
        // An empty string yields no tokens, so a case with no complete or partial places creates
        // nothing.
        for (const auto& name : juce::StringArray::fromTokens (c.complete, " ", {}))
        {
            ASSERT_TRUE (place (name).getChildFile ("frames_pool").createDirectory());
            ASSERT_TRUE (place (name).getChildFile ("frames_jungle").createDirectory());
        }
        for (const auto& name : juce::StringArray::fromTokens (c.partial, " ", {}))
            ASSERT_TRUE (place (name).getChildFile ("frames_pool").createDirectory());

        EXPECT_EQ (place (c.expected).getFullPathName(), FindResourcesDirectory (module, environment).getFullPathName())
            << "complete: " << c.complete << "; partial: " << c.partial;
    }

    // A scene folder that is a file does not count.
    ASSERT_TRUE (place ("home").getChildFile ("frames_pool").createDirectory());
    // The last case left no scene folders behind, so home now has one real folder and one plain
    // file of the right name. It must be rejected, and the search falls back to the bundle.
    ASSERT_TRUE (place ("home").getChildFile ("frames_jungle").create());
    EXPECT_EQ (place ("bundle").getFullPathName(), FindResourcesDirectory (module, environment).getFullPathName());
    root.deleteRecursively();
}
