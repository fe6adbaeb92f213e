/*
 * Builds the plug-in window and keeps it in step with the processor. The constructor restores the
 * saved width and tooltip switch, connects meters and callbacks and starts the timers; after that,
 * most work happens on timer ticks. The control tick polls the scene menu, the eject request and
 * the delay sync, compares them with the values last seen and acts on a difference. A scene change
 * therefore spans many ticks: opening the menu ejects the disc, closing it starts the change, and
 * the disc's own timer ends the loading state once the disc is back in.
 */
#include "PluginEditor.h"

#include "EditorFocusOrder.h"
#include "RelativeBounds.h"

#include <cmath>

#include "EmbeddedResources.h"
#include "processor/PluginProcessor.h"

namespace
{
// Both names are keys in the processor's saved state, so renaming one makes the window forget that
// setting.
const juce::Identifier kEditorWidthKey { "editor_width" };
const juce::Identifier kTooltipsEnabledKey { "tooltips_enabled" };

constexpr int kDefaultWidth = 1080;
constexpr float kAspectRatio = 16.0f / 9.0f;

// The position in kSizes is the step number that StepForWidth returns and SizeCaption looks up, so
// the entries must stay ordered from small to large.
struct SizeStep
{
    int width, height;
    const char* caption;
};
constexpr SizeStep kSizes[] = { { 864, 486, "sm" }, { 1080, 608, "md" }, { 1348, 758, "lg" } };

// Rounds up to the next step, except that everything above 1080 falls to the largest: 900 gives 1
// and 1081 gives 2. Each width in kSizes must map to its own step, or resized() would keep
// resizing itself.
int StepForWidth (int width)
{
    if (width <= 864)
        return 0;
    if (width <= 1080)
        return 1;
    return 2;
}

const juce::String& VersionCaption()
{
    static const juce::String caption = juce::String ("v") + JucePlugin_VersionString;
    return caption;
}

// A step outside 0 to 2 gives an empty string, for which LayOutCaptions produces no glyphs.
const juce::String& SizeCaption (int step)
{
    static const juce::String captions[] = { kSizes[0].caption, kSizes[1].caption, kSizes[2].caption };
    static const juce::String none;
    return step >= 0 && step < 3 ? captions[step] : none;
}
} // namespace

