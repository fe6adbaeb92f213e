// The picture tools write the committed artwork (tools/artwork with the canvas of tools/canvas,
// tools/logo-sound) and the scene pictures the build installs (tools/scenes). A file they cannot
// write completely must stop them with an error that names it, never be left cut short without
// a word. /dev/full opens and then fails every write that reaches it (ENOSPC); a missing folder
// fails the open.

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "Canvas.h"
#include "support/ChildRun.h"

namespace
{
/** An empty folder of its own in the temporary folder. */
juce::File ScratchFolder (const juce::String& name)
{
    auto folder = juce::File::createTempFile (name);
    folder.createDirectory();
    return folder;
}

/** Noise, which neither format compresses much. */
art::Image NoisePicture (int size)
{
    art::Image img (size, size, art::hex (0xff000000));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            img.blend (x, y, { art::hash2 (x, y, 1), art::hash2 (x, y, 2), art::hash2 (x, y, 3), 1 });
    return img;
}
} // namespace

TEST (PictureFiles, AWriteThatFailsIsAnErrorNamingTheFile)
{
    struct Writer
    {
        const char* format;
        std::function<void (const std::string&, const art::Image&)> write;
    };
    const Writer writers[] = {
        { "JPEG", [] (const std::string& path, const art::Image& img) { art::writeJpeg (path, img, 90); } },
        { "PNG, 8-bit RGB", [] (const std::string& path, const art::Image& img) { art::writePng (path, img, art::PngFormat::rgb8); } },
        { "PNG, 16-bit RGBA", [] (const std::string& path, const art::Image& img) { art::writePng (path, img, art::PngFormat::rgba16); } },
    };
    const auto root = ScratchFolder ("picture-files");
    const std::string missingFolder = root.getChildFile ("no-such-folder/picture").getFullPathName().toStdString();
    // 8 x 8: the whole file waits in the stream's buffer until it is closed; 512 x 512: the
    // buffer goes out, and fails, while the encoder is still writing.
    for (const auto& writer : writers)
        for (const int size : { 8, 512 })
            for (const std::string& path : { std::string ("/dev/full"), missingFolder })
            {
                SCOPED_TRACE (std::string (writer.format) + ", " + std::to_string (size) + " pixels square, to " + path);
                try
                {
                    writer.write (path, NoisePicture (size));
                    ADD_FAILURE() << "no error";
                }
                catch (const std::runtime_error& e)
                {
                    EXPECT_NE (std::string (e.what()).find (path), std::string::npos) << e.what();
                }
            }

    // Where it can be written, it is, whole.
    for (const auto& writer : writers)
    {
        const std::string path = root.getChildFile (juce::String (writer.format).removeCharacters (" ,-")).getFullPathName().toStdString();
        EXPECT_NO_THROW (writer.write (path, NoisePicture (512))) << writer.format;
        EXPECT_EQ (512, art::readImage (path).w) << writer.format;
    }
    root.deleteRecursively();
}

TEST (PictureFiles, TheScenePaintingStopsWithTheNameOfAPictureItCannotWrite)
{
    const auto root = ScratchFolder ("scene-pictures");
    const auto folder = root.getChildFile ("frames_pool");
    // A folder where the picture's temporary file would go: the picture cannot be opened.
    const auto blocker = folder.getChildFile ("pool_0_0_0.jpg.tmp");
    ASSERT_TRUE (blocker.createDirectory());
    const juce::StringArray command {
        LUNAVERE_SCENES_BINARY, root.getFullPathName(), "--scene", "pool", "--only", "0,0,0", "--threads", "1"
    };

    const auto failed = RunChild (command);
    EXPECT_NE (0, failed.exitCode) << failed.output;
    EXPECT_TRUE (failed.output.contains (blocker.getFullPathName())) << failed.output;
    EXPECT_FALSE (folder.getChildFile ("pool_0_0_0.jpg").exists());

    ASSERT_TRUE (blocker.deleteRecursively());
    const auto painted = RunChild (command);
    EXPECT_EQ (0, painted.exitCode) << painted.output;
    EXPECT_EQ (1, folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories)); // the picture, no temporary file
    EXPECT_TRUE (folder.getChildFile ("pool_0_0_0.jpg").existsAsFile());
    root.deleteRecursively();
}

TEST (PictureFiles, TheLogoSoundIsNotLeftShortOnAFullDisk)
{
    if (RunChild ({ "python3", "--version" }).exitCode != 0)
        GTEST_SKIP() << "no python3";
    const auto run = RunChild ({ "python3", LUNAVERE_LOGO_SOUND_SCRIPT, "/dev/full" });
    EXPECT_NE (0, run.exitCode) << run.output;
    EXPECT_TRUE (run.output.contains ("cannot write /dev/full")) << run.output;
}
