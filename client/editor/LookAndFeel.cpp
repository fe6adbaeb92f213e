/*
 * Draws buttons, bubbles, menus, combo boxes and sliders in a flat dark style with slightly
 * rounded corners. The constructor fills the colour table, under both JUCE's ids and its own. Most
 * drawing code then asks the component for its colour, so a colour set on one control wins over
 * the table. The combo box is shared work: one method creates its text label, another places it
 * clear of the chevron, and drawComboBox paints the rest.
 */
#include "LookAndFeel.h"

#include "Typefaces.h"

// The minimum size is set as well as the width and height, so a crowded row cannot squeeze the gap
// away.
const juce::FlexItem LookAndFeel::kFlexSpacer = juce::FlexItem (8.0f, 8.0f).withWidth (8.0f).withHeight (8.0f);
const juce::FlexItem LookAndFeel::kDoubleFlexSpacer = juce::FlexItem (16.0f, 16.0f).withWidth (16.0f).withHeight (16.0f);

namespace
{
// Greys of the Bootstrap palette (gray-800, gray-400, gray-500; the window background below is
// gray-900): a neutral dark scheme that stays out of the way of the artwork's own colours.
const juce::Colour kPrimary { 0xff343a40 };
const juce::Colour kForeground { 0xffced4da };
const juce::Colour kMuted { 0xffadb5bd };
constexpr float kCornerSize = 2.0f;
} // namespace

LookAndFeel::LookAndFeel()
{
    setColour (kPrimaryColourId, kPrimary);
    setColour (kForegroundColourId, kForeground);
    setColour (kMutedColourId, kMuted);
    setColour (kBlackColourId, juce::Colours::black);
    // White at about a tenth of full opacity (0x1a of 0xff).
    setColour (kTranslucentWhiteColourId, juce::Colour (0x1affffff));

    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (0xff212529));
    setColour (juce::ToggleButton::tickColourId, kForeground);
    setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    setColour (juce::Slider::backgroundColourId, juce::Colours::black);
    setColour (juce::Slider::trackColourId, juce::Colours::black);
    setColour (juce::Slider::thumbColourId, kForeground);
    setColour (juce::ComboBox::backgroundColourId, kPrimary.brighter (0.1f));
    setColour (juce::ComboBox::arrowColourId, kForeground);
    setColour (juce::ComboBox::outlineColourId, kMuted);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, kPrimary.brighter (0.2f));
    // Zero alpha makes JUCE open the menu in a non-opaque window where the desktop allows it, so
    // the corners outside the rounded background stay clear. The visible fill comes from
    // drawPopupMenuBackground.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0x00ffffff));
    setColour (juce::TextButton::buttonColourId, juce::Colours::black);
    setColour (juce::TextEditor::textColourId, juce::Colours::black);
    setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
    setColour (juce::TextEditor::outlineColourId, juce::Colours::white);
    setColour (juce::TextEditor::highlightColourId, juce::Colours::white);
    setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::black);
    setColour (juce::Label::textColourId, juce::Colours::white);

    setDefaultSansSerifTypeface (kOrloTypeface);
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool shouldDrawButtonAsHighlighted,
                                        bool shouldDrawButtonAsDown)
{
    // A toggle button looks pressed by its state, not by the mouse, so it stays lit after the
    // click and does not change until the toggle does.
    const auto pressed = button.getClickingTogglesState() ? button.getToggleState() : shouldDrawButtonAsDown;
    // The half-pixel inset centres the one-pixel outline on whole pixels: a button 100 wide gets
    // an outline centred on 0.5 and 99.5, which covers 0 to 100. The clamp keeps a zero-sized
    // button from giving a negative size.
    const auto bounds = juce::Rectangle<float> (0.5f, 0.5f, std::max (0.0f, static_cast<float> (button.getWidth()) - 1.0f),
                                                std::max (0.0f, static_cast<float> (button.getHeight()) - 1.0f));
    // Pressed takes precedence over hover. The idle state is brightened too, so a black button
    // shows as dark grey: about 19 of 255 per channel idle, about 62 pressed.
    const auto amount = pressed ? 0.32f : (shouldDrawButtonAsHighlighted ? 0.16f : 0.08f);

    g.setColour (button.findColour (juce::TextButton::buttonColourId).brighter (amount));
    g.fillRoundedRectangle (bounds, kCornerSize);
    g.setColour (juce::Colours::white);
    g.drawRoundedRectangle (bounds, kCornerSize, 1.0f);
}

void LookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble, const juce::Point<float>&,
                              const juce::Rectangle<float>& body)
{
    // Adds 8 pixels of padding on each side, so a 40 by 20 body becomes 56 by 36. The tip position
    // is ignored and no arrow is drawn.
    const auto grown = body.expanded (8.0f);
    const auto area = grown.withSize (std::max (0.0f, grown.getWidth()), std::max (0.0f, grown.getHeight()));
    g.setColour (bubble.findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRoundedRectangle (area, kCornerSize);
    g.setColour (juce::Colours::white);
    g.drawRoundedRectangle (area, kCornerSize, 1.0f);
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // Uses the combo box's background so that an open menu matches its box; the menu's own
    // background colour is transparent here.
    const auto colour = isColourSpecified (juce::ComboBox::backgroundColourId) ? findColour (juce::ComboBox::backgroundColourId)
                                                                               : juce::Colours::black;
    g.setColour (colour);
    g.fillRoundedRectangle (juce::Rectangle<int> (0, 0, width, height).toFloat(), kCornerSize);
}

void LookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth,
                                             int& idealHeight)
{
    // The base class sizes separators, which have no text to measure.
    if (isSeparator)
    {
        juce::LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
        return;
    }

    const auto font = getPopupMenuFont();
    // Without a standard height from the caller, a row is one and a half font heights tall.
    idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : juce::roundToInt (font.getHeight() * 1.5f);
    // Rounds the text width up so the last glyph fits, then adds one row height on each side: text
    // 80.3 wide in a 24-pixel row gives 81 + 48 = 129.
    idealWidth = static_cast<int> (std::ceil (juce::GlyphArrangement::getStringWidth (font, text))) + idealHeight * 2;
}

void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    auto colour = box.findColour (juce::ComboBox::backgroundColourId);
    // Hovering over a child counts as well. Alpha 0x99 is 60 %, so what lies behind shows through;
    // the cast picks the integer overload, as a plain int would be ambiguous with the float one.
    if (box.isEnabled() && box.isMouseOver (true))
        colour = colour.brighter (0.1f).withAlpha (static_cast<juce::uint8> (0x99));

    g.setColour (colour);
    g.fillRoundedRectangle (juce::Rectangle<int> (0, 0, width, height).toFloat(), kCornerSize);

    // The chevron sits in a square at the right, pushed in from the edge by the double spacer.
    const auto side = getComboBoxFont (box).getHeight() * 0.5f;
    // Packs the row against the right edge: with a 16-pixel font the square is 8 wide, so in a box
    // 200 wide it spans 176 to 184, followed by the 16-pixel spacer.
    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;
    row.justifyContent = juce::FlexBox::JustifyContent::flexEnd;
    row.alignItems = juce::FlexBox::AlignItems::center;
    row.items.add (juce::FlexItem (side, side));
    row.items.add (kDoubleFlexSpacer);
    row.performLayout (juce::Rectangle<float> (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height)));

    // The bounds are meaningful only after performLayout, which writes them into the row's own
    // copies of the items.
    const auto arrow = row.items.getFirst().currentBounds;
    juce::Path chevron;
    // The stroke uses the middle half of the square's height, from a quarter down to three
    // quarters.
    chevron.startNewSubPath (arrow.getX(), arrow.getY() + arrow.getHeight() * 0.25f);
    chevron.lineTo (arrow.getCentreX(), arrow.getBottom() - arrow.getHeight() * 0.25f);
    chevron.lineTo (arrow.getRight(), arrow.getY() + arrow.getHeight() * 0.25f);

    const auto arrowColour = box.findColour (juce::ComboBox::arrowColourId);
    // A disabled box keeps its chevron at 20 % opacity.
    g.setColour (box.isEnabled() ? arrowColour : arrowColour.withAlpha (static_cast<juce::uint8> (0x33)));
    g.strokePath (chevron, juce::PathStrokeType (1.5f));
}

