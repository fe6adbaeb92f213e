#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ComboBoxComponent.h"
#include "DiskComponent.h"
#include "ImageMeterComponent.h"
#include "ImageSliderComponent.h"
#include "LabelComponent.h"
#include "PictureComponent.h"
#include "ResizeHandle.h"
#include "ToggleButtonComponent.h"
#include "ToggleTooltipsButton.h"
#include "TooltipLookAndFeel.h"
#include "VectorscopeComponent.h"
#include "tv/DistortedTvComponent.h"

class AudioPluginAudioProcessor;

/** The plug-in window: the 1920 x 1080 background picture shown at 864 x 486, 1080 x 608 or
    1348 x 758, with every control laid over it at fractions of the window, so the whole picture
    scales as one. Every picture is drawn at the screen's physical resolution, from the double-
    density pictures where the screen has more physical pixels than the design (SpriteSheet).

    Owns all of its children as members (nothing is allocated after construction) and runs four
    timers on the message thread:
    - 0 (25 ms): repaints the three meters;
    - 1 (50 ms): repaints the vectorscope, which pulls new samples as it paints;
    - 2 (25 ms): moves the scene disc out (frames 1 to 29) or back in (30 to 59, then 0);
    - 3 (100 ms): clears the tooltip strip, updates the macro labels, runs the scene change (the
      open scene menu ejects the disc; closing it loads the chosen scene, plays the logo on the
      vectorscope for about 4 s and slides the disc back in), follows "Dly: BPM Sync" and drains
      the processor's notification queue.

    Reads only atomics and parameter objects written by the audio thread and never locks against
    it. Persists its width ("editor_width") and the tooltip switch ("tooltips_enabled") in the
    processor's state tree. */
class AudioPluginAudioProcessorEditor : public juce::AudioProcessorEditor,
                                        public juce::MultiTimer
{
public:
    enum TimerIds
    {
        kMeterTimer = 0,
        kVectorscopeTimer = 1,
        kDiscTimer = 2,
        kControlTimer = 3
    };

    static constexpr int kLogoDurationMs = 4050;

    explicit AudioPluginAudioProcessorEditor (AudioPluginAudioProcessor&);
    ~AudioPluginAudioProcessorEditor() override;

    void resized() override;
    void paintOverChildren (juce::Graphics&) override;
    void timerCallback (int timerId) override;

    // Keyboard and screen readers: the controls in the window's reading order (EditorFocusOrder),
    // and Tab from the window itself into that order.
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    std::unique_ptr<juce::ComponentTraverser> createFocusTraverser() override;
    bool keyPressed (const juce::KeyPress& key) override;
    /** Every control and picture, section by section as the window reads. */
    std::vector<juce::Component*> ReadingOrder();

    // Children, reachable for the host-side checks and the tests.
    DistortedTvComponent& GetTelevision() noexcept { return television; }
    VectorscopeComponent& GetVectorscope() noexcept { return vectorscope; }
    juce::TooltipWindow& GetTooltipWindow() noexcept { return tooltipWindow; }
    PictureComponent& GetBackground() noexcept { return background; }
    PictureComponent& GetScreenOverlay() noexcept { return screenOverlay; }
    ImageSliderComponent& GetDials() noexcept { return dials; }
    ToggleButtonComponent& GetButtons() noexcept { return buttons; }
    ComboBoxComponent& GetSceneSelector() noexcept { return sceneSelector; }
    ImageMeterComponent& GetCompressionMeter() noexcept { return compressionMeter; }
    ImageMeterComponent& GetLeftOutputMeter() noexcept { return leftOutputMeter; }
    ImageMeterComponent& GetRightOutputMeter() noexcept { return rightOutputMeter; }
    DiskComponent& GetDisc() noexcept { return disc; }
    ResizeHandle& GetResizeHandle() noexcept { return resizeHandle; }
    LabelComponent& GetMacroLabels() noexcept { return macroLabels; }
    juce::Label& GetTooltipStatusLabel() noexcept { return tooltipStatusLabel; }
    ToggleTooltipsButton& GetTooltipToggle() noexcept { return tooltipToggle; }

    int GetSizeStep() const noexcept { return sizeStep; }
    bool IsLogoCountdownActive() const noexcept { return logoCountdownActive; }
    float GetLogoElapsedMs() const noexcept { return logoElapsedMs; }

private:
    void OnMacroValueChange (int dialIndex);
    void OnTooltipToggleClicked();
    void AdvanceDisc();
    void ControlTick();
    void UpdateMacroLabels();
    void FollowSceneMenu();
    void StartSceneChange();
    void AdvanceLogoCountdown();
    void FollowDelaySync();
    int CurrentScene() const;
    void LayOut();
    void LayOutCaptions();

    TooltipLookAndFeel tooltipLookAndFeel;
    int sizeStep = 1;
    bool logoCountdownActive = false;
    float logoElapsedMs = 0.0f;
    bool sceneMenuRequest = false;
    AudioPluginAudioProcessor& pluginProcessor;
    DistortedTvComponent television;
    VectorscopeComponent vectorscope;
    juce::TooltipWindow tooltipWindow;
    PictureComponent background;
    PictureComponent screenOverlay;
    ImageSliderComponent dials;
    ToggleButtonComponent buttons;
    ComboBoxComponent sceneSelector;
    ImageMeterComponent compressionMeter;
    ImageMeterComponent leftOutputMeter;
    ImageMeterComponent rightOutputMeter;
    DiskComponent disc;
    ResizeHandle resizeHandle;
    LabelComponent macroLabels;
    juce::Label tooltipStatusLabel;
    ToggleTooltipsButton tooltipToggle;
    bool lastSceneMenuState = false;
    bool closing = false; // set first thing in the destructor: no focus walks any more
    bool lastSceneMenuRequest = false;
    bool lastDelaySync = true;

    juce::Font captionFont { juce::FontOptions (16.0f) };
    // The version and size captions, laid out with the window so painting only draws them.
    juce::GlyphArrangement versionCaption;
    juce::GlyphArrangement sizeCaption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPluginAudioProcessorEditor)
};
