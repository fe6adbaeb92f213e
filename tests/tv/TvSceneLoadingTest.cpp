// Scene pictures on the television: which file a macro position asks for, how pictures are loaded
// and installed in the background, and what the composed frame shows for the disc and loading
// states. No OpenGL is involved: the frame is composed on the test's thread, exactly as the
// render thread (or the component without OpenGL) does it.

#include "support/ProcessorHarness.h"
#include "support/TvTestSupport.h"

#include "resources/EmbeddedResources.h"
#include "tv/LoadSceneJob.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>

namespace
{
constexpr int kW = DistortedTvRenderer::kFrameWidth;
constexpr int kH = DistortedTvRenderer::kFrameHeight;

juce::File TestFolder (const juce::String& name)
{
    const auto* env = std::getenv ("LUNAVERE_TEST_TMP");
    const auto root = env != nullptr ? juce::File (juce::String::fromUTF8 (env))
                                     : juce::File::getSpecialLocation (juce::File::tempDirectory);
    auto folder = root.getChildFile ("tv-scenes-" + name + "-" + juce::String (juce::Random::getSystemRandom().nextInt64()));
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

void WriteJpeg (const juce::File& file, const juce::Image& image)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.9f);
    ASSERT_TRUE (jpeg.writeImageToStream (image, out));
}

// A picture whose size tells which file it came from.
juce::Image Tagged (int tag)
{
    return MakePicture (16 + 8 * tag, 9 + tag, [] (int, int) { return juce::Colours::darkorange; });
}

// A gate that occupies one pool thread until opened.
class GateJob : public juce::ThreadPoolJob
{
public:
    explicit GateJob (juce::WaitableEvent& e)
        : juce::ThreadPoolJob ("gate"),
          open (e)
    {
    }
    JobStatus runJob() override
    {
        started.signal();
        open.wait (10000);
        return jobHasFinished;
    }
    juce::WaitableEvent started;

private:
    juce::WaitableEvent& open;
};

class TvSceneLoading : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pictures = TestFolder (::testing::UnitTest::GetInstance()->current_test_info()->name());
        renderer.SetPicturesRoot (pictures);
        renderer.SetLaidOut();
    }

    void TearDown() override
    {
        renderer.GetThreadPool().removeAllJobs (true, 10000);
        pictures.deleteRecursively();
    }

    // Sets the macros and the scene as the editor does, composes one frame and waits for the
    // requested picture.
    void Request (int scene, float m1, float m2, float m3)
    {
        SetParameter (processor, "main_1", m1);
        SetParameter (processor, "main_2", m2);
        SetParameter (processor, "main_3", m3);
        renderer.SetSceneIndex (scene);
        renderer.SetParametersChanged();
        renderer.ComposeFrame();
        ASSERT_TRUE (WaitForSceneJobs (renderer));
    }

    enum class Card
    {
        insertDisc,
        loading
    };

    // The frame shows `card`: much closer to it than to the other card.
    static void ExpectShowsCard (const juce::Image& frame, Card card)
    {
        const double toInsertDisc = DifferenceToCard (frame, assets_insert_disc_png, assets_insert_disc_png_size);
        const double toLoading = DifferenceToCard (frame, assets_loading_screen_png, assets_loading_screen_png_size);
        const double right = card == Card::insertDisc ? toInsertDisc : toLoading;
        const double wrong = card == Card::insertDisc ? toLoading : toInsertDisc;
        EXPECT_LT (right, 4.0);
        EXPECT_LT (right * 3.0, wrong);
    }

    // Mean absolute channel difference between the frame and a card scaled by 2.35, sampled
    // away from edges (where resampling blurs).
    static double DifferenceToCard (const juce::Image& frame, const unsigned char* png, int size)
    {
        const auto card = juce::ImageFileFormat::loadFrom (png, static_cast<size_t> (size));
        double sum = 0.0;
        int n = 0;
        for (int y = 5; y < 470; y += 7)
            for (int x = 5; x < 840; x += 7)
            {
                const auto a = frame.getPixelAt (x, y);
                const auto b = card.getPixelAt (static_cast<int> (x / 2.35f), static_cast<int> (y / 2.35f));
                sum += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
                n += 3;
            }
        return sum / n;
    }

    AudioPluginAudioProcessor processor;
    TvMetering metering;
    juce::OpenGLContext context; // never attached: nothing here draws with OpenGL
    DistortedTvRenderer renderer { processor.parameterTree, context, metering };
    juce::File pictures;
};
} // namespace

