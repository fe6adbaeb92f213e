#pragma once

/** Told by the processor's block loop when the host transport starts or stops (at most one call
    per block). */
class PlaybackDelegate
{
public:
    virtual ~PlaybackDelegate() = default;
    virtual void OnPlaybackDidStart() = 0;
    virtual void OnPlaybackDidEnd() = 0;
};
