#pragma once

// Runs a program (a tool of the build, a script) as a user would, through its command line, and
// keeps what it printed on both streams and its exit code.

#include <juce_core/juce_core.h>

struct ChildRun
{
    int exitCode = -1; // -1: it did not start
    juce::String output;
};

inline ChildRun RunChild (const juce::StringArray& command, int timeoutMs = 120000)
{
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};
    ChildRun run;
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (timeoutMs);
    run.exitCode = static_cast<int> (process.getExitCode());
    return run;
}
