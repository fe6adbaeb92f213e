// lunavere-resources: where a Lunavere binary installed at a given path finds the television's
// scene pictures, by the same search the plug-in makes when it runs (client/tv/ResourcesDirectory),
// with this process's HOME, XDG_DATA_HOME and XDG_DATA_DIRS.
//
//   lunavere-resources MODULE
//
// MODULE is the plug-in binary (Lunavere.vst3/Contents/<arch>/Lunavere.so, Lunavere.lv2/
// libLunavere.so) or the Standalone program. Prints the folders searched, one per line as
// "searched <folder>", then "pictures <folder>" and the number of pictures in each scene folder.
// Exit status 0 when the folder found holds both scene sets, 1 when none does, 2 on a usage error.

#include <cstdio>

#include "tv/LoadSceneJob.h"
#include "tv/ResourcesDirectory.h"

int main (int argc, char** argv)
{
    if (argc != 2 || argv[1][0] != '/')
    {
        std::fprintf (stderr, "usage: lunavere-resources /ABSOLUTE/PATH/TO/PLUGIN-OR-PROGRAM\n");
        return 2;
    }
    const juce::File module (juce::String::fromUTF8 (argv[1]));
    const auto environment = ResourcesEnvironment::FromProcess();

    for (const auto& folder : ResourcesSearchPath (module, environment))
        std::printf ("searched %s\n", folder.getFullPathName().toRawUTF8());

    const auto found = FindResourcesDirectory (module, environment);
    std::printf ("pictures %s\n", found.getFullPathName().toRawUTF8());

    bool complete = true;
    for (int scene = 0; scene < 2; ++scene)
    {
        const auto folder = found.getChildFile (LoadSceneJob::FolderFor (scene));
        const auto count = folder.isDirectory() ? folder.getNumberOfChildFiles (juce::File::findFiles, "*.jpg") : 0;
        std::printf ("%s %d\n", LoadSceneJob::FolderFor (scene).toRawUTF8(), count);
        complete = complete && folder.isDirectory();
    }
    return complete ? 0 : 1;
}
