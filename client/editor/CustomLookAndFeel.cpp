/*
 * Draws the editor's dials, popup menus, labels and focus rings in place of JUCE's stock look. A
 * dial is found in two steps, from the slider's name to an index and from the index to a sprite
 * sheet, so a dial shows once both its name and its sheet have been set. Menu rows are measured
 * and drawn with the same ratio of row height to font height, and the label's text follows the
 * width of the component that holds the combo box.
 */
#include "CustomLookAndFeel.h"

namespace
{
const juce::Colour kMenuTextColour { 0xffc8c8c8 };
const juce::Colour kMenuHighlightColour { 0xff323232 };
const juce::Colour kLabelTextColour { 0xff59a785 };
constexpr float kDesignWidth = 1080.0f;
constexpr float kLabelDesignHeight = 13.0f;
} // namespace

// Registering a name again replaces its index, and several names may share one index and so one
// sheet.
void CustomLookAndFeel::RegisterDial (const juce::String& name, int index)
{
    dialIndexByName[name] = index;
}

// The four lists grow together and stay equally long, so one index is good for all of them. Sheets
// may arrive in any order: setting index 3 first makes four entries, of which 0 to 2 stay empty
// with a frame count of 0. The index must not be negative.
void CustomLookAndFeel::SetDialSheet (int index, SpriteSheet sheet)
{
    const auto needed = static_cast<size_t> (index + 1);
    if (sheets.size() < needed)
    {
        frameCounts.resize (needed, 0);
        sheets.resize (needed);
        frameWidths.resize (needed, 0);
        frameHeights.resize (needed, 0);
    }
    const auto i = static_cast<size_t> (index);
    // The sizes are copied out before the sheet is moved from.
    frameCounts[i] = sheet.frameCount;
    frameWidths[i] = sheet.frameWidth;
    frameHeights[i] = sheet.frameHeight;
    sheets[i] = std::move (sheet);
}

// The bubble is a plain half-transparent black rectangle; the tip position is ignored, so no arrow
// points at the slider.
void CustomLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>&,
                                    const juce::Rectangle<float>& body)
{
    g.setColour (juce::Colour (0x80000000));
    g.fillRect (body);
}

void CustomLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (juce::Colours::black);
    g.fillRect (0, 0, width, height);
}

// The row is laid out by cutting pieces off one rectangle: first the mark column on the left, then
// an icon's extra column, then the submenu arrow on the right. The text gets what remains, so the
// order of the cuts decides the layout.
void CustomLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                           const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour*)
{
    if (isSeparator)
    {
        const auto r = area.reduced (5, 0);
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (static_cast<juce::uint8> (0x4c)));
        // The line is one pixel high on the middle row: for a height of 11, 0.5 * 11 - 0.5 gives
        // row 5 of 0 to 10.
        g.fillRect (r.getX(), area.getY() + juce::roundToInt (0.5f * static_cast<float> (area.getHeight()) - 0.5f), r.getWidth(), 1);
        return;
    }

    auto r = area.reduced (1);
    if (isHighlighted && isActive)
    {
        g.setColour (kMenuHighlightColour);
        g.fillRect (r);
        g.setColour (kMenuTextColour);
    }
    else
    {
        g.setColour (isActive ? kMenuTextColour : kMenuTextColour.withAlpha (static_cast<juce::uint8> (0x80)));
    }

    // The side margin is a twentieth of the width, at most 5 pixels: 3 for a row 60 wide, 5 from
    // 100 upwards.
    r.reduce (std::min (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // The font may fill the row's height divided by 1.3: a row of 28 leaves 26 after the inset, so
    // the text is capped at 20 and the column below is 10 wide. A smaller font keeps its size.
    const auto maxHeight = static_cast<float> (r.getHeight()) / 1.3f;
    if (font.getHeight() > maxHeight)
        font.setHeight (maxHeight);
    g.setFont (font);

    const auto columnWidth = juce::roundToInt (0.5f * maxHeight);
    // The column is cut off even when there is neither icon nor tick, so the texts of ticked and
    // unticked rows line up.
    const auto column = r.removeFromLeft (columnWidth);
    if (icon != nullptr)
    {
        icon->drawWithin (g, column.toFloat(), juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        r.removeFromLeft (columnWidth);
    }
    else if (isTicked)
    {
        // The current choice is marked by a short dash instead of a tick.
        const auto left = static_cast<float> (column.getX()) + 3.0f;
        const auto y = static_cast<float> (r.getCentreY());
        // The dash spans the middle eight tenths of the column, shifted right by 3 pixels: in a
        // column 10 wide it runs from 4 to 12 pixels after the column's left edge.
        g.drawLine (left + static_cast<float> (column.getWidth()) / 10.0f, y, left + static_cast<float> (column.getWidth()) * 9.0f / 10.0f,
                    y, 1.0f);
    }

    if (hasSubMenu)
    {
        // The arrow is sized from the menu font at its full height, not from the font capped
        // above. Its strip is taken off the right before the text is drawn, which keeps the two
        // apart.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = static_cast<float> (r.removeFromRight (static_cast<int> (arrowH)).getX());
        const auto halfH = static_cast<float> (r.getCentreY());

        juce::Path path;
        path.startNewSubPath (x, halfH - arrowH * 0.5f);
        path.lineTo (x + arrowH * 0.6f, halfH);
        path.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (path, juce::PathStrokeType (2.0f));
    }

    r.removeFromLeft (10);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto smaller = font;
        smaller.setHeight (font.getHeight() * 0.75f);
        smaller.setHorizontalScale (0.95f);
        g.setFont (smaller);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

// A standard height of 0 or less means none was given, and the row then takes its height from the
// font: a font of 20 gives 26. Otherwise the height is fixed and the font is shrunk to fit before
// the text is measured, with the same 1.3 as in the drawing. Separators are a tenth as high as a
// standard row.
void CustomLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth,
                                                   int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 10 : 10;
        return;
    }

    auto font = getPopupMenuFont();
    if (standardMenuItemHeight > 0)
    {
        idealHeight = standardMenuItemHeight;
        if (font.getHeight() > static_cast<float> (standardMenuItemHeight) / 1.3f)
            font.setHeight (static_cast<float> (standardMenuItemHeight) / 1.3f);
    }
    else
    {
        idealHeight = juce::roundToInt (font.getHeight() * 1.3f);
    }
    idealWidth = static_cast<int> (std::ceil (juce::GlyphArrangement::getStringWidth (font, text)));
}

void CustomLookAndFeel::DrawFocusRing (juce::Graphics& g, juce::Rectangle<float> area, bool round)
{
    const auto side = std::min (area.getWidth(), area.getHeight());
    // The ring is 2.5 % of the shorter side but at least 1.5 pixels, the minimum holding up to a
    // side of 60; a side of 100 gives 2.5. Strokes are centred on their outline, so the area is
    // reduced by half the thickness to keep the whole ring inside it.
    const auto thickness = std::max (1.5f, 0.025f * side);
    g.setColour (kLabelTextColour.withAlpha (0.9f));
    if (round) // a circle round the dial's knob and scale, whatever the sprite's aspect
        g.drawEllipse (area.withSizeKeepingCentre (side, side).reduced (thickness * 0.5f), thickness);
    else
        g.drawRoundedRectangle (area.reduced (thickness * 0.5f), 3.0f * thickness, thickness);
}

void CustomLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // Only the box's text label shows, over the background picture; and the focus, when it has it.
    if (box.hasKeyboardFocus (false))
        DrawFocusRing (g, juce::Rectangle<int> (width, height).toFloat(), false);
}

void CustomLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (1, 1, box.getWidth(), box.getHeight() - 2);
    // Only the typeface and style of this font matter for drawing, as drawLabel sets its own
    // height.
    label.setFont (juce::Font (juce::FontOptions (14.0f)));
}

void CustomLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    if (! label.isBeingEdited())
    {
        const auto alpha = label.isEnabled() ? 1.0f : 0.5f;

        // The text scales with the editor: 13 px at the 1080-pixel-wide design size.
        const auto* parent = label.getParentComponent();
        // For the combo box's label the parent is the box and the grandparent the component
        // filling the editor, whose width sets the scale: 540 pixels wide gives text 6.5 high. A
        // label without a grandparent is drawn at the design size.
        const auto* container = parent != nullptr ? parent->getParentComponent() : nullptr;
        const auto editorWidth = container != nullptr ? static_cast<float> (container->getWidth()) : kDesignWidth;
        auto font = getLabelFont (label);
        font.setHeight (editorWidth * kLabelDesignHeight / kDesignWidth);

        g.setColour (kLabelTextColour);
        g.setFont (font);

        const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        // As many lines are allowed as fit the area, but at least one: an area 30 high with
        // 13-pixel text allows two, and one lower than the text still gets its line.
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                          std::max (1, static_cast<int> (static_cast<float> (textArea.getHeight()) / font.getHeight())),
                          label.getMinimumHorizontalScale());

        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds());
}

void CustomLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional, float, float,
                                          juce::Slider& slider)
{
    const auto found = dialIndexByName.find (slider.getName());
    jassert (found != dialIndexByName.end()); // every dial drawn here must be registered
    if (found == dialIndexByName.end())
        return;

    const auto index = static_cast<size_t> (found->second);
    // A dial may be registered before its sheet has been set; until then nothing is drawn for it.
    if (index >= sheets.size())
        return;

    // The position from 0 to 1 picks a frame from 0 to count - 1, rounded down: with 101 frames,
    // 0.5 gives frame 50, and the last frame, 100, shows only at the very end of the range.
    const auto frame = static_cast<int> (std::floor (static_cast<float> (frameCounts[index] - 1) * sliderPosProportional));
    sheets[index].Draw (g, frame, { x, y, width, height });
    // The ring comes after the sprite so that it lies on top.
    if (slider.hasKeyboardFocus (false))
        DrawFocusRing (g, juce::Rectangle<int> (x, y, width, height).toFloat(), true);
}

int CustomLookAndFeel::getSliderPopupPlacement (juce::Slider&)
{
    // Only one side is allowed, so the value bubble does not jump to another side of the dial.
    return juce::BubbleComponent::right;
}