// Members are built in the order the header declares them. The disc takes the addresses of the
// eject button and the television, so both are declared before it. The tooltip look gets the
// address of a label that is not constructed yet, so its constructor may only store that pointer.
AudioPluginAudioProcessorEditor::AudioPluginAudioProcessorEditor (AudioPluginAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      tooltipLookAndFeel (&tooltipStatusLabel),
      pluginProcessor (p),
      television (p.parameterTree, p.audioGraph.GetTvMetering()),
      vectorscope (p.vectorscopeController),
      tooltipWindow (nullptr, 0),
      background (Picture (assets_background_jpg, &assets_background_jpg_size, assets_background_2x_jpg, &assets_background_2x_jpg_size),
                  1920, 1080),
      screenOverlay (Picture (assets_screen_overlay_png, &assets_screen_overlay_png_size, assets_screen_overlay_2x_png,
                              &assets_screen_overlay_2x_png_size),
                     868, 513),
      dials (p),
      buttons (p),
      sceneSelector (p),
      compressionMeter (Picture (assets_compression_meter_spritesheet_jpg, &assets_compression_meter_spritesheet_jpg_size,
                                 assets_compression_meter_spritesheet_2x_jpg, &assets_compression_meter_spritesheet_2x_jpg_size),
                        false, true),
      leftOutputMeter (Picture (assets_left_output_meter_spritesheet_jpg, &assets_left_output_meter_spritesheet_jpg_size,
                                assets_left_output_meter_spritesheet_2x_jpg, &assets_left_output_meter_spritesheet_2x_jpg_size),
                       true, false),
      rightOutputMeter (Picture (assets_right_output_meter_spritesheet_jpg, &assets_right_output_meter_spritesheet_jpg_size,
                                 assets_right_output_meter_spritesheet_2x_jpg, &assets_right_output_meter_spritesheet_2x_jpg_size),
                        true, false),
      disc (&buttons.GetButton (ToggleButtonComponent::kEjectButton), &television),
      resizeHandle (*this, getConstrainer())
{
    vectorscope.setOpaque (false);

    // Size from the saved width; resized() snaps it to one of the three steps.
    const auto storedWidth = pluginProcessor.GetEditorPreference (kEditorWidthKey);
    // A missing value converts to false, and so does a stored 0; both fall back to the default
    // width.
    const auto width = static_cast<bool> (storedWidth) ? static_cast<int> (storedWidth) : kDefaultWidth;
    // The factor is 9/16, and rounding makes the height agree with kSizes: 1080 gives 607.5, which
    // rounds to 608. The size change calls resized() at once, before any child has been added.
    setBounds (getX(), getY(), width, static_cast<int> (std::round (static_cast<float> (width) * 0.5625f)));

    // Tooltip switch from the saved state (true, and written, when absent).
    const auto storedTooltips = pluginProcessor.GetEditorPreference (kTooltipsEnabledKey);
    bool tooltipsEnabled = true;
    // Void means the setting was never stored. A stored false is not void, so a user's choice to
    // switch tooltips off is kept.
    if (storedTooltips.isVoid())
        pluginProcessor.SetTooltipsEnabledState (true);
    else
        tooltipsEnabled = static_cast<bool> (storedTooltips);
    // No onClick is assigned yet, so the lines below do by hand what OnTooltipToggleClicked does
    // later.
    tooltipToggle.setToggleState (tooltipsEnabled, juce::sendNotification);
    tooltipToggle.UpdateColour();
    tooltipsEnabled = tooltipToggle.getToggleState();
    tooltipStatusLabel.setVisible (tooltipsEnabled);
    pluginProcessor.SetTooltipsEnabledState (tooltipsEnabled);

    // The second argument turns off the framework's own corner resizer; resizeHandle takes that
    // place.
    setResizable (true, false);
    setResizeLimits (640, 360, 1920, 1080);

    // The background and the glass are decoded when first drawn, at the resolution the screen
    // needs (PictureComponent), and fill their components.
    getConstrainer()->setFixedAspectRatio (kAspectRatio);

    // Each meter is given the address of its level in the processor rather than a value, which is
    // why the meter timer only has to repaint.
    compressionMeter.Configure (&pluginProcessor.audioGraph.compressionMeter, 37, 176, 12, -15.0f, 0.0f);
    leftOutputMeter.Configure (&pluginProcessor.outputLevelLeftDb, 244, 30, 17, -60.0f, 0.0f);
    rightOutputMeter.Configure (&pluginProcessor.outputLevelRightDb, 244, 31, 17, -60.0f, 0.0f);

    pluginProcessor.vectorscopeController.scaleReference = &pluginProcessor.scopePeak;
    pluginProcessor.vectorscopeController.pointDensity = 0.05f;

    // Children added later lie on top, so the background has to come first.
    for (auto* child : std::initializer_list<juce::Component*> { &background, &buttons, &dials, &sceneSelector, &television, &vectorscope,
                                                                 &compressionMeter, &leftOutputMeter, &rightOutputMeter, &disc,
                                                                 &resizeHandle, &macroLabels, &tooltipWindow, &tooltipToggle })
        addAndMakeVisible (child);
    // Added without being made visible, so the visibility set from the tooltip switch above still
    // holds.
    addChildComponent (tooltipStatusLabel);

    tooltipStatusLabel.setLookAndFeel (&tooltipLookAndFeel);
    tooltipStatusLabel.setText ({}, juce::sendNotification);
    // The strip lies above the tooltip switch and the resize handle and overlaps them: at 608 high
    // it covers y 578 to 608, and they cover 572 to 592. Without this it would swallow their
    // clicks.
    tooltipStatusLabel.setInterceptsMouseClicks (false, false);

    const auto scene = CurrentScene();
    for (int i = 0; i < LabelComponent::kNumLabels; ++i)
        macroLabels.GetLabel (i).setText (LabelComponent::WordFor (scene, i), juce::dontSendNotification);

    television.CancelPendingSceneJobs();
    television.SetParametersChanged();
    // The television knows two looks here: index 0 stays 0 and every other scene index is passed
    // as 1.
    television.SetSceneIndex (scene != 0 ? 1 : 0);

    screenOverlay.setInterceptsMouseClicks (false, true);
    // A position beyond the last child puts the glass on top of the television's other children.
    // Clicks on the glass itself fall through to what lies beneath.
    television.addAndMakeVisible (screenOverlay, 100);

    // Ticks are delivered through the message loop, so the first one cannot arrive before this
    // constructor has returned.
    startTimer (kMeterTimer, 25);
    startTimer (kVectorscopeTimer, 50);
    startTimer (kDiscTimer, 25);
    startTimer (kControlTimer, 100);

    for (int i = 0; i < 3; ++i)
        dials.GetDial (i).onValueChange = [this, i] { OnMacroValueChange (i); };

    television.SetDiscEjected (false);
    dials.ChangeDelayTimeAttachment (pluginProcessor.parameterTree.delayBpmSync->get());

    // The button only flips a flag. FollowSceneMenu notices the flip on a later control tick and
    // opens or closes the menu there.
    buttons.GetButton (ToggleButtonComponent::kEjectButton).onClick = [this] { sceneMenuRequest = ! sceneMenuRequest; };
    tooltipToggle.onClick = [this] { OnTooltipToggleClicked(); };

    tooltipWindow.setOpaque (false);
    tooltipWindow.setMillisecondsBeforeTipAppears (0);
    tooltipWindow.setLookAndFeel (&tooltipLookAndFeel);

    dials.UpdateMainParamTooltips (scene != 0);

    // The window itself must be able to hold the focus, or keyPressed would not get the Tab that
    // leads into the controls.
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setTitle ("Lunavere");

    LayOut();
}

// Both traversers and keyPressed take their order from this list, so a new control has to be
// entered here as well as added as a child.
std::vector<juce::Component*> AudioPluginAudioProcessorEditor::ReadingOrder()
{
    if (closing)
        return {};

    const auto button = [this] (int index) -> juce::Component* { return &buttons.GetButton (index); };
    const auto dial = [this] (int index) -> juce::Component* { return &dials.GetDial (index); };
    // The scene and its macros, the pictures, the scope's source, the compressor column, the
    // delay, the phaser, and the output.
    // clang-format off
    return { &sceneSelector.comboBox, button (ToggleButtonComponent::kEjectButton), dial (0), dial (1), dial (2),
             &television, &disc, &vectorscope, button (6), button (7),
             dial (6), button (5), button (3), button (4), button (0), button (1), button (2), button (16),
             dial (ImageSliderComponent::kDelayLengthDial), button (12), button (8), button (9), button (10), button (11),
             dial (4), dial (5), dial (8), button (13), button (14),
             dial (ImageSliderComponent::kTrimDial), &tooltipToggle };
    // clang-format on
}

std::unique_ptr<juce::ComponentTraverser> AudioPluginAudioProcessorEditor::createKeyboardFocusTraverser()
{
    return std::make_unique<EditorFocusOrder> (ReadingOrder(), true);
}

std::unique_ptr<juce::ComponentTraverser> AudioPluginAudioProcessorEditor::createFocusTraverser()
{
    return std::make_unique<EditorFocusOrder> (ReadingOrder(), false);
}

bool AudioPluginAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // With the window itself focused (just opened, or clicked on its background) Tab enters the
    // controls at the first one, Shift-Tab at the last.
    if (key.isKeyCode (juce::KeyPress::tabKey) && hasKeyboardFocus (false))
    {
        EditorFocusOrder order (ReadingOrder(), true);
        auto* first = key.getModifiers().isShiftDown() ? order.getPreviousComponent (this) : order.getNextComponent (this);
        if (first != nullptr)
            first->grabKeyboardFocus();
        // True consumes the key. With nothing to focus, false lets the framework pass Tab on.
        return first != nullptr;
    }
    return false;
}