TEST_F (TvSceneLoading, MacroPositionsPickTheDocumentedFiles)
{
    struct Case
    {
        int scene;
        float m1, m2, m3;
        const char* file;
    };
    const float justBelowOneStep = std::nextafter (1.0f / 24.0f, 0.0f);
    const Case cases[] = {
        { 0, 0.0f, 0.0f, 0.0f, "frames_pool/pool_0_0_0.jpg" },
        { 0, 1.0f, 1.0f, 1.0f, "frames_pool/pool_24_24_24.jpg" },
        { 1, 0.0f, 0.0f, 0.0f, "frames_jungle/jungle_24_24_0.jpg" },
        { 1, 1.0f, 1.0f, 1.0f, "frames_jungle/jungle_0_0_24.jpg" },
        { 1, 0.25f, 0.5f, 1.0f, "frames_jungle/jungle_12_18_24.jpg" }, // a = 1 - m2, b = 1 - m1
        { 0, 0.25f, 0.5f, 1.0f, "frames_pool/pool_6_12_24.jpg" },
        { 0, 1.0f / 24.0f, 0.0f, 0.0f, "frames_pool/pool_1_0_0.jpg" }, // exactly one step
        { 0, justBelowOneStep, 0.0f, 0.0f, "frames_pool/pool_0_0_0.jpg" },
        { 0, 0.0f, 0.0f, 1.0f / 24.0f, "frames_pool/pool_0_0_1.jpg" },
        { 1, 0.0f, 23.0f / 24.0f, 0.0f, "frames_jungle/jungle_1_24_0.jpg" }, // 1 - m2 exactly one step
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        pictures.deleteRecursively();
        WriteJpeg (pictures.getChildFile (c.file), Tagged (static_cast<int> (i)));
        renderer.InstallSceneImage ({});

        Request (c.scene, c.m1, c.m2, c.m3);

        const auto scene = renderer.GetSceneImageCopy();
        ASSERT_TRUE (scene.isValid()) << c.file << " was not the file requested";
        EXPECT_EQ (scene.getBounds(), Tagged (static_cast<int> (i)).getBounds()) << c.file;
        EXPECT_FALSE (renderer.HasParametersChanged());
    }
}

TEST (TvSceneFiles, NonFiniteMacroValuesPickAFileAtTheEdgeOfTheSet)
{
    // NaN counts as the bottom of the dial, infinities as its ends; never an integer cast of NaN.
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ (LoadSceneJob::SceneFileSuffix (0, nan, inf, -inf), "_0_24_0.jpg");
    EXPECT_EQ (LoadSceneJob::SceneFileSuffix (1, nan, nan, nan), "_0_0_0.jpg");
    EXPECT_EQ (LoadSceneJob::SceneFileSuffix (1, -inf, inf, 0.5), "_0_24_12.jpg");
}

TEST_F (TvSceneLoading, MissingPictureLeavesANullImageAndTheLastFrame)
{
    WriteJpeg (pictures.getChildFile ("frames_pool/pool_0_0_0.jpg"),
               MakePicture (288, 162, [] (int, int) { return juce::Colour (0xff2060c0); }));
    Request (0, 0.0f, 0.0f, 0.0f);
    ASSERT_TRUE (renderer.GetSceneImageCopy().isValid());
    renderer.ComposeFrame();
    const auto shown = renderer.GetFrameImageCopy();

    Request (0, 0.5f, 0.5f, 0.5f); // pool_12_12_12.jpg does not exist
    EXPECT_FALSE (renderer.GetSceneImageCopy().isValid());
    renderer.ComposeFrame();
    const auto after = renderer.GetFrameImageCopy();
    for (int y = 0; y < kH; y += 37)
        for (int x = 0; x < kW; x += 41)
            EXPECT_EQ (after.getPixelAt (x, y), shown.getPixelAt (x, y));

    // Not a picture at all: the same.
    pictures.getChildFile ("frames_pool/pool_12_12_12.jpg").replaceWithText ("not a picture");
    Request (0, 0.5f, 0.5f, 0.5f);
    EXPECT_FALSE (renderer.GetSceneImageCopy().isValid());
}

