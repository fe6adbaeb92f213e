// The look-and-feels, checked on pixels drawn by the software renderer.

#include <gtest/gtest.h>

#include "editor/CustomLookAndFeel.h"
#include "editor/LookAndFeel.h"
#include "editor/TooltipLookAndFeel.h"
#include "Typefaces.h"
#include "support/EditorHarness.h"

namespace
{
// The image starts cleared, so any pixel with alpha above 0 was drawn by the code under test. The
// software image type keeps the pixels in memory, where getPixelAt can read them.
juce::Image Transparent (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
}

/** Columns [first, last] holding any pixel for which `test` holds, or (-1, -1). */
template <typename Test>
std::pair<int, int> ColumnsWhere (const juce::Image& image, Test test)
{
    // Both stay -1 when no pixel passes the test, which callers use to detect an empty drawing.
    int first = -1, last = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (test (image.getPixelAt (x, y)))
            {
                if (first < 0)
                    first = x;
                // Columns are visited from left to right, so the latest hit is the rightmost so
                // far. Hits in columns 3 and 7 give { 3, 7 }; the gap between them is not
                // reported.
                last = x;
                // One hit settles the column; the break leaves only the y loop and the scan goes
                // on with the next x.
                break;
            }
    return { first, last };
}
} // namespace

TEST (LookAndFeel, DefaultLookUsesTheDocumentedColoursAndTypeface)
{
    ::LookAndFeel look;
    EXPECT_EQ (look.findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xff464b51));
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xff555a5f));
    EXPECT_EQ (look.findColour (juce::ResizableWindow::backgroundColourId), juce::Colour (0xff212529));
    EXPECT_EQ (look.findColour (juce::Label::textColourId), juce::Colours::white);
    EXPECT_EQ (look.findColour (4), juce::Colour (0x1affffff));
    // The font names no typeface of its own, so this checks what plain text gets from the look.
    EXPECT_EQ (look.getTypefaceForFont (juce::Font (juce::FontOptions (12.0f))), kOrloTypeface);
    EXPECT_EQ (::LookAndFeel::kDoubleFlexSpacer.width, 16.0f);
    EXPECT_EQ (::LookAndFeel::kFlexSpacer.height, 8.0f);
}

TEST (LookAndFeel, EditorInstallsTheProcessorsLookAsDefault)
{
    EditorHarness harness;
    harness.Open();
    // Addresses are compared, so an equal but separate look would fail. The harness must still be
    // alive, since its processor owns the look.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &harness.processor->lookAndFeel);
}

TEST (LookAndFeel, SceneComboBoxDrawsOnlyItsText)
{
    EditorHarness harness;
    auto& combo = harness.Open().GetSceneSelector().comboBox;
    // The pixel count below depends on there being text to draw, so an empty selection stops the
    // test here.
    ASSERT_EQ (combo.getText(), "okinawa sunset");

    const auto image = combo.createComponentSnapshot (combo.getLocalBounds());
    int textPixels = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (p.getAlpha() == 0)
                continue;
            // Partly covered edge pixels count as text too, but their colour is not compared,
            // because blending and rounding can shift it.
            ++textPixels;
            if (p.getAlpha() == 255) // fully covered text pixels: exactly the label colour
            {
                EXPECT_EQ (p, juce::Colour (0xff59a785)) << x << "," << y;
            }
        }
    // Without a minimum, a combo box that drew nothing would pass the colour check, as the loop
    // would have no pixel to compare.
    EXPECT_GT (textPixels, 50);
    // No box: the corners and edges stay transparent.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (image.getWidth() - 2, image.getHeight() / 2).getAlpha(), 0);
}

