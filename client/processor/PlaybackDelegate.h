#pragma once

/** Told by the processor's block loop when the host transport starts or stops (at most one call
    per block). Kept apart from what is done about it: the block loop runs on the audio thread,
    so the processor's answer is only to queue a notification for the message thread. */
class PlaybackDelegate
{
public:
    virtual ~PlaybackDelegate() = default;
    virtual void OnPlaybackDidStart() = 0;
    virtual void OnPlaybackDidEnd() = 0;
};
