/*
 * Checks the pictures, fonts, icons, sound and shaders built into the plug-in by decoding them and
 * comparing their size, format and content with fixed expectations, and then the lookup of the
 * resources folder and the scene pictures on disk. Two tables drive the sprite sheet tests: one
 * gives the frame geometry of each design-size sheet, the other ties each double-density sheet to
 * a row of the first by its index, so the order of the rows matters. Small helpers decode an
 * image, measure brightness and compare frames. The tests share just these constant tables and
 * helpers and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include "BoxIcons.h"
#include "resources/EmbeddedResources.h"
#include "resources/Typefaces.h"
#include "tv/ResourcesDirectory.h"

namespace
{
// Frames are stacked from top to bottom, so frame k starts at row k * frameHeight and the picture
// is frames * frameHeight high: dial 1 has 50 * 193 = 9650 rows.
struct Sheet
{
    // More than a label for failures: tests below pick their sheets by names that start with
    // "dial" or end with "meter", so renaming a row can silently take it out of a test.
    const char* name;
    const unsigned char* data;
    // Holds the address of the byte count, which is therefore read when a test runs and not while
    // this table is being initialised.
    const int* size;
    int width, frames, frameHeight;
};

// Sprite sheets: every picture the editor slices into frames, with the frame geometry the
// editor's controls are built with.
const Sheet kSheets[] = {
    { "dial 1", assets_dial_1_spritesheet_jpg, &assets_dial_1_spritesheet_jpg_size, 263, 50, 193 },
    { "dial 2", assets_dial_2_spritesheet_jpg, &assets_dial_2_spritesheet_jpg_size, 249, 50, 200 },
    { "dial 3", assets_dial_3_spritesheet_jpg, &assets_dial_3_spritesheet_jpg_size, 251, 50, 198 },
    { "dial 4", assets_dial_4_spritesheet_jpg, &assets_dial_4_spritesheet_jpg_size, 111, 25, 117 },
    { "dial 5", assets_dial_5_spritesheet_jpg, &assets_dial_5_spritesheet_jpg_size, 103, 25, 143 },
    { "dial 6", assets_dial_6_spritesheet_jpg, &assets_dial_6_spritesheet_jpg_size, 101, 25, 143 },
    { "dial 7", assets_dial_7_spritesheet_jpg, &assets_dial_7_spritesheet_jpg_size, 135, 25, 118 },
    { "dial 8", assets_dial_8_spritesheet_jpg, &assets_dial_8_spritesheet_jpg_size, 134, 25, 137 },
    { "dial 9", assets_dial_9_spritesheet_jpg, &assets_dial_9_spritesheet_jpg_size, 108, 25, 143 },
    { "button 1", assets_button_1_spritesheet_jpg, &assets_button_1_spritesheet_jpg_size, 71, 4, 59 },
    { "button 2", assets_button_2_spritesheet_jpg, &assets_button_2_spritesheet_jpg_size, 77, 4, 59 },
    { "button 3", assets_button_3_spritesheet_jpg, &assets_button_3_spritesheet_jpg_size, 75, 4, 59 },
    { "button 4", assets_button_4_spritesheet_jpg, &assets_button_4_spritesheet_jpg_size, 76, 4, 59 },
    { "button 5", assets_button_5_spritesheet_jpg, &assets_button_5_spritesheet_jpg_size, 77, 4, 59 },
    { "button 6", assets_button_6_spritesheet_jpg, &assets_button_6_spritesheet_jpg_size, 114, 4, 39 },
    { "button 7", assets_button_7_spritesheet_jpg, &assets_button_7_spritesheet_jpg_size, 75, 4, 55 },
    { "button 8", assets_button_8_spritesheet_jpg, &assets_button_8_spritesheet_jpg_size, 75, 4, 55 },
    { "button 9", assets_button_9_spritesheet_jpg, &assets_button_9_spritesheet_jpg_size, 72, 4, 38 },
    { "button 10", assets_button_10_spritesheet_jpg, &assets_button_10_spritesheet_jpg_size, 69, 4, 38 },
    { "button 11", assets_button_11_spritesheet_jpg, &assets_button_11_spritesheet_jpg_size, 71, 4, 38 },
    { "button 12", assets_button_12_spritesheet_jpg, &assets_button_12_spritesheet_jpg_size, 71, 4, 38 },
    { "button 13", assets_button_13_spritesheet_jpg, &assets_button_13_spritesheet_jpg_size, 111, 4, 38 },
    { "button 14", assets_button_14_spritesheet_jpg, &assets_button_14_spritesheet_jpg_size, 91, 4, 35 },
    { "button 15", assets_button_15_spritesheet_jpg, &assets_button_15_spritesheet_jpg_size, 119, 4, 34 },
    { "button 17 (eject)", assets_button_17_spritesheet_jpg, &assets_button_17_spritesheet_jpg_size, 72, 3, 67 },
    { "button 18", assets_button_18_spritesheet_jpg, &assets_button_18_spritesheet_jpg_size, 108, 4, 33 },
    { "disc", assets_disk_spritesheet_jpg, &assets_disk_spritesheet_jpg_size, 275, 60, 594 },
    { "compression meter", assets_compression_meter_spritesheet_jpg, &assets_compression_meter_spritesheet_jpg_size, 37, 12, 176 },
    { "left output meter", assets_left_output_meter_spritesheet_jpg, &assets_left_output_meter_spritesheet_jpg_size, 244, 17, 30 },
    { "right output meter", assets_right_output_meter_spritesheet_jpg, &assets_right_output_meter_spritesheet_jpg_size, 244, 17, 31 },
    { "background (one frame)", assets_background_jpg, &assets_background_jpg_size, 1920, 1, 1080 },
};

// The same pictures at double density: frames twice as wide and high, in the same order (the
// disc's 60 in two slices, as one sheet would be taller than a JPEG may be). `design` is the
// entry of kSheets they double, `first` the first of its frames they hold.
struct DoubleDensitySheet
{
    const char* name;
    const unsigned char* data;
    const int* size;
    // `design` is a position in kSheets, so a row inserted there shifts the index of all rows
    // after it. The disc is row 26; its second slice has first = 30 and frames = 30, so the
    // slice's own frame 0 doubles frame 30 of the disc.
    int design, first, frames;
};

// clang-format off
const DoubleDensitySheet kDoubleDensitySheets[] = {
    { "dial 1 @2x", assets_dial_1_spritesheet_2x_jpg, &assets_dial_1_spritesheet_2x_jpg_size, 0, 0, 50 },
    { "dial 2 @2x", assets_dial_2_spritesheet_2x_jpg, &assets_dial_2_spritesheet_2x_jpg_size, 1, 0, 50 },
    { "dial 3 @2x", assets_dial_3_spritesheet_2x_jpg, &assets_dial_3_spritesheet_2x_jpg_size, 2, 0, 50 },
    { "dial 4 @2x", assets_dial_4_spritesheet_2x_jpg, &assets_dial_4_spritesheet_2x_jpg_size, 3, 0, 25 },
    { "dial 5 @2x", assets_dial_5_spritesheet_2x_jpg, &assets_dial_5_spritesheet_2x_jpg_size, 4, 0, 25 },
    { "dial 6 @2x", assets_dial_6_spritesheet_2x_jpg, &assets_dial_6_spritesheet_2x_jpg_size, 5, 0, 25 },
    { "dial 7 @2x", assets_dial_7_spritesheet_2x_jpg, &assets_dial_7_spritesheet_2x_jpg_size, 6, 0, 25 },
    { "dial 8 @2x", assets_dial_8_spritesheet_2x_jpg, &assets_dial_8_spritesheet_2x_jpg_size, 7, 0, 25 },
    { "dial 9 @2x", assets_dial_9_spritesheet_2x_jpg, &assets_dial_9_spritesheet_2x_jpg_size, 8, 0, 25 },
    { "button 1 @2x", assets_button_1_spritesheet_2x_jpg, &assets_button_1_spritesheet_2x_jpg_size, 9, 0, 4 },
    { "button 2 @2x", assets_button_2_spritesheet_2x_jpg, &assets_button_2_spritesheet_2x_jpg_size, 10, 0, 4 },
    { "button 3 @2x", assets_button_3_spritesheet_2x_jpg, &assets_button_3_spritesheet_2x_jpg_size, 11, 0, 4 },
    { "button 4 @2x", assets_button_4_spritesheet_2x_jpg, &assets_button_4_spritesheet_2x_jpg_size, 12, 0, 4 },
    { "button 5 @2x", assets_button_5_spritesheet_2x_jpg, &assets_button_5_spritesheet_2x_jpg_size, 13, 0, 4 },
    { "button 6 @2x", assets_button_6_spritesheet_2x_jpg, &assets_button_6_spritesheet_2x_jpg_size, 14, 0, 4 },
    { "button 7 @2x", assets_button_7_spritesheet_2x_jpg, &assets_button_7_spritesheet_2x_jpg_size, 15, 0, 4 },
    { "button 8 @2x", assets_button_8_spritesheet_2x_jpg, &assets_button_8_spritesheet_2x_jpg_size, 16, 0, 4 },
    { "button 9 @2x", assets_button_9_spritesheet_2x_jpg, &assets_button_9_spritesheet_2x_jpg_size, 17, 0, 4 },
    { "button 10 @2x", assets_button_10_spritesheet_2x_jpg, &assets_button_10_spritesheet_2x_jpg_size, 18, 0, 4 },
    { "button 11 @2x", assets_button_11_spritesheet_2x_jpg, &assets_button_11_spritesheet_2x_jpg_size, 19, 0, 4 },
    { "button 12 @2x", assets_button_12_spritesheet_2x_jpg, &assets_button_12_spritesheet_2x_jpg_size, 20, 0, 4 },
    { "button 13 @2x", assets_button_13_spritesheet_2x_jpg, &assets_button_13_spritesheet_2x_jpg_size, 21, 0, 4 },
    { "button 14 @2x", assets_button_14_spritesheet_2x_jpg, &assets_button_14_spritesheet_2x_jpg_size, 22, 0, 4 },
    { "button 15 @2x", assets_button_15_spritesheet_2x_jpg, &assets_button_15_spritesheet_2x_jpg_size, 23, 0, 4 },
    { "button 17 @2x", assets_button_17_spritesheet_2x_jpg, &assets_button_17_spritesheet_2x_jpg_size, 24, 0, 3 },
    { "button 18 @2x", assets_button_18_spritesheet_2x_jpg, &assets_button_18_spritesheet_2x_jpg_size, 25, 0, 4 },
    { "disc @2x, slice 1", assets_disk_spritesheet_slice1_2x_jpg, &assets_disk_spritesheet_slice1_2x_jpg_size, 26, 0, 30 },
    { "disc @2x, slice 2", assets_disk_spritesheet_slice2_2x_jpg, &assets_disk_spritesheet_slice2_2x_jpg_size, 26, 30, 30 },
    { "compression meter @2x", assets_compression_meter_spritesheet_2x_jpg, &assets_compression_meter_spritesheet_2x_jpg_size, 27, 0, 12 },
    { "left output meter @2x", assets_left_output_meter_spritesheet_2x_jpg, &assets_left_output_meter_spritesheet_2x_jpg_size, 28, 0, 17 },
    { "right output meter @2x", assets_right_output_meter_spritesheet_2x_jpg, &assets_right_output_meter_spritesheet_2x_jpg_size, 29, 0, 17 },
    { "background @2x (one frame)", assets_background_2x_jpg, &assets_background_2x_jpg_size, 30, 0, 1 },
};
// clang-format on

juce::Image Decode (const void* data, int size)
{
    // The format is recognised from the bytes. Data that no decoder accepts gives an invalid image
    // rather than an exception, so isValid has to be checked before the pixels mean anything.
    return juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));
}

/** Brightness of a pixel, 0..1. */
float Brightness (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getPerceivedBrightness();
}