TEST_F (TvSceneLoading, CancellingDropsQueuedJobsButNotARunningOne)
{
    WriteJpeg (pictures.getChildFile ("frames_pool/pool_0_0_0.jpg"), Tagged (1));
    WriteJpeg (pictures.getChildFile ("frames_pool/pool_24_24_24.jpg"), Tagged (2));
    auto& pool = renderer.GetThreadPool();

    // Keep every pool thread busy, so that the picture requests stay queued.
    juce::WaitableEvent open (true); // opened once for every gate
    std::vector<GateJob*> gates;
    for (int i = 0; i < pool.getNumThreads(); ++i)
    {
        gates.push_back (new GateJob (open));
        pool.addJob (gates.back(), true);
    }
    for (auto* gate : gates)
        ASSERT_TRUE (gate->started.wait (5000));

    SetParameter (processor, "main_1", 0.0f);
    SetParameter (processor, "main_2", 0.0f);
    SetParameter (processor, "main_3", 0.0f);
    renderer.SetSceneIndex (0);
    for (int i = 0; i < 5; ++i) // a dial turned quickly: one request per frame
    {
        renderer.SetParametersChanged();
        renderer.ComposeFrame();
    }
    EXPECT_EQ (pool.getNumJobs(), pool.getNumThreads() + 5);

    renderer.CancelPendingSceneJobs();
    EXPECT_EQ (pool.getNumJobs(), pool.getNumThreads()); // the running ones stay
    open.signal();
    ASSERT_TRUE (WaitForSceneJobs (renderer));
    EXPECT_FALSE (renderer.GetSceneImageCopy().isValid()); // no dropped job ran

    // A request after the cancel is served.
    Request (0, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ (renderer.GetSceneImageCopy().getBounds(), Tagged (2).getBounds());
}

TEST_F (TvSceneLoading, TheJobThatFinishesLastWins)
{
    WriteJpeg (pictures.getChildFile ("frames_pool/pool_0_0_0.jpg"), Tagged (1));
    WriteJpeg (pictures.getChildFile ("frames_pool/pool_24_24_24.jpg"), Tagged (2));

    // Requested first, finished last: its picture stays, although the other was asked for later.
    LoadSceneJob earlier (renderer, 0, LoadSceneJob::SceneFileSuffix (0, 0.0, 0.0, 0.0), pictures);
    LoadSceneJob later (renderer, 0, LoadSceneJob::SceneFileSuffix (0, 1.0, 1.0, 1.0), pictures);
    EXPECT_EQ (later.runJob(), juce::ThreadPoolJob::jobHasFinished);
    EXPECT_EQ (earlier.runJob(), juce::ThreadPoolJob::jobHasFinished);
    EXPECT_EQ (renderer.GetSceneImageCopy().getBounds(), Tagged (1).getBounds());
}

TEST_F (TvSceneLoading, NoPictureIsRequestedWhileTheDiscIsOut)
{
    WriteJpeg (pictures.getChildFile ("frames_jungle/jungle_12_12_12.jpg"), Tagged (3));
    SetParameter (processor, "main_1", 0.5f);
    SetParameter (processor, "main_2", 0.5f);
    SetParameter (processor, "main_3", 0.5f);
    renderer.SetSceneIndex (1);
    renderer.SetDiscEjected (true);
    renderer.SetParametersChanged();

    for (int frame = 0; frame < 10; ++frame)
        renderer.ComposeFrame();
    EXPECT_EQ (renderer.GetThreadPool().getNumJobs(), 0);
    EXPECT_TRUE (renderer.HasParametersChanged()); // still pending
    ExpectShowsCard (renderer.GetFrameImageCopy(), Card::insertDisc);

    // The first frame with the disc back in serves the request; loading shows meanwhile.
    renderer.SetDiscEjected (false);
    renderer.SetLoading (true);
    renderer.ComposeFrame();
    EXPECT_FALSE (renderer.HasParametersChanged());
    ASSERT_TRUE (WaitForSceneJobs (renderer));
    EXPECT_EQ (renderer.GetSceneImageCopy().getBounds(), Tagged (3).getBounds());
    renderer.ComposeFrame();
    ExpectShowsCard (renderer.GetFrameImageCopy(), Card::loading);
}

TEST_F (TvSceneLoading, WithoutAnyPictureTheLoadingCardShows)
{
    // An install without the scene pictures (or one still decoding the first): the window opens
    // on the loading card, not on an empty screen, and stays there; nothing fails.
    renderer.SetParametersChanged();
    renderer.ComposeFrame();
    ASSERT_TRUE (WaitForSceneJobs (renderer));
    EXPECT_FALSE (renderer.GetSceneImageCopy().isValid());
    ExpectShowsCard (renderer.GetFrameImageCopy(), Card::loading);
    renderer.ComposeFrame();
    ExpectShowsCard (renderer.GetFrameImageCopy(), Card::loading);

    // The first picture that arrives replaces it.
    renderer.InstallSceneImage (MakePicture (288, 162, [] (int, int) { return juce::Colours::red; }));
    renderer.ComposeFrame();
    EXPECT_EQ (renderer.GetFrameImageCopy().getPixelAt (kW / 2, kH / 2), juce::Colours::red);
}

TEST_F (TvSceneLoading, FrameShowsCardsOverTheLastPictureAndScenesStretchedOverTheWholeFrame)
{
    const auto isTransparent = [] (juce::Colour c) { return c.getAlpha() == 0; };
    renderer.InstallSceneImage ({});
    renderer.SetParametersChanged(); // consumed by the first frame below (no file: null picture)

    // Transparent until something is composed.
    auto frame = renderer.GetFrameImageCopy();
    EXPECT_EQ (frame.getWidth(), kW);
    EXPECT_EQ (frame.getHeight(), kH);
    EXPECT_TRUE (isTransparent (frame.getPixelAt (kW / 2, kH / 2)));

    // The insert-disc card covers 846 x 477 from the top-left; the rest keeps what was there.
    renderer.SetDiscEjected (true);
    renderer.ComposeFrame();
    frame = renderer.GetFrameImageCopy();
    EXPECT_EQ (frame.getPixelAt (844, 475).getAlpha(), 255);
    EXPECT_TRUE (isTransparent (frame.getPixelAt (848, 100)));
    EXPECT_TRUE (isTransparent (frame.getPixelAt (100, 479)));
    ExpectShowsCard (frame, Card::insertDisc);

    renderer.SetDiscEjected (false);
    renderer.SetLoading (true);
    renderer.ComposeFrame();
    ASSERT_TRUE (WaitForSceneJobs (renderer));
    frame = renderer.GetFrameImageCopy();
    ExpectShowsCard (frame, Card::loading);

    // Loading over a scene picture: the card wins while the flag is set.
    const auto quadrants = MakePicture (288, 162, [] (int x, int y) {
        return x < 144 ? (y < 81 ? juce::Colours::red : juce::Colours::lime) : (y < 81 ? juce::Colours::blue : juce::Colours::white);
    });
    renderer.InstallSceneImage (quadrants);
    renderer.ComposeFrame();
    ExpectShowsCard (renderer.GetFrameImageCopy(), Card::loading);

    // Then the scene, stretched over every pixel (also the strips the cards left).
    renderer.SetLoading (false);
    renderer.ComposeFrame();
    frame = renderer.GetFrameImageCopy();
    struct Probe
    {
        int x, y;
        juce::Colour expected;
    };
    for (const auto& p :
         { Probe { 10, 10, juce::Colours::red }, Probe { 420, 230, juce::Colours::red }, Probe { 10, 480, juce::Colours::lime },
           Probe { 860, 10, juce::Colours::blue }, Probe { 860, 480, juce::Colours::white }, Probe { 445, 250, juce::Colours::white } })
        EXPECT_EQ (frame.getPixelAt (p.x, p.y), p.expected) << p.x << ", " << p.y;
}

TEST_F (TvSceneLoading, AnUnchangedStateComposesNothingNew)
{
    WriteJpeg (pictures.getChildFile ("frames_pool/pool_0_0_0.jpg"), Tagged (1));
    Request (0, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE (renderer.ComposeFrame());
    for (int frame = 0; frame < 100; ++frame)
        EXPECT_FALSE (renderer.ComposeFrame());
    EXPECT_EQ (renderer.GetThreadPool().getNumJobs(), 0);

    // Each change composes once.
    renderer.SetDiscEjected (true);
    EXPECT_TRUE (renderer.ComposeFrame());
    EXPECT_FALSE (renderer.ComposeFrame());
    renderer.SetDiscEjected (false);
    EXPECT_TRUE (renderer.ComposeFrame());
    EXPECT_FALSE (renderer.ComposeFrame());
}

TEST_F (TvSceneLoading, OnHighDensityScreensTheCardsComeFromTheirDoubleDensityPictures)
{
    // The card's 846 x 477 corner of the frame, drawn from a card picture as the frame is: the
    // design-size card scaled by 2.35, the double-density one by half as much.
    const auto cardArea = [] (const unsigned char* png, int size, float scale) {
        juce::Image frame (juce::Image::ARGB, kW, kH, true, juce::SoftwareImageType());
        {
            juce::Graphics g (frame);
            g.drawImageTransformed (juce::ImageFileFormat::loadFrom (png, static_cast<size_t> (size)),
                                    juce::AffineTransform::scale (scale));
        }
        return frame.getClippedImage ({ 845, 476 });
    };
    const auto differenceTo = [] (const juce::Image& a, const juce::Image& b) {
        int worst = 0;
        for (int y = 0; y < a.getHeight(); y += 3)
            for (int x = 0; x < a.getWidth(); x += 3)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                worst = std::max ({ worst, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                    std::abs (p.getBlue() - q.getBlue()) });
            }
        return worst;
    };
    const auto shown = [this] { return renderer.GetFrameImageCopy().getClippedImage ({ 845, 476 }); };

    renderer.SetDiscEjected (true);
    renderer.ComposeFrame();
    EXPECT_EQ (differenceTo (shown(), cardArea (assets_insert_disc_png, assets_insert_disc_png_size, 2.35f)), 0);

    // A scale change alone composes the card again, from the other picture.
    renderer.SetDisplayScale (2.0);
    EXPECT_TRUE (renderer.ComposeFrame());
    EXPECT_EQ (differenceTo (shown(), cardArea (assets_insert_disc_2x_png, assets_insert_disc_2x_png_size, 1.175f)), 0);
    renderer.SetDiscEjected (false);
    renderer.SetLoading (true);
    renderer.ComposeFrame();
    EXPECT_EQ (differenceTo (shown(), cardArea (assets_loading_screen_2x_png, assets_loading_screen_2x_png_size, 1.175f)), 0);

    renderer.SetDisplayScale (1.0);
    EXPECT_TRUE (renderer.ComposeFrame());
    EXPECT_EQ (differenceTo (shown(), cardArea (assets_loading_screen_png, assets_loading_screen_png_size, 2.35f)), 0);
}

TEST (TvTime, TimeUniformRunsInSecondsAndWrapsEvery1000Seconds)
{
    struct Case
    {
        double milliseconds;
        float seconds;
    };
    const Case cases[] = { { 0.0, 0.0f },       { 1500.0, 1.5f },     { 999999.0, 999.999f },
                           { 1000000.0, 0.0f }, { 1000250.0, 0.25f }, { 3.6e9 + 42000.0, 42.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR (DistortedTvRenderer::TimeUniformFor (c.milliseconds), c.seconds, 1e-3f) << c.milliseconds;
}
