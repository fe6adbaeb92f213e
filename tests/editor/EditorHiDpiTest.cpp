// The window on high-density screens, where the framework draws with two physical pixels per
// logical pixel.

#include <gtest/gtest.h>

#include <fstream>
#include <malloc.h>
#include <string>
#include <vector>

#include "EmbeddedResources.h"
#include "support/EditorHarness.h"

namespace
{
/** A line of /proc/self/status in bytes ("VmRSS", "VmHWM"). */
long long ProcessMemory (const std::string& field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind (field + ":", 0) == 0)
            return std::stoll (line.substr (field.size() + 1)) * 1024;
    return -1;
}

/** The editor painted into a new image with `scale` physical pixels per logical pixel. */
juce::Image PaintEditor (juce::Component& editor, int scale)
{
    juce::Image image (juce::Image::RGB, editor.getWidth() * scale, editor.getHeight() * scale, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (static_cast<float> (scale)));
    editor.paintEntireComponent (g, false);
    return image;
}
/** Perceived brightness, 0 to 255. */
double Luma (juce::Colour c)
{
    return 0.299 * c.getRed() + 0.587 * c.getGreen() + 0.114 * c.getBlue();
}

/** Edge sharpness: the mean squared brightness step between neighbouring pixels. A blurred
    picture has the same edges spread over more, smaller steps, so it scores lower. */
double GradientEnergy (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    for (int y = 0; y + 1 < image.getHeight(); ++y)
        for (int x = 0; x + 1 < image.getWidth(); ++x)
        {
            const auto here = Luma (pixels.getPixelColour (x, y));
            const auto right = Luma (pixels.getPixelColour (x + 1, y)) - here;
            const auto below = Luma (pixels.getPixelColour (x, y + 1)) - here;
            sum += right * right + below * below;
        }
    return sum / (static_cast<double> (image.getWidth() - 1) * (image.getHeight() - 1));
}

/** `image` at twice its size, the way the framework draws a picture of logical pixels on a
    screen with two physical pixels per logical pixel. */
juce::Image Upscaled (const juce::Image& image)
{
    juce::Image twice (juce::Image::RGB, image.getWidth() * 2, image.getHeight() * 2, true, juce::SoftwareImageType());
    juce::Graphics g (twice);
    g.drawImageTransformed (image, juce::AffineTransform::scale (2.0f));
    return twice;
}

/** Mean absolute channel difference between `image` at half size (each pixel the mean of four)
    and `reference`. */
double DifferenceAtHalfSize (const juce::Image& image, const juce::Image& reference)
{
    const juce::Image::BitmapData big (image, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData small (reference, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    for (int y = 0; y < reference.getHeight(); ++y)
        for (int x = 0; x < reference.getWidth(); ++x)
        {
            const juce::Colour quad[] = { big.getPixelColour (2 * x, 2 * y), big.getPixelColour (2 * x + 1, 2 * y),
                                          big.getPixelColour (2 * x, 2 * y + 1), big.getPixelColour (2 * x + 1, 2 * y + 1) };
            const auto r = small.getPixelColour (x, y);
            const auto mean = [&] (auto channel) {
                return (channel (quad[0]) + channel (quad[1]) + channel (quad[2]) + channel (quad[3])) / 4.0;
            };
            sum += std::abs (mean ([] (juce::Colour c) { return c.getRed(); }) - r.getRed())
                   + std::abs (mean ([] (juce::Colour c) { return c.getGreen(); }) - r.getGreen())
                   + std::abs (mean ([] (juce::Colour c) { return c.getBlue(); }) - r.getBlue());
        }
    return sum / (3.0 * reference.getWidth() * reference.getHeight());
}
} // namespace

TEST (EditorHiDpi, AtScaleTwoTheWindowIsSharperThanTheScaleOnePictureUpscaled)
{
    EditorHarness harness;
    harness.processor->valueTreeState.state.setProperty ("editor_width", 1348, nullptr);
    auto& editor = harness.Open();
    ASSERT_EQ (editor.getWidth(), 1348);

    const auto atScaleOne = PaintEditor (editor, 1);
    const auto atScaleTwo = PaintEditor (editor, 2);
    const auto sharpness = GradientEnergy (atScaleTwo);
    const auto upscaledSharpness = GradientEnergy (Upscaled (atScaleOne));
    RecordProperty ("sharpness_ratio", juce::String (sharpness / upscaledSharpness, 2).toStdString());

    // Measured: 3.1 with the double-density pictures; 1.9 with the design-size ones scaled up to
    // the physical size; 1.2 with frames of logical size that the framework scales up (vector
    // text and the captions are sharp at scale 2 in every case).
    EXPECT_GT (sharpness, 2.5 * upscaledSharpness);
    // The same window, not merely a noisier one: at half size it is the scale-1 picture.
    EXPECT_LT (DifferenceAtHalfSize (atScaleTwo, atScaleOne), 3.0);
}

namespace
{
/** Frame `index` of a sheet of `height`-pixel frames. */
juce::Image FrameOf (const juce::Image& sheet, int index, int width, int height)
{
    return sheet.getClippedImage ({ 0, index * height, width, height });
}

/** Largest difference of any channel (alpha too) between two pictures of one size. */
int MaxDifference (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return 256;
    int worst = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            worst = std::max ({ worst, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) });
        }
    return worst;
}