AudioPluginAudioProcessorEditor::~AudioPluginAudioProcessorEditor()
{
    // A focused control that goes with the members below would pass the focus on, and the
    // framework would ask for the reading order while half of it is destroyed.
    closing = true;
    if (hasKeyboardFocus (true))
        giveAwayKeyboardFocus();

    // The members are destroyed before the MultiTimer base, so the timers stop here, while
    // everything a tick touches still exists.
    stopTimer (kMeterTimer);
    stopTimer (kVectorscopeTimer);
    stopTimer (kDiscTimer);
    stopTimer (kControlTimer);

    // Closed while the logo plays: nothing would end it, so end it here.
    if (logoCountdownActive)
    {
        // Both flags live in the processor and outlast this window. A new window starts with no
        // countdown running and so would not reset them.
        pluginProcessor.vectorscopeController.levelNormalisation = true;
        pluginProcessor.logoPlaying.exchange (false);
    }

    // The look holds the address of tooltipStatusLabel, which is destroyed before tooltipWindow.
    // Detaching both first keeps the framework from calling the look during teardown.
    tooltipWindow.setLookAndFeel (nullptr);
    tooltipStatusLabel.setLookAndFeel (nullptr);
}

int AudioPluginAudioProcessorEditor::CurrentScene() const
{
    return pluginProcessor.parameterTree.sceneSelect->getIndex();
}

