// The editor's window: its three sizes, where every control sits on the background picture,
// and the persisted width.

#include <gtest/gtest.h>

#include "support/EditorHarness.h"

namespace
{
using Rect = juce::Rectangle<int>;

// The rectangles are what getBounds returns, so they are relative to each component's parent. The
// strip along the bottom edge spans the whole width, so its height is enough to work out its
// rectangle.
struct SizeCase
{
    // Width and height keep 16:9 with the height rounded to a whole pixel: 1080 x 9 / 16 = 607.5
    // gives 608, and 1348 x 9 / 16 = 758.25 gives 758.
    int width, height;
    Rect vectorscope, compressionMeter, leftMeter, rightMeter, television, disc;
    int stripHeight;
};

// Where the controls sit at the three sizes (the layout table of the design).
// clang-format off
const SizeCase kSizes[] = {
    { 864, 486, { 208, 128, 101, 79 }, { 164, 109, 17, 79 }, { 604, 55, 110, 14 }, { 604, 67, 110, 14 },
      { 328, 85, 391, 231 }, { 5, 54, 124, 267 }, 24 },
    { 1080, 608, { 260, 160, 126, 99 }, { 206, 137, 21, 99 }, { 754, 68, 137, 17 }, { 754, 84, 137, 17 },
      { 410, 106, 488, 289 }, { 6, 67, 155, 334 }, 30 },
    { 1348, 758, { 324, 200, 158, 124 }, { 257, 170, 26, 124 }, { 942, 85, 171, 21 }, { 942, 104, 171, 21 },
      { 512, 133, 610, 360 }, { 8, 84, 193, 417 }, 37 },
};
// clang-format on

void StoreWidth (AudioPluginAudioProcessor& processor, const juce::var& width)
{
    // The value is a var so that a test can also store a string. The null undo manager keeps the
    // write out of any undo history. Call this before Open, because the tests check the size that
    // the editor opens with.
    processor.valueTreeState.state.setProperty ("editor_width", width, nullptr);
}
} // namespace

TEST (EditorLayout, ChildrenMatchTheLayoutTableAtEverySize)
{
    for (const auto& size : kSizes)
    {
        SCOPED_TRACE (size.width);
        // A new harness per row, so that the stored width is in place before the row's editor is
        // opened.
        EditorHarness harness;
        StoreWidth (*harness.processor, size.width);
        auto& editor = harness.Open();

        // Only the size counts, not where the window stands. A wrong size would make every check
        // below fail too, so the test stops here.
        ASSERT_EQ (editor.getBounds().withZeroOrigin(), Rect (0, 0, size.width, size.height));
        EXPECT_EQ (editor.GetVectorscope().getBounds(), size.vectorscope);
        EXPECT_EQ (editor.GetCompressionMeter().getBounds(), size.compressionMeter);
        EXPECT_EQ (editor.GetLeftOutputMeter().getBounds(), size.leftMeter);
        EXPECT_EQ (editor.GetRightOutputMeter().getBounds(), size.rightMeter);
        EXPECT_EQ (editor.GetTelevision().getBounds(), size.television);
        EXPECT_EQ (editor.GetDisc().getBounds(), size.disc);

        // The strip must end exactly at the bottom edge: in the smallest window it starts at 486 -
        // 24 = 462.
        EXPECT_EQ (editor.GetTooltipStatusLabel().getBounds(), Rect (0, size.height - size.stripHeight, size.width, size.stripHeight));
        // The handle and the tooltip toggle do not scale with the window. Starting 36 pixels above
        // the bottom with a height of 20, both leave a margin of 16 pixels at every size.
        EXPECT_EQ (editor.GetResizeHandle().getBounds(), Rect (size.width - 36, size.height - 36, 20, 20));
        EXPECT_EQ (editor.GetTooltipToggle().getBounds(), Rect (16, size.height - 36, 120, 20));
        EXPECT_EQ (editor.GetScreenOverlay().getBounds(), size.television.withZeroOrigin());

        const Rect whole (0, 0, size.width, size.height);
        // The casts give the list a single element type; without them the loop could not deduce
        // one from pointers to different classes.
        for (juce::Component* container : { (juce::Component*) &editor.GetBackground(), (juce::Component*) &editor.GetDials(),
                                            (juce::Component*) &editor.GetButtons(), (juce::Component*) &editor.GetSceneSelector(),
                                            (juce::Component*) &editor.GetMacroLabels(), (juce::Component*) &editor.GetTooltipWindow() })
            EXPECT_EQ (container->getBounds(), whole);
    }
}