/** `component` alone, painted with two physical pixels per logical pixel. */
juce::Image PaintAtScaleTwo (juce::Component& component, juce::Image::PixelFormat format)
{
    juce::Image image (format, component.getWidth() * 2, component.getHeight() * 2, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (2.0f));
    component.paintEntireComponent (g, false);
    return image;
}
} // namespace

TEST (EditorHiDpi, AtScaleTwoEveryKindOfPictureCopiesItsDoubleDensityFramePixelForPixel)
{
    EditorHarness harness;
    auto& editor = harness.Open();
    auto& dial = editor.GetDials().GetDial (0);
    dial.setValue (dial.getMaximum());                      // the last of 50 frames
    harness.processor->audioGraph.compressionMeter = -7.5f; // frame round (7.5 x 11 / 15) = 6
    editor.GetDisc().frame = 45;                            // in the second slice of the disc sheet

    struct Case
    {
        const char* name;
        juce::Component& component;
        const unsigned char* data;
        int size;
        int width, height; // the design-size frame
        int frame;         // within the slice
        juce::Image::PixelFormat format;
    };
    const Case cases[] = {
        { "dial 0", dial, assets_dial_1_spritesheet_2x_jpg, assets_dial_1_spritesheet_2x_jpg_size, 263, 193, 49, juce::Image::RGB },
        { "reverb bypass (on)", editor.GetButtons().GetButton (0), assets_button_1_spritesheet_2x_jpg,
          assets_button_1_spritesheet_2x_jpg_size, 71, 59, 0, juce::Image::RGB },
        { "eject", editor.GetButtons().GetButton (ToggleButtonComponent::kEjectButton), assets_button_17_spritesheet_2x_jpg,
          assets_button_17_spritesheet_2x_jpg_size, 72, 67, 0, juce::Image::RGB },
        { "compression meter", editor.GetCompressionMeter(), assets_compression_meter_spritesheet_2x_jpg,
          assets_compression_meter_spritesheet_2x_jpg_size, 37, 176, 6, juce::Image::RGB },
        { "left output meter", editor.GetLeftOutputMeter(), assets_left_output_meter_spritesheet_2x_jpg,
          assets_left_output_meter_spritesheet_2x_jpg_size, 244, 30, 0, juce::Image::RGB },
        { "disc", editor.GetDisc(), assets_disk_spritesheet_slice2_2x_jpg, assets_disk_spritesheet_slice2_2x_jpg_size, 275, 594, 45 - 30,
          juce::Image::RGB },
        { "background", editor.GetBackground(), assets_background_2x_jpg, assets_background_2x_jpg_size, 1920, 1080, 0, juce::Image::RGB },
        { "glass over the television", editor.GetScreenOverlay(), assets_screen_overlay_2x_png, assets_screen_overlay_2x_png_size, 868, 513,
          0, juce::Image::ARGB },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // At the design size the physical frame is the double-density frame itself: what is
        // drawn must be a copy of it, not the design-size frame scaled up.
        c.component.setBounds (0, 0, c.width, c.height);
        const auto drawn = PaintAtScaleTwo (c.component, c.format);
        const auto sheet = juce::ImageFileFormat::loadFrom (c.data, static_cast<size_t> (c.size));
        ASSERT_TRUE (sheet.isValid());
        EXPECT_LE (MaxDifference (drawn, FrameOf (sheet, c.frame, 2 * c.width, 2 * c.height).convertedToFormat (c.format)), 1);
    }
}