/** Mean absolute brightness difference between two same-sized frames of a sheet. */
float FrameDifference (const juce::Image& sheet, int frameHeight, int a, int b)
{
    // Summed as a double because a frame has many small terms, 263 * 193 = 50759 for dial 1, and a
    // float would lose part of them.
    double sum = 0.0;
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < sheet.getWidth(); ++x)
            sum += std::abs (Brightness (sheet, x, a * frameHeight + y) - Brightness (sheet, x, b * frameHeight + y));
    // Divided by the pixels of one frame, so the result lies between 0 and 1 whatever the sheet's
    // size and one threshold can serve all sheets.
    return static_cast<float> (sum / (frameHeight * sheet.getWidth()));
}

/** The PNG header fields at fixed offsets: bit depth and colour type of the IHDR chunk. */
std::pair<int, int> PngDepthAndColourType (const unsigned char* data)
{
    // A PNG opens with an 8-byte signature and the 4-byte length of its first chunk, which puts
    // the chunk's type at byte 12. Its data starts at 16 with width and height, four bytes each,
    // so the depth is at 24 and the colour type at 25.
    EXPECT_EQ (0, std::memcmp (data + 12, "IHDR", 4));
    return { data[24], data[25] };
}
} // namespace

TEST (Resources, EverySpriteSheetDecodesToItsSizeAndWholeFrames)
{
    for (const auto& sheet : kSheets)
    {
        SCOPED_TRACE (sheet.name);
        // Baseline JPEG: SOI marker, then a SOF0 segment somewhere in the header.
        ASSERT_GT (*sheet.size, 4);
        EXPECT_EQ (0xff, sheet.data[0]);
        EXPECT_EQ (0xd8, sheet.data[1]);

        const auto image = Decode (sheet.data, *sheet.size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (sheet.width, image.getWidth());
        // The exact product catches a missing, extra or cut-off frame, any of which would shift
        // what the editor slices out.
        EXPECT_EQ (sheet.frames * sheet.frameHeight, image.getHeight());
        EXPECT_FALSE (image.hasAlphaChannel());
    }
}

namespace
{
/** Mean absolute channel difference between frame `k` of a double-density sheet at half size
    (each pixel the mean of four) and frame `j` of its design-size sheet, on every other pixel. */
double HalfSizeDifference (const juce::Image& doubled, int k, const juce::Image& design, int j, int width, int height)
{
    // Maps the pixels once for the whole comparison instead of once per getPixelAt call, which
    // matters with five reads per sampled pixel. Both frames must lie inside their images, so the
    // caller checks the sizes first.
    const juce::Image::BitmapData big (doubled, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData small (design, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    int n = 0;
    for (int y = 0; y < height; y += 2)
        for (int x = 0; x < width; x += 2)
        {
            // Design pixel (x, y) covers a block of two by two in the doubled sheet. The frame
            // offset is doubled along with y: with k = 1, height = 193, x = 10 and y = 4 the block
            // starts at (20, 394).
            const int bx = 2 * x, by = 2 * (k * height + y);
            const juce::Colour quad[] = { big.getPixelColour (bx, by), big.getPixelColour (bx + 1, by), big.getPixelColour (bx, by + 1),
                                          big.getPixelColour (bx + 1, by + 1) };
            const auto reference = small.getPixelColour (x, j * height + y);
            // Takes the colour getter as a pointer to member, so the same averaging serves red,
            // green and blue.
            const auto channel = [&] (juce::uint8 (juce::Colour::*get)() const noexcept) {
                // Divides by 4.0 to keep the fraction: reds of 10, 11, 11 and 11 average 10.75,
                // which is 0.75 away from a design pixel of 10. Integer division would hide it.
                const double mean = ((quad[0].*get)() + (quad[1].*get)() + (quad[2].*get)() + (quad[3].*get)()) / 4.0;
                return std::abs (mean - (reference.*get)());
            };
            sum += channel (&juce::Colour::getRed) + channel (&juce::Colour::getGreen) + channel (&juce::Colour::getBlue);
            // Three channels were added for this pixel, so the result is a mean per channel in
            // levels of 0..255, not in the 0..1 of FrameDifference.
            n += 3;
        }
    return sum / n;
}
} // namespace

TEST (Resources, DoubleDensitySheetsHoldTheDesignSizeFramesAtTwiceTheSize)
{
    for (const auto& sheet : kDoubleDensitySheets)
    {
        SCOPED_TRACE (sheet.name);
        const auto& design = kSheets[sheet.design];
        const auto doubled = Decode (sheet.data, *sheet.size);
        const auto original = Decode (design.data, *design.size);
        ASSERT_TRUE (doubled.isValid());
        // These two size checks stop the test on a mismatch, because the comparison below reads
        // pixels by coordinates worked out from the design size.
        ASSERT_EQ (2 * design.width, doubled.getWidth());
        // A disc slice is 30 * 2 * 594 = 35640 rows high; all 60 frames would need 71280, and a
        // JPEG can hold at most 65535.
        ASSERT_EQ (sheet.frames * 2 * design.frameHeight, doubled.getHeight());
        EXPECT_FALSE (doubled.hasAlphaChannel());

        // At half size each frame is its design-size frame, nearer to it than to the frames
        // either side: the same picture, frame for frame, in the same order.
        for (int k = 0; k < sheet.frames; ++k)
        {
            // k counts within this sheet and j within the design sheet; they differ in the disc's
            // second slice, where k = 0 is j = 30.
            const int j = sheet.first + k;
            const auto own = HalfSizeDifference (doubled, k, original, j, design.width, design.frameHeight);
            // Up to 4.7 levels measured: JPEG noise and letters rasterised at twice the size.
            EXPECT_LT (own, 6.0) << "frame " << j;
            // Neighbours come from the design sheet, which holds all frames, so frame 30 is also
            // compared with frame 29 although that one is doubled in the other slice.
            for (const int neighbour : { j - 1, j + 1 })
            {
                // The first and last frames have one neighbour, and the one-frame background has
                // none, so there the fixed limit above is the sole check.
                if (neighbour < 0 || neighbour >= design.frames)
                    continue;
                // The limit of 6 levels alone would let two swapped frames pass if they look
                // nearly alike, as adjacent dial positions can; being strictly nearer to its own
                // frame settles the order.
                EXPECT_LT (own, HalfSizeDifference (doubled, k, original, neighbour, design.width, design.frameHeight))
                    << "frame " << j << " against " << neighbour;
            }
        }
    }
}

TEST (Resources, FramesOfEveryAnimatedSheetDiffer)
{
    // A control whose frames were all alike would not visibly react: the first and the last
    // frame must differ, and for dials so must neighbouring frames.
    for (const auto& sheet : kSheets)
    {
        // With a single frame, first and last are the same one and their difference of 0 would
        // fail.
        if (sheet.frames < 2)
            continue;
        SCOPED_TRACE (sheet.name);
        const auto image = Decode (sheet.data, *sheet.size);
        // The threshold is on the 0..1 brightness scale and averaged over the whole frame, so a
        // small moving part on a still background gives a small number: 0.003 is less than one
        // level out of 255.
        EXPECT_GT (FrameDifference (image, sheet.frameHeight, 0, sheet.frames - 1), 0.003f);
        if (juce::String (sheet.name).startsWith ("dial"))
        {
            // Stops one short of the end because it looks at k + 1: a dial of 25 frames gives 24
            // pairs, the last being 23 and 24.
            for (int k = 0; k + 1 < sheet.frames; ++k)
                EXPECT_GT (FrameDifference (image, sheet.frameHeight, k, k + 1), 0.0005f) << "frames " << k << " and " << k + 1;
        }
    }
}

TEST (Resources, MeterFramesLightUpStepByStep)
{
    // Frame k of a meter lights k LEDs, so every frame is brighter than the one before.
    for (const auto& sheet : kSheets)
    {
        // Selects the compression meter and the two output meters by the end of their names.
        if (! juce::String (sheet.name).endsWith ("meter"))
            continue;
        SCOPED_TRACE (sheet.name);
        const auto image = Decode (sheet.data, *sheet.size);
        // Below any possible sum, so frame 0 passes even if it is completely black.
        double previous = -1.0;
        for (int k = 0; k < sheet.frames; ++k)
        {
            double sum = 0.0;
            for (int y = 0; y < sheet.frameHeight; ++y)
                for (int x = 0; x < sheet.width; ++x)
                    sum += Brightness (image, x, k * sheet.frameHeight + y);
            // The plain sums can be compared without averaging, as all frames of a sheet have the
            // same number of pixels. Strictly greater means a repeated frame fails as well as a
            // darker one.
            EXPECT_GT (sum, previous) << "frame " << k;
            previous = sum;
        }
    }
}

TEST (Resources, OverlayIsSixteenBitRgbaAndClearWhereThePictureShows)
{
    // Depth has to come from the file's header: a decoded juce::Image keeps eight bits per
    // channel, so a 16-bit and an 8-bit file would look the same after decoding.
    const auto [depth, colourType] = PngDepthAndColourType (assets_screen_overlay_png);
    EXPECT_EQ (16, depth);
    EXPECT_EQ (6, colourType); // RGBA

    const auto overlay = Decode (assets_screen_overlay_png, assets_screen_overlay_png_size);
    ASSERT_TRUE (overlay.isValid());
    EXPECT_EQ (868, overlay.getWidth());
    EXPECT_EQ (513, overlay.getHeight());
    EXPECT_TRUE (overlay.hasAlphaChannel());
    // Mostly see-through in the middle of the screen, an opaque bezel at the corners.
    EXPECT_LT (overlay.getPixelAt (434, 300).getAlpha(), 64);
    // This point and the next lie one pixel in from opposite corners: the last pixel of an 868 x
    // 513 picture is (867, 512).
    EXPECT_EQ (255, overlay.getPixelAt (1, 1).getAlpha());
    EXPECT_EQ (255, overlay.getPixelAt (866, 511).getAlpha());
}

TEST (Resources, DoubleDensityOverlayIsTwiceTheSizeAndClearWhereThePictureShows)
{
    // Eight bits per channel: the decoder reads no more from the design-size one either.
    const auto [depth, colourType] = PngDepthAndColourType (assets_screen_overlay_2x_png);
    EXPECT_EQ (8, depth);
    EXPECT_EQ (6, colourType); // RGBA

    const auto overlay = Decode (assets_screen_overlay_2x_png, assets_screen_overlay_2x_png_size);
    ASSERT_TRUE (overlay.isValid());
    EXPECT_EQ (1736, overlay.getWidth());
    EXPECT_EQ (1026, overlay.getHeight());
    EXPECT_TRUE (overlay.hasAlphaChannel());
    // The design-size test's point (434, 300) doubled, so both overlays are probed at the same
    // place in the picture.
    EXPECT_LT (overlay.getPixelAt (868, 600).getAlpha(), 64);
    EXPECT_EQ (255, overlay.getPixelAt (2, 2).getAlpha());
    // Two pixels in from the last pixel at (1735, 1025), matching the doubled distance of (2, 2)
    // from the top left.
    EXPECT_EQ (255, overlay.getPixelAt (1733, 1023).getAlpha());
}

TEST (Resources, TvCardsAreEightBitRgb)
{
    struct Card
    {
        const unsigned char* data;
        int size, width, height;
    };
    // The last two rows are the double-density cards, and 720 x 406 is exactly twice 360 x 203.
    const Card cards[] = { { assets_loading_screen_png, assets_loading_screen_png_size, 360, 203 },
                           { assets_insert_disc_png, assets_insert_disc_png_size, 360, 203 },
                           { assets_loading_screen_2x_png, assets_loading_screen_2x_png_size, 720, 406 },
                           { assets_insert_disc_2x_png, assets_insert_disc_2x_png_size, 720, 406 } };
    for (const auto& c : cards)
    {
        const auto [depth, colourType] = PngDepthAndColourType (c.data);
        EXPECT_EQ (8, depth);
        // Colour type 2 has no alpha channel in the file; the check after decoding confirms that
        // none is added.
        EXPECT_EQ (2, colourType); // RGB
        const auto card = Decode (c.data, c.size);
        ASSERT_TRUE (card.isValid());
        EXPECT_EQ (c.width, card.getWidth());
        EXPECT_EQ (c.height, card.getHeight());
        EXPECT_FALSE (card.hasAlphaChannel());
    }
}

TEST (Resources, IconConstantsAreSingleCodePoints)
{
    const std::pair<const juce::String*, juce::juce_wchar> icons[] = { { &BoxIcons::kBxExpandAlt, 0xeacd },
                                                                       { &BoxIcons::kBxInfoCircle, 0xeb21 } };
    for (const auto& [icon, codePoint] : icons)
    {
        // length() counts characters, not bytes: U+EACD takes three bytes in UTF-8 but is one
        // character. A constant whose bytes were read in the wrong encoding would come out longer.
        EXPECT_EQ (1, icon->length());
        EXPECT_EQ (codePoint, (*icon)[0]);
    }
    EXPECT_EQ (1634, BoxIcons::kCount);
    // One constant of each style exists with its own code point in the private-use area.
    for (const auto* icon : { &BoxIcons::kBxExpand, &BoxIcons::kBxsBalloon, &BoxIcons::kBxlGraphql })
    {
        ASSERT_EQ (1, icon->length());
        // The range from 0xe900 to 0xef61 has 0x661 + 1 = 1634 code points, the same number as
        // kCount above.
        EXPECT_GE ((*icon)[0], (juce::juce_wchar) 0xe900);
        EXPECT_LE ((*icon)[0], (juce::juce_wchar) 0xef61);
    }
}

TEST (Resources, FontsLoadAndTheIconFontDrawsItsGlyphs)
{
    // Both pointers must be valid before going on, as the name check dereferences one and the
    // drawing below uses the icon font.
    ASSERT_NE (nullptr, kOrloTypeface.get());
    ASSERT_NE (nullptr, kBoxIconsTypeface.get());
    // Compares the family name the typeface reports, which is not the name of the constant.
    EXPECT_EQ ("Source Code Pro", kOrloTypeface->getName());
    EXPECT_FLOAT_EQ (14.0f, kBoxIconsFont.getHeight());

    for (const auto* icon : { &BoxIcons::kBxExpandAlt, &BoxIcons::kBxInfoCircle })
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (kBoxIconsFont, *icon, 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        // Turning the text into a path shows more than a successful load: bounds with an area mean
        // the character has an outline to draw.
        EXPECT_FALSE (outline.getBounds().isEmpty());
    }
}

// A chunk header is four bytes of name and four of size, so finding "data" at byte 1016 is what
// puts the first sample at 1024.
TEST (Resources, LogoSoundDecodesToTheScopeFigure)
{
    // The samples start at byte 1024, right after the data chunk's header.
    EXPECT_EQ (0, std::memcmp (assets_vectorscope_logo_wav + 1016, "data", 4));

    juce::AudioFormatManager formats;
    // Has to come before createReaderFor, which can just try the formats registered by then.
    formats.registerBasicFormats();
    // The final false makes the stream read the embedded array in place instead of copying it,
    // which works because that array outlives the reader.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (
        assets_vectorscope_logo_wav, static_cast<size_t> (assets_vectorscope_logo_wav_size), false)));
    ASSERT_NE (nullptr, reader);
    EXPECT_EQ (2u, reader->numChannels);
    EXPECT_EQ (48000.0, reader->sampleRate);
    EXPECT_EQ (16u, reader->bitsPerSample);
    // About 4.17 seconds at 48 kHz. It is an ASSERT because the length sizes the buffer below.
    ASSERT_EQ (200192, reader->lengthInSamples);

    juce::AudioBuffer<float> buffer (2, static_cast<int> (reader->lengthInSamples));
    ASSERT_TRUE (reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true));
    // getMagnitude is the largest absolute sample in either channel, so the peak has to lie
    // between 0.025 and 0.035.
    EXPECT_NEAR (0.03f, buffer.getMagnitude (0, buffer.getNumSamples()), 0.005f);

    // At the scope's fixed scale (1/60) every dot stays inside the scope and the figure is
    // wider than tall, as a word is: x = (R - L) * 60 * 0.15, y = (L + R) * 60 * 0.1.
    float maxX = 0.0f, maxY = 0.0f;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float l = buffer.getSample (0, i), r = buffer.getSample (1, i);
        // The factors come to 9 for x and 6 for y. With l = -0.02 and r = 0.02, x is 0.04 * 9 =
        // 0.36 and y is 0: opposite channels draw sideways, equal ones up and down.
        maxX = std::max (maxX, std::abs ((r - l) * 60.0f * 0.15f));
        maxY = std::max (maxY, std::abs ((l + r) * 60.0f * 0.1f));
    }
    // Measured from the centre, 0.5 is the edge. The peak check does not ensure this by itself,
    // since two opposite samples of 0.03 would give 0.06 * 9 = 0.54.
    EXPECT_LT (maxX, 0.5f);
    EXPECT_LT (maxY, 0.5f);
    // The lower bound catches a figure that fits but is drawn too small.
    EXPECT_GT (maxX, 0.25f);
    // x and y are fractions of different lengths, so they are turned into pixels before being
    // compared: with maxX = 0.4 the half width is 90 pixels, and maxY has to stay below about
    // 0.254.
    EXPECT_GT (maxX * 225.0f, 2.0f * maxY * 177.0f); // on the 225 x 177 scope
}