TEST (LookAndFeel, MacroLabelTextIsGreenWhateverItsColourSays)
{
    EditorHarness harness;
    // The width is stored before Open() so that the editor comes up at the large size, on which
    // the text height limits below depend.
    harness.processor->valueTreeState.state.setProperty ("editor_width", 1348, nullptr);
    auto& label = harness.Open().GetMacroLabels().GetLabel (0);
    // Red is far from the expected green (255 against 0x59, or 89, in the red channel), so a look
    // that used the label's own colour would clearly fail.
    label.setColour (juce::Label::textColourId, juce::Colours::red);

    const auto image = label.createComponentSnapshot (label.getLocalBounds());
    int opaque = 0;
    // Starting values beyond either end let the first drawn pixel set both. If nothing is drawn,
    // bottom - top + 1 comes out as minus the image height and fails the lower limit.
    int top = image.getHeight(), bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (p.getAlpha() > 0)
            {
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }
            // At this alpha and above, rounding in the stored premultiplied colour costs only a
            // level or two, which the tolerance of 3 absorbs.
            if (p.getAlpha() >= 200) // (nearly) covered by the text: its colour shows
            {
                ++opaque;
                EXPECT_NEAR (p.getRed(), 0x59, 3);
                EXPECT_NEAR (p.getGreen(), 0xa7, 3);
                EXPECT_NEAR (p.getBlue(), 0x85, 3);
            }
        }
    EXPECT_GT (opaque, 5);
    // 16.2 px type at the large size: "etherealness" spans ascenders to the baseline.
    EXPECT_GE (bottom - top + 1, 10);
    // Rows are counted inclusively: top 4 and bottom 15 make 12. The word has no descenders, so
    // its ink must fit within the type size rounded up to 17.
    EXPECT_LE (bottom - top + 1, 17);
}