void AudioPluginAudioProcessorEditor::resized()
{
    const auto step = StepForWidth (getWidth());
    const auto& size = kSizes[step];
    // Any other size is replaced by a step: 900 x 506 becomes 1080 x 608. The nested call then
    // stores the width and lays out, so this one must return without doing either.
    if (getWidth() != size.width || getHeight() != size.height)
    {
        setSize (size.width, size.height); // comes back here at the snapped size
        return;
    }

    sizeStep = step;
    // Reached only at a snapped size, so the stored width is one of the three in kSizes.
    pluginProcessor.SetEditorPreference (kEditorWidthKey, size.width);
    LayOut();
}

void AudioPluginAudioProcessorEditor::LayOut()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto whole = getLocalBounds();

    // Placed in single precision (the controls' layers in double): as the window always was.
    vectorscope.setBounds (RelativeBounds<float> { 0.240668f, 0.2637937f, 0.117076516f, 0.16350192f }.In (w, h));
    compressionMeter.setBounds (RelativeBounds<float> { 0.19039343f, 0.22461039f, 0.019227684f, 0.16293705f }.In (w, h));
    leftOutputMeter.setBounds (RelativeBounds<float> { 0.6985909f, 0.112270355f, 0.1270712f, 0.028238058f }.In (w, h));
    rightOutputMeter.setBounds (RelativeBounds<float> { 0.6985909f, 0.13781911f, 0.1270712f, 0.028238058f }.In (w, h));
    television.setBounds (RelativeBounds<float> { 0.3798421f, 0.17507327f, 0.45218962f, 0.47502732f }.In (w, h));
    disc.setBounds (RelativeBounds<float> { 0.005980134f, 0.11048424f, 0.14348271f, 0.5500413f }.In (w, h));

    for (auto* child :
         std::initializer_list<juce::Component*> { &background, &dials, &buttons, &sceneSelector, &macroLabels, &tooltipWindow })
        child->setBounds (whole);

    // Five per cent of the height, rounded down: 486 gives 24, 608 gives 30 and 758 gives 37.
    const auto stripHeight = std::min (h, static_cast<int> (0.05 * static_cast<double> (h)));
    tooltipStatusLabel.setBounds (0, h - stripHeight, w, stripHeight);
    // The glass is a child of the television and uses its coordinates, so the television must have
    // its new bounds first.
    screenOverlay.setBounds (television.getLocalBounds());
    // The handle and the switch keep their pixel size at every step, with a margin of 16 pixels to
    // the window's edges.
    resizeHandle.setBounds (w - 36, h - 36, 20, 20);
    tooltipToggle.setBounds (16, h - 36, 120, 20);
    LayOutCaptions();
}

