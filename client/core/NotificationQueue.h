#pragma once

#include <variant>

#include "LockFreeFifo.h"

/** Carries events detected on the audio thread (transport start/stop, delay cycle length) to the
    message thread, without locks or allocation.

    It sits below the audio engine and the processor because both push into it: the processor's
    transport step and the delay, each from inside processBlock, so there is still one producer.
    The one consumer is the editor's timer, which hands every notification to the visitor fixed
    at construction. While no editor is open nothing drains, so the ring fills and later
    notifications are dropped; the next editor still sees the oldest ones, among them a start of
    playback from before it opened.
*/
class NotificationQueue
{
public:
    struct PlaybackDidStart
    {
    };

    struct PlaybackDidEnd
    {
    };

    struct CycleLengthDidChange
    {
        float lengthMs = 0.0f;
    };

    using Notification = std::variant<PlaybackDidStart, PlaybackDidEnd, CycleLengthDidChange>;

    class Visitor
    {
    public:
        virtual ~Visitor() = default;
        virtual void operator() (const PlaybackDidStart&) = 0;
        virtual void operator() (const PlaybackDidEnd&) = 0;
        virtual void operator() (const CycleLengthDidChange&) = 0;
    };

    static constexpr int kCapacity = 400;

    explicit NotificationQueue (Visitor& visitor);

    /** Audio thread: enqueues `notification`, or drops it when the queue is full. Wait-free. */
    void Push (const Notification& notification) noexcept;

    /** Message thread: hands every queued notification, oldest first, to the visitor. */
    void Drain();

private:
    Visitor& visitor;
    LockFreeFifo<Notification, kCapacity> ring;
};

// Small and trivially copyable, so a push is one 8-byte slot write.
static_assert (sizeof (NotificationQueue::Notification) <= 8);
static_assert (std::is_trivially_copyable_v<NotificationQueue::Notification>);