// The combo box takes ownership of the returned label.
juce::Label* LookAndFeel::createComboBoxTextBox (juce::ComboBox& box)
{
    auto* label = new juce::Label();
    label->setColour (juce::Label::textColourId, box.findColour (juce::ComboBox::textColourId));
    label->setJustificationType (juce::Justification::centredLeft);
    // A scale of 1 forbids squeezing the glyphs, so long text is cut short with an ellipsis.
    label->setMinimumHorizontalScale (1.0f);
    // Clicks on the text reach the box beneath and open its menu.
    label->setInterceptsMouseClicks (false, false);
    return label;
}

void LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Keeps a square as wide as the box is high free at the right for the chevron. A 200 by 30 box
    // gives a label from 4 to 166.
    label.setBounds (4, 0, box.getWidth() - box.getHeight() - 8, box.getHeight());
    label.setFont (getComboBoxFont (box));
}

juce::PopupMenu::Options LookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label&)
{
    // The menu is at least as wide as its box and stays in one column. With nothing selected the
    // id is 0, which asks for no particular item to be visible.
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withItemThatMustBeVisible (box.getSelectedId())
        .withMinimumWidth (box.getWidth())
        .withMaximumNumColumns (1);
}

// Returns a fixed size whatever font the label itself holds, unlike the base class.
juce::Font LookAndFeel::getLabelFont (juce::Label&)
{
    return juce::Font (juce::FontOptions (18.0f, juce::Font::plain));
}

void LookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float,
                                    juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const auto area = juce::Rectangle<int> (x, y, width, height).toFloat();
    // Every style other than the two vertical ones is drawn as horizontal.
    const auto horizontal = style != juce::Slider::LinearVertical && style != juce::Slider::LinearBarVertical;

    g.setColour (slider.findColour (juce::Slider::trackColourId));
    if (horizontal)
        g.fillRect (area.withSizeKeepingCentre (area.getWidth(), 4.0f));
    else
        g.fillRect (area.withSizeKeepingCentre (4.0f, area.getHeight()));

    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    // sliderPos is already a pixel position along the track, so only the other coordinate comes
    // from the centre of the area.
    const auto thumb = horizontal ? juce::Point<float> (sliderPos, area.getCentreY()) : juce::Point<float> (area.getCentreX(), sliderPos);
    g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (thumb));
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                                    float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto side = static_cast<float> (std::min (width, height));
    const auto square = juce::Rectangle<int> (x, y, width, height).toFloat().withSizeKeepingCentre (side, side);
    const auto radius = side * 0.5f;
    const auto centre = square.getCentre();

    // A band between the outer radius and 92 % of it, from one angle to the other.
    const auto fillBand = [&] (float from, float to, juce::Colour colour) {
        // The outer arc runs forward and the inner one back, so they join into one closed ring
        // segment. With a side of 100 the radii are 50 and 46, a band 4 thick.
        juce::Path band;
        band.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
        band.addCentredArc (centre.x, centre.y, radius * 0.92f, radius * 0.92f, 0.0f, to, from, false);
        band.closeSubPath();
        g.setColour (colour);
        g.fillPath (band);
    };

    // The full sweep goes first, since the value band is painted over it.
    fillBand (rotaryStartAngle, rotaryEndAngle, slider.findColour (kMutedColourId));
    // Straight interpolation between the end angles: from 1.2 pi to 2.8 pi, a proportion of 0.5
    // gives 2 pi, which points straight up.
    const auto valueAngle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    fillBand (rotaryStartAngle, valueAngle, slider.findColour (kForegroundColourId));
}