void AudioPluginAudioProcessorEditor::LayOutCaptions()
{
    // What Graphics::drawText does, done once per size.
    const auto layOut = [this] (juce::GlyphArrangement& glyphs, const juce::String& text, juce::Rectangle<float> area,
                                juce::Justification justification) {
        // The arrangement is reused at each size, so old glyphs go first. An early return then
        // leaves it empty, and paintOverChildren skips it.
        glyphs.clear();
        if (text.isEmpty() || area.isEmpty())
            return;
        // The line is laid out at the origin, cut with an ellipsis if it is too wide, and only
        // then moved into the area by justifyGlyphs.
        glyphs.addCurtailedLineOfText (captionFont, text, 0.0f, 0.0f, area.getWidth(), true);
        if (glyphs.getNumGlyphs() > 0)
            glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification);
    };

    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    layOut (versionCaption, VersionCaption(), { 12.0f, 8.0f, std::max (0.0f, w - 16.0f), std::max (0.0f, h - 16.0f) },
            juce::Justification::topLeft);
    // The area ends at w - 43.6 and h - 18. At 1080 wide that is x 1036.4, which leaves 7.6 pixels
    // before the resize handle at 1044.
    layOut (sizeCaption, SizeCaption (sizeStep), { -7.6f, 18.0f, std::max (0.0f, w - 36.0f), std::max (0.0f, h - 36.0f) },
            juce::Justification::bottomRight);
}

void AudioPluginAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    g.setColour (juce::Colour (0x66000000));
    // The timers repaint small parts of the window many times a second, and each repaint comes
    // through here. The clip test skips captions outside the part being redrawn.
    for (const auto* glyphs : { &versionCaption, &sizeCaption })
        if (glyphs->getNumGlyphs() > 0 && g.clipRegionIntersects (glyphs->getBoundingBox (0, -1, true).getSmallestIntegerContainer()))
            glyphs->draw (g);
}

void AudioPluginAudioProcessorEditor::OnMacroValueChange (int dialIndex)
{
    television.SetParametersChanged();
    auto& dial = dials.GetDial (dialIndex);
    // Automation also changes the value; without the mouse on the dial the label keeps its word.
    // UpdateMacroLabels puts the word back once the mouse has left.
    if (dial.isMouseOverOrDragging())
        macroLabels.GetLabel (dialIndex).setText (dial.getTextFromValue (dial.getValue()), juce::dontSendNotification);
}

void AudioPluginAudioProcessorEditor::OnTooltipToggleClicked()
{
    tooltipToggle.UpdateColour();
    const auto enabled = tooltipToggle.getToggleState();
    tooltipStatusLabel.setVisible (enabled);
    pluginProcessor.SetTooltipsEnabledState (enabled);
}

void AudioPluginAudioProcessorEditor::timerCallback (int timerId)
{
    switch (timerId)
    {
        case kMeterTimer:
            compressionMeter.repaint();
            leftOutputMeter.repaint();
            rightOutputMeter.repaint();
            break;
        case kVectorscopeTimer: vectorscope.repaint(); break;
        case kDiscTimer:
            AdvanceDisc();
            disc.repaint();
            break;
        case kControlTimer: ControlTick(); break;
        default: break;
    }
}

void AudioPluginAudioProcessorEditor::AdvanceDisc()
{
    if (! disc.animating)
        return;

    ++disc.frame;
    // Ejecting stops at the ejected frame. The way back in goes on from there up to kFrameCount,
    // which the modulo below turns into frame 0.
    const auto endFrame = disc.ejecting ? DiskComponent::kEjectedFrame : DiskComponent::kFrameCount;
    if (disc.frame >= endFrame)
    {
        // Pairs with FollowSceneMenu, which disables the button when the movement starts.
        buttons.GetButton (ToggleButtonComponent::kEjectButton).setEnabled (true);
        disc.animating = false;
        // Ends the loading state that StartSceneChange began, and only when the disc is back in,
        // not when it has come out.
        if (! disc.ejecting)
            television.SetLoading (false);
    }
    disc.frame %= DiskComponent::kFrameCount;
}

void AudioPluginAudioProcessorEditor::ControlTick()
{
    if (! tooltipWindow.isVisible())
        tooltipStatusLabel.setText ({}, juce::sendNotification);

    UpdateMacroLabels();

    // Menu changes and eject requests wait while the disc moves. They are not lost, because the
    // last seen values still differ on the first tick after it stops.
    if (! disc.animating)
        FollowSceneMenu();

    AdvanceLogoCountdown();
    FollowDelaySync();
    pluginProcessor.notificationQueue.Drain();
}