TEST (EditorLayout, ControlsLandOnTheirRecessesOfTheFullSizeBackground)
{
    EditorHarness harness;
    auto& editor = harness.Open();

    // Containers laid out at the background's own 1920 x 1080: the recesses of the artwork.
    auto& dials = editor.GetDials();
    // setBounds lays out the children before it returns, so their bounds can be read at once. The
    // container may be larger than the 1080-pixel window around it, as a child's bounds are not
    // clipped to its parent.
    dials.setBounds (0, 0, 1920, 1080);
    const Rect dialRects[] = { { 320, 763, 263, 192 },  { 576, 756, 249, 199 },  { 826, 757, 251, 198 },
                               { 1104, 846, 110, 118 }, { 1235, 846, 103, 144 }, { 1363, 846, 101, 144 },
                               { 288, 428, 135, 118 },  { 1196, 60, 133, 138 },  { 1482, 846, 108, 144 } };
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (dials.GetDial (i).getBounds(), dialRects[i]) << "dial " << i;

    auto& buttons = editor.GetButtons();
    buttons.setBounds (0, 0, 1920, 1080);
    // The position in the list is the button's index, so a new or moved button needs its row at
    // the same place and the loop's count adjusted.
    const Rect buttonRects[] = { { 320, 630, 70, 59 },   { 390, 630, 77, 59 },  { 468, 630, 75, 59 },   { 545, 630, 76, 59 },
                                 { 623, 630, 77, 59 },   { 314, 549, 114, 39 }, { 493, 488, 75, 55 },   { 572, 488, 75, 55 },
                                 { 1111, 750, 72, 38 },  { 1189, 750, 70, 38 }, { 1266, 750, 71, 38 },  { 1344, 750, 71, 38 },
                                 { 1104, 965, 111, 38 }, { 1488, 774, 92, 35 }, { 1460, 807, 119, 33 }, { 327, 116, 72, 67 },
                                 { 310, 727, 107, 34 } };
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ (buttons.GetButton (i).getBounds(), buttonRects[i]) << "button " << i;

    auto& labels = editor.GetMacroLabels();
    labels.setBounds (0, 0, 1920, 1080);
    EXPECT_EQ (labels.GetLabel (0).getBounds(), Rect (380, 956, 189, 37));
    EXPECT_EQ (labels.GetLabel (1).getBounds(), Rect (630, 956, 190, 37));
    EXPECT_EQ (labels.GetLabel (2).getBounds(), Rect (880, 956, 190, 37));

    auto& selector = editor.GetSceneSelector();
    selector.setBounds (0, 0, 1920, 1080);
    EXPECT_EQ (selector.comboBox.getBounds(), Rect (419, 129, 255, 37));
}

TEST (EditorLayout, StoredWidthsOpenAtTheSnappedSize)
{
    struct Case
    {
        juce::var stored;
        int width, height;
        const char* caption;
    };
    // Widths between two sizes go up to the next one, and those outside the range go to the
    // nearest end: 640 gives 864 and 1920 gives 1348. A missing width or 0 gives the middle size.
    // The string stands for a state read back from XML, where properties come back as text.
    const Case cases[] = { { 640, 864, 486, "sm" },          { 1000, 1080, 608, "md" }, { 1920, 1348, 758, "lg" },
                           { juce::var(), 1080, 608, "md" }, { 0, 1080, 608, "md" },    { "1348", 1348, 758, "lg" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString().toStdString());
        EditorHarness harness;
        // For the void row nothing is written at all, which tests a processor whose state was
        // never given a width.
        if (! c.stored.isVoid())
            StoreWidth (*harness.processor, c.stored);
        auto& editor = harness.Open();
        EXPECT_EQ (editor.getWidth(), c.width);
        EXPECT_EQ (editor.getHeight(), c.height);
        // Opening also writes the snapped width back, so a stored 640 reads 864 afterwards.
        EXPECT_EQ (static_cast<int> (harness.processor->valueTreeState.state.getProperty ("editor_width")), c.width);
        // Each caption takes three characters with its space, so "sm", "md" and "lg" are found at
        // 0, 3 and 6, which gives steps 0, 1 and 2.
        EXPECT_EQ (editor.GetSizeStep(), juce::String ("sm md lg").indexOf (c.caption) / 3);
    }
}