TEST (LookAndFeel, TooltipStripBoxIs24PixelsWiderThanItsText)
{
    for (const auto& [width, height] : { std::pair { 864, 24 }, std::pair { 1080, 30 }, std::pair { 1348, 37 } })
    {
        SCOPED_TRACE (width);
        ::LookAndFeel defaultLook;
        // JUCE resolves typefaces through the default look-and-feel, so this makes the strip's
        // text use the typeface the editor uses. The pointer refers to a local object and has to
        // be reset before the iteration ends.
        juce::LookAndFeel::setDefaultLookAndFeel (&defaultLook);
        juce::Label strip;
        TooltipLookAndFeel look (&strip);
        strip.setLookAndFeel (&look);
        strip.setBounds (0, 0, width, height);
        strip.setText ("Output gain trim", juce::dontSendNotification);

        auto image = Transparent (width, height);
        {
            // The inner block ends the Graphics before any pixel is read back.
            juce::Graphics g (image);
            look.drawLabel (g, strip);
        }

        // The box: half-transparent black, the strip's full height.
        const auto box = ColumnsWhere (image, [] (juce::Colour p) { return p.getAlpha() > 0; });
        // One column in from the left edge is still padding, so no glyph can cover the sample;
        // checking the top and bottom rows shows the box fills the height.
        EXPECT_EQ (image.getPixelAt (box.first + 1, 0), juce::Colour (0x80000000));
        EXPECT_EQ (image.getPixelAt (box.first + 1, height - 1), juce::Colour (0x80000000));
        EXPECT_EQ (image.getPixelAt (box.first - 1, height / 2).getAlpha(), 0);

        // The ink of the white text sits inside, 12 pixels of box on each side (give or take the
        // glyphs' side bearings), centred.
        const auto ink = ColumnsWhere (image, [] (juce::Colour p) { return p.getBrightness() > 0.8f; });
        const auto boxWidth = box.second - box.first + 1;
        const auto inkWidth = ink.second - ink.first + 1;
        EXPECT_NEAR (boxWidth - inkWidth, 24, 4);
        // The mean of two inclusive column numbers lies half a pixel left of the true centre:
        // columns 100 to 299 in a strip 400 wide give 199.5, not 200. The tolerance allows for
        // that and for rounding.
        EXPECT_NEAR ((box.first + box.second) * 0.5, width * 0.5, 1.0);
        EXPECT_NEAR ((ink.first + ink.second) * 0.5, width * 0.5, 2.0);

        // The look is declared after the strip and so is destroyed first; the strip must let go of
        // it before that.
        strip.setLookAndFeel (nullptr);
        // Passing null returns JUCE to its built-in default, so later tests do not inherit a
        // pointer to this iteration's look.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
}

TEST (LookAndFeel, EmptyTooltipDrawsNothing)
{
    juce::Label strip;
    TooltipLookAndFeel look (&strip);
    strip.setBounds (0, 0, 400, 30);
    auto image = Transparent (400, 30);
    {
        juce::Graphics g (image);
        look.drawLabel (g, strip);
    }
    // The padding alone would make a box 24 pixels wide around no text, so the empty case has to
    // be drawn differently from the rest; -1 means no column was touched.
    EXPECT_EQ (ColumnsWhere (image, [] (juce::Colour p) { return p.getAlpha() > 0; }).first, -1);
}

TEST (LookAndFeel, PopupMenuIsBlackWithADashForTheCurrentChoice)
{
    CustomLookAndFeel look;
    auto image = Transparent (200, 60);
    {
        juce::Graphics g (image);
        look.drawPopupMenuBackground (g, 200, 60);
    }
    // Two opposite corners and the centre: the fill must be opaque and reach the edges, with no
    // rounding or border.
    for (const auto& point : { juce::Point { 0, 0 }, juce::Point { 199, 59 }, juce::Point { 100, 30 } })
        EXPECT_EQ (image.getPixelAt (point.x, point.y), juce::Colours::black);

    // A ticked item: a short horizontal line in the left column, no tick mark.
    auto item = Transparent (200, 26);
    {
        juce::Graphics g (item);
        // The flags are, in order: separator, active, highlighted, ticked, submenu. Only active
        // and ticked are set, so the dash cannot come from a highlight or a submenu arrow.
        look.drawPopupMenuItem (g, { 0, 0, 200, 26 }, false, true, false, true, false, "okinawa sunset", {}, nullptr, nullptr);
    }
    // Counts rows in a single column through the dash. A one-pixel line that straddles two rows
    // covers each by half, at alpha of about 127, so either one or two rows can pass the threshold
    // of 100.
    int dashRows = 0;
    for (int y = 0; y < 26; ++y)
        if (item.getPixelAt (10, y).getAlpha() > 100)
            ++dashRows;
    EXPECT_GE (dashRows, 1);
    EXPECT_LE (dashRows, 2);
    // A tick mark would reach further up the item than a flat line does, so this higher pixel must
    // stay empty.
    EXPECT_EQ (item.getPixelAt (10, 5).getAlpha(), 0);
}

TEST (LookAndFeel, DialValueBubbleIsTranslucentBlack)
{
    CustomLookAndFeel look;
    juce::Slider slider;
    // BubbleComponent is abstract, so these overrides exist only to make an instance; drawBubble
    // is called directly with its own body rectangle.
    struct Bubble : juce::BubbleComponent
    {
        void getContentSize (int& w, int& h) override { w = h = 10; }
        void paintContent (juce::Graphics&, int, int) override {}
    } bubble;
    auto image = Transparent (60, 30);
    {
        juce::Graphics g (image);
        look.drawBubble (g, bubble, {}, { 0.0f, 0.0f, 60.0f, 30.0f });
    }
    // Opposite corners of the body carry the full colour, so the bubble is a plain rectangle
    // without rounded corners or an outline.
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (0x80000000));
    EXPECT_EQ (image.getPixelAt (59, 29), juce::Colour (0x80000000));
    EXPECT_EQ (look.getSliderPopupPlacement (slider), juce::BubbleComponent::right);
}

TEST (LookAndFeel, ToggledButtonBackgroundIsTheBrightestFill)
{
    ::LookAndFeel look;
    juce::TextButton button;
    button.setClickingTogglesState (true);
    button.setToggleState (true, juce::dontSendNotification);
    button.setBounds (0, 0, 40, 20);
    button.setLookAndFeel (&look);
    auto image = Transparent (40, 20);
    {
        juce::Graphics g (image);
        // Red is passed as the background colour and both the hover and pressed flags are false,
        // so the grey found below can only come from the toggled state.
        look.drawButtonBackground (g, button, juce::Colours::red, false, false);
    }
    // brighter (0.32f) moves each channel of black towards 255: 255 - 255 / 1.32 is about 61, a
    // dark grey.
    EXPECT_EQ (image.getPixelAt (20, 10), juce::Colours::black.brighter (0.32f));
    button.setLookAndFeel (nullptr);
}