namespace
{
/** Every picture the window draws. */
std::vector<const SpriteSheet*> PicturesOf (AudioPluginAudioProcessorEditor& editor)
{
    std::vector<const SpriteSheet*> pictures { &editor.GetBackground().GetPicture(), &editor.GetScreenOverlay().GetPicture(),
                                               &editor.GetDisc().sheet };
    for (const auto& sheet : editor.GetDials().GetLookAndFeel().sheets)
        pictures.push_back (&sheet);
    for (int i = 0; i < ToggleButtonComponent::kNumButtons; ++i)
        pictures.push_back (&editor.GetButtons().GetLookAndFeel (i).GetSprites());
    for (auto* meter : { &editor.GetCompressionMeter(), &editor.GetLeftOutputMeter(), &editor.GetRightOutputMeter() })
        pictures.push_back (&meter->GetSprites());
    return pictures;
}
} // namespace

TEST (EditorHiDpi, EachPictureComesFromTheSmallestSetThatIsNotScaledUp)
{
    // Physical width of the window against the design's 1920 pixels; every control is the same
    // fraction of the window as of the design, so all pictures of a window choose alike.
    struct Case
    {
        int width, scale, density;
    };
    const Case cases[] = {
        { 864, 1, 1 },  { 1348, 1, 1 }, // smaller than the design: the design size, scaled down
        { 864, 2, 1 },                  // 1728 physical pixels: still the design size
        { 1080, 2, 2 }, { 1348, 2, 2 }, // 2160 and 2696: double density, scaled down
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " at scale " + juce::String (c.scale));
        EditorHarness harness;
        harness.processor->valueTreeState.state.setProperty ("editor_width", c.width, nullptr);
        auto& editor = harness.Open();
        ASSERT_EQ (editor.getWidth(), c.width);
        PaintEditor (editor, c.scale);
        const auto pictures = PicturesOf (editor);
        EXPECT_EQ (pictures.size(), 3u + 9u + 17u + 3u);
        for (size_t i = 0; i < pictures.size(); ++i)
            EXPECT_EQ (pictures[i]->GetPreparedDensity(), c.density) << "picture " << i;
    }
}

// What an open editor at the large size holds, at scale 1 and at scale 2: the resident size it
// adds, the bytes of its frames, the peak while they are made and the first paint's time. A
// measurement (it depends on the allocator and the machine), disabled by default; run it alone,
// as tests before it leave the allocator's heap in another state:
//   build/tests/lunavere_tests --gtest_also_run_disabled_tests --gtest_filter='EditorHiDpi.DISABLED_Memory*'
TEST (EditorHiDpi, DISABLED_MemoryPerOpenEditorAtTheLargeSize)
{
    // Every picture-sized block straight from the system and back to it when freed, so that the
    // resident size follows what the editor holds (glibc otherwise raises its threshold after
    // the first large free and keeps later blocks on its heap).
    mallopt (M_MMAP_THRESHOLD, 256 * 1024);
    EditorHarness harness;
    harness.processor->valueTreeState.state.setProperty ("editor_width", 1348, nullptr);
    const auto mb = [] (long long bytes) { return static_cast<double> (bytes) / (1024.0 * 1024.0); };

    // Fonts, glyph caches and the first image buffers once, so that only the editor's own
    // pictures are counted below.
    harness.Open();
    PaintEditor (*harness.editor, 1);
    harness.Close();

    for (const int scale : { 1, 2 })
    {
        malloc_trim (0);                                // what the last editor freed goes back to the system
        std::ofstream ("/proc/self/clear_refs") << "5"; // the peak starts again from here
        const auto closed = ProcessMemory ("VmRSS");
        auto& editor = harness.Open();
        const auto opened = ProcessMemory ("VmRSS");
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto painted = PaintEditor (editor, scale); // the first paint makes the frames
        const auto firstPaintMs = juce::Time::getMillisecondCounterHiRes() - started;
        const auto canvas = static_cast<long long> (painted.getWidth()) * painted.getHeight() * 3;
        const auto afterPaint = ProcessMemory ("VmRSS") - canvas;
        const auto peak = ProcessMemory ("VmHWM") - canvas;
        long long frames = 0;
        for (const auto* picture : PicturesOf (editor))
            frames += static_cast<long long> (picture->GetPreparedBytes());
        std::printf ("scale %d: open %.1f MB, open and painted %.1f MB (frames %.1f MB, peak %.1f MB), first paint %.0f ms\n", scale,
                     mb (opened - closed), mb (afterPaint - closed), mb (frames), mb (peak - closed), firstPaintMs);
        RecordProperty ("scale_" + std::to_string (scale) + "_mb", juce::String (mb (afterPaint - closed), 1).toStdString());
        harness.Close();
    }
}
