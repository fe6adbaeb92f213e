#pragma once

#include <cstdlib>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/BareXServer.h"
#include "support/ProcessorHarness.h"

/** Delivers the messages already posted to the message queue (asynchronous notifications). */
inline void DeliverPendingMessages()
{
    for (int i = 0; i < 1000 && juce::detail::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

/** A processor with its editor opened the way a host opens it (createEditor). The editor's
    timers are stopped; tests drive them by calling timerCallback, so every step is explicit. */
struct EditorHarness
{
    EditorHarness()
    {
        // Before anything opens the display (cursors, fonts and windows do).
        [[maybe_unused]] static const bool atomsCreated = (CreateWindowManagerAtoms(), true);
        processor = std::make_unique<AudioPluginAudioProcessor>();
    }

    ~EditorHarness()
    {
        Close();
        if (holdsDisplay && --DisplayUsers() == 0)
        {
            ::close (DisplayLock()); // releases the display for the next test process
            DisplayLock() = -1;
        }
    }

    AudioPluginAudioProcessorEditor& Open()
    {
        editor.reset (dynamic_cast<AudioPluginAudioProcessorEditor*> (processor->createEditor()));
        for (int id = 0; id < 4; ++id)
            editor->stopTimer (id);
        return *editor;
    }

    void Close() { editor.reset(); }

    void Tick (int timerId, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            editor->timerCallback (timerId);
    }

    /** Moves the (real) mouse of the editor's window to `point`, in editor coordinates. The
        editor must be on the desktop. */
    void MoveMouseTo (juce::Point<int> point)
    {
        // The framework asks the X server where the pointer is, so move the real one too.
        juce::Desktop::setMousePosition (editor->localPointToGlobal (point));
        auto* peer = editor->getPeer();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, point.toFloat(), {},
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

    /** Puts the editor in a window of its own, without asking a window manager. */
    bool ShowOnDesktop()
    {
        CreateWindowManagerAtoms();
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            return false;
        if (editor == nullptr)
            return true;
        LockDisplay();
        editor->addToDesktop (0);
        editor->setVisible (true);
        if (editor->getPeer() == nullptr)
            return false;
        WaitForFirstTelevisionFrame();
        return true;
    }

    /** Lets the television's render thread set up its context and draw once, as it does in a
        host long before anyone can close the window. (JUCE 8.0.6 leaves a new context current on
        its render thread until a frame is drawn; a window closed before that leaks the context's
        drawable, which LeakSanitizer reports.) */
    void WaitForFirstTelevisionFrame()
    {
        auto& tv = editor->GetTelevision();
        const auto end = juce::Time::getMillisecondCounter() + 60000u;
        while (tv.GetRenderer().GetNumFramesRendered() == 0 && ! tv.IsShowingFallback() && juce::Time::getMillisecondCounter() < end)
            if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }

    juce::RangedAudioParameter& FindParameter (const juce::String& id) const
    {
        for (auto* p : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->getParameterID() == id)
                return *ranged;
        throw std::runtime_error ("unknown parameter " + id.toStdString());
    }

    /** A parameter's value in its own units. */
    float Parameter (const juce::String& id) const
    {
        auto& p = FindParameter (id);
        return p.convertFrom0to1 (p.getValue());
    }

    std::unique_ptr<AudioPluginAudioProcessor> processor;
    std::unique_ptr<AudioPluginAudioProcessorEditor> editor;

private:
    /** Test processes that run at the same time share one X display, whose input focus and
        pointer are one for all: a window that takes the focus or moves the pointer would steal
        them from another test's window. Only one process at a time shows a window. */
    /** Harnesses of one process share the lock. */
    void LockDisplay()
    {
        if (std::exchange (holdsDisplay, true))
            return;
        if (DisplayUsers()++ > 0)
            return;
        const auto* display = std::getenv ("DISPLAY");
        const auto path = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("lunavere-tests-display"
                                             + juce::String (display != nullptr ? display : "").replaceCharacter (':', '-') + ".lock");
        DisplayLock() = ::open (path.getFullPathName().toRawUTF8(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
        if (DisplayLock() >= 0)
            ::flock (DisplayLock(), LOCK_EX);
    }

    static int& DisplayLock()
    {
        static int descriptor = -1;
        return descriptor;
    }

    static int& DisplayUsers()
    {
        static int users = 0;
        return users;
    }

    bool holdsDisplay = false;
};