TEST (Resources, ShaderSourcesAreZeroTerminatedGlsl330)
{
    const std::pair<const char*, int> shaders[] = { { shaders_tv_vert_glsl, shaders_tv_vert_glsl_size },
                                                    { shaders_tv_frag_glsl, shaders_tv_frag_glsl_size } };
    for (const auto& [source, size] : shaders)
    {
        // Equality shows two things: the size leaves out the closing zero, and no zero byte inside
        // the text cuts the source short.
        EXPECT_EQ (static_cast<size_t> (size), std::strlen (source));
        // GLSL allows nothing but white space and comments before #version, so text put in front
        // of it would break compilation.
        EXPECT_TRUE (juce::String (source).startsWith ("#version 330 core"));
    }
}

TEST (Resources, ResourcesFolderFollowsTheBundleLayout)
{
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("lunavere-bundles");
    struct Case
    {
        const char* module;
        const char* resources;
    };
    // With a platform folder inside Contents the answer is the Resources folder next to that
    // platform folder, one level above the module; in the LV2 and standalone layouts it is next to
    // the module itself.
    const Case cases[] = {
        { "Lunavere.vst3/Contents/x86_64-linux/Lunavere.so", "Lunavere.vst3/Contents/Resources" },
        { "Lunavere.vst3/Contents/x86_64-win/Lunavere.vst3", "Lunavere.vst3/Contents/Resources" },
        { "Lunavere.lv2/libLunavere.so", "Lunavere.lv2/Resources" },
        { "Standalone/Lunavere", "Standalone/Resources" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (root.getChildFile (c.resources), ResourcesDirectoryForModule (root.getChildFile (c.module))) << c.module;

    // A macOS bundle given as the bundle folder.
    const auto bundle = root.getChildFile ("Lunavere.component");
    // Made on disk, unlike the module paths above, which the test passes on as mere paths. This
    // also creates the bundle and the root folder around it.
    ASSERT_TRUE (bundle.getChildFile ("Contents").createDirectory());
    EXPECT_EQ (bundle.getChildFile ("Contents/Resources"), ResourcesDirectoryForModule (bundle));
    // Clears the whole temporary root, so it must come after the last check that needs the bundle.
    root.deleteRecursively();

    // The name passed in is simply appended as a child of the folder returned without one.
    EXPECT_EQ (GetResourcesDirectory().getChildFile ("frames_pool"), GetResourcesDirectory ("frames_pool"));
}

#if defined(LUNAVERE_SCENE_PICTURES_DIR)
TEST (Resources, SceneSetsAreCompleteAndDecode)
{
    struct Scene
    {
        const char* folder;
        const char* prefix;
    };
    const Scene scenes[] = { { "frames_pool", "pool_" }, { "frames_jungle", "jungle_" } };
    // Both places are checked with both scenes, so a set that is complete in one folder but was
    // copied in part to the other still fails.
    const juce::File locations[] = { juce::File (LUNAVERE_SCENE_PICTURES_DIR), juce::File (LUNAVERE_VST3_RESOURCES_DIR) };
    for (const auto& location : locations)
        for (const auto& scene : scenes)
        {
            SCOPED_TRACE (location.getChildFile (scene.folder).getFullPathName().toStdString());
            const auto folder = location.getChildFile (scene.folder);
            ASSERT_TRUE (folder.isDirectory());
            // Gaps are counted instead of reported one by one, so an empty folder gives a single
            // failure rather than 15625 of them.
            int missing = 0;
            for (int a = 0; a < 25; ++a)
                for (int b = 0; b < 25; ++b)
                    for (int c = 0; c < 25; ++c)
                        if (! folder
                                  .getChildFile (juce::String (scene.prefix) + juce::String (a) + "_" + juce::String (b) + "_"
                                                 + juce::String (c) + ".jpg")
                                  .existsAsFile())
                            ++missing;
            EXPECT_EQ (0, missing);
            // The names run through 25 * 25 * 25 = 15625 combinations. With none missing, an equal
            // total also means there are no stray JPEGs in the folder.
            EXPECT_EQ (15625, folder.getNumberOfChildFiles (juce::File::findFiles, "*.jpg"));

            // The corners and the middle decode, 16:9.
            for (const char* name : { "0_0_0", "24_24_24", "12_0_24" })
            {
                const auto image = juce::ImageFileFormat::loadFrom (folder.getChildFile (juce::String (scene.prefix) + name + ".jpg"));
                ASSERT_TRUE (image.isValid()) << name;
                // Multiplying crosswise keeps the test in whole numbers: 1280 x 720 gives 11520 on
                // both sides, while dividing would round.
                EXPECT_EQ (image.getWidth() * 9, image.getHeight() * 16);
            }
        }
}
#endif
