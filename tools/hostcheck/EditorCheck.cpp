#include "Checks.h"

#include "HostedProcessing.h"
#include "Report.h"

#include <atomic>
#include <chrono>
#include <thread>

void CheckEditor (Host& host)
{
    auto instance = host.Create();
    if (instance == nullptr)
        return;
    instance->prepareToPlay (48000.0, 512);
    if (! instance->hasEditor())
    {
        Report (false, "plug-in has an editor");
        return;
    }

    std::atomic<bool> done { false };
    OutputStats stats;
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 512);
        TestSignal signal (48000.0);
        while (! done.load())
        {
            ProcessBlock (*instance, buffer, 512, signal, stats);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    const std::pair<int, int> sizes[] = { { 864, 486 }, { 1080, 608 }, { 1348, 758 } };
    int opened = 0;
    juce::StringArray problems;
    for (int round = 0; round < 20; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        if (editor == nullptr)
        {
            problems.add ("round " + juce::String (round) + ": no editor");
            continue;
        }
        ++opened;
        if (instance->getActiveEditor() != editor.get())
            problems.add ("round " + juce::String (round) + ": active editor is not the one created");

        juce::DocumentWindow window ("Lunavere host check", juce::Colours::black, 0, true);
        // JUCE's own title bar: a native one asks the window manager for atoms that a bare X
        // server (Xvfb without a window manager) does not have.
        window.setUsingNativeTitleBar (false);
        window.setContentNonOwned (editor.get(), true);
        window.setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
        for (const auto& [w, h] : sizes)
        {
            editor->setSize (w, h);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
        }
        // Hidden first, and the X events of the last resize handled while the editor still
        // exists: JUCE's XEmbedComponent (which the host side uses to show the plug-in's window)
        // answers a ConfigureNotify with MessageManager::callAsync capturing a raw `this`, so an
        // editor deleted with such a message pending is used after it is freed, in the host.
        // The events come late on a busy machine: the wait is generous.
        window.setVisible (false);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
        window.clearContentComponent();
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        if (instance->getActiveEditor() != nullptr)
            problems.add ("round " + juce::String (round) + ": editor still registered after closing");
    }
    done = true;
    audio.join();

    Report (opened == 20 && problems.isEmpty(), "editor opened, resized to 864x486, 1080x608, 1348x758 and closed 20 times",
            juce::String (opened) + " opened; " + problems.joinIntoString ("; "));
    Report (stats.Ok() && stats.samples > 0, "audio processed meanwhile on another thread: finite and bounded", stats.Describe());
    instance->releaseResources();
}