void AudioPluginAudioProcessorEditor::UpdateMacroLabels()
{
    const auto scene = CurrentScene();
    for (int i = 0; i < LabelComponent::kNumLabels; ++i)
    {
        auto& dial = dials.GetDial (i);
        auto& label = macroLabels.GetLabel (i);
        // When a drag leaves the dial neither branch applies: the label keeps its text, and
        // OnMacroValueChange updates it as the value moves.
        if (! dial.isMouseOverOrDragging())
            label.setText (LabelComponent::WordFor (scene, i), juce::dontSendNotification);
        else if (dial.isMouseOver())
            label.setText (dial.getTextFromValue (dial.getValue()), juce::sendNotification);
    }
}

void AudioPluginAudioProcessorEditor::FollowSceneMenu()
{
    auto& comboBox = sceneSelector.comboBox;
    auto& ejectButton = buttons.GetButton (ToggleButtonComponent::kEjectButton);

    comboBox.setInterceptsMouseClicks (false, true);
    const auto open = comboBox.isPopupActive();

    if (open != lastSceneMenuState)
    {
        // This function does not run while the disc moves, so the box and its children ignore the
        // mouse until the first tick after the movement, when the call above lets the children
        // respond again.
        comboBox.setInterceptsMouseClicks (false, false);
        // Any closing of the menu starts the change, even if the same scene is still selected.
        if (! open)
            StartSceneChange();

        ejectButton.setEnabled (false);
        disc.animating = true;
        disc.ejecting = open;
        television.SetDiscEjected (open);
        lastSceneMenuState = open;
    }

    // The flag counts as a request when it flips, whatever its value. A menu closed by choosing a
    // scene leaves it alone, and the next press is still seen as a difference.
    if (sceneMenuRequest != lastSceneMenuRequest)
    {
        // The opened menu shows up as a changed state on a later tick, and that is what ejects the
        // disc.
        if (! open)
            comboBox.showPopup();
        else if (comboBox.isPopupActive())
            comboBox.hidePopup(); // clears the active flag, dismisses the menu, repaints
        lastSceneMenuRequest = sceneMenuRequest;
    }
}

void AudioPluginAudioProcessorEditor::StartSceneChange()
{
    // The menu's choice reaches the parameter through an asynchronous notification that may not
    // have arrived yet; the combo box already holds it.
    const auto chosen = sceneSelector.comboBox.getSelectedItemIndex();
    // The index is -1 when nothing is selected; the parameter then decides.
    const auto scene = chosen >= 0 ? chosen : CurrentScene();
    television.SetLoading (true);
    television.CancelPendingSceneJobs();
    television.SetParametersChanged();
    television.SetSceneIndex (scene != 0 ? 1 : 0);
    // Stays off while the logo plays. AdvanceLogoCountdown turns it on again, or the destructor if
    // the window closes first.
    pluginProcessor.vectorscopeController.levelNormalisation = false;
    logoCountdownActive = true;
    pluginProcessor.logoPlaying.exchange (true);
    dials.UpdateMainParamTooltips (scene != 0);
}

void AudioPluginAudioProcessorEditor::AdvanceLogoCountdown()
{
    if (! logoCountdownActive)
        return;

    // Adds the nominal interval of the control timer, not measured time, so the two must change
    // together. The sum first reaches 4050 on the 41st tick, at 4100.
    logoElapsedMs += 100.0f;
    if (logoElapsedMs >= static_cast<float> (kLogoDurationMs))
    {
        pluginProcessor.vectorscopeController.levelNormalisation = true;
        logoCountdownActive = false;
        pluginProcessor.logoPlaying.exchange (false);
        logoElapsedMs = 0.0f;
    }
}

// Polled because the host can change the parameter as well as the button. Comparing with the last
// value avoids rebuilding the dial's attachment on every tick.
void AudioPluginAudioProcessorEditor::FollowDelaySync()
{
    const auto synced = pluginProcessor.parameterTree.delayBpmSync->get();
    if (synced != lastDelaySync)
    {
        dials.ChangeDelayTimeAttachment (synced);
        lastDelaySync = synced;
    }
}