TEST (EditorLayout, HostSizeRequestsSnapToTheThreeSizes)
{
    struct Case
    {
        int requestedWidth, requestedHeight, width, height;
    };
    // One pixel above a size is enough to reach the next: 865 gives 1080. In the row 1081 x 608
    // the height still fits the middle size, so the width decides.
    const Case cases[] = { { 1200, 675, 1348, 758 }, { 865, 487, 1080, 608 },  { 864, 486, 864, 486 },   { 700, 394, 864, 486 },
                           { 1080, 608, 1080, 608 }, { 1081, 608, 1348, 758 }, { 1920, 1080, 1348, 758 } };
    // One editor serves all rows, so each request starts from the size the previous row left. The
    // 700 row, for example, must return to 864 from 864.
    EditorHarness harness;
    auto& editor = harness.Open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requestedWidth);
        editor.setSize (c.requestedWidth, c.requestedHeight);
        EXPECT_EQ (editor.getWidth(), c.width);
        EXPECT_EQ (editor.getHeight(), c.height);
        EXPECT_EQ (static_cast<int> (harness.processor->valueTreeState.state.getProperty ("editor_width")), c.width);
    }
}

TEST (EditorLayout, ResizeHandleDragsThroughTheConstrainerAndSnaps)
{
    EditorHarness harness;
    auto& editor = harness.Open();
    ASSERT_EQ (editor.getWidth(), 1080);

    // The editor's own constrainer keeps 16:9 between 640 x 360 and 1920 x 1080.
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 640);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1080);
    EXPECT_FLOAT_EQ (static_cast<float> (constrainer->getFixedAspectRatio()), 16.0f / 9.0f);

    // The last four flags name the edges being dragged: top, left, bottom, right. This is a drag
    // of the bottom right corner, and a width just above 1080 snaps up to 1348.
    constrainer->setBoundsForComponent (&editor, editor.getBounds().withSize (1100, 620), false, false, true, true);
    EXPECT_EQ (editor.getWidth(), 1348);
    // The constrainer first raises the empty size to its minimum of 640 x 360, which then snaps to
    // 864. A stored width of 0, in contrast, opens at 1080.
    constrainer->setBoundsForComponent (&editor, editor.getBounds().withSize (0, 0), false, false, true, true);
    EXPECT_EQ (editor.getWidth(), 864);
}

TEST (EditorLayout, WidthTravelsWithTheSavedState)
{
    juce::MemoryBlock saved;
    {
        // The inner scope destroys this processor and its editor before the second one exists, so
        // that only the saved bytes can carry the width over.
        EditorHarness harness;
        auto& editor = harness.Open();
        editor.setSize (1348, 758);
        // Closing before saving shows that the width is kept in the processor's state and does not
        // need an open editor.
        harness.Close();
        harness.processor->getStateInformation (saved);
    }

    EditorHarness restored;
    restored.processor->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    auto& editor = restored.Open();
    EXPECT_EQ (editor.getWidth(), 1348);
    EXPECT_EQ (editor.getHeight(), 758);

    // A processor without restored state still opens at 1080, so the 1348 above came from the
    // saved state and not from something the instances share.
    EditorHarness fresh;
    EXPECT_EQ (fresh.Open().getWidth(), 1080);
}
