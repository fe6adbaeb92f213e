#pragma once

#include <atomic>
#include <variant>
#include <vector>

/** Carries events detected on the audio thread (transport start/stop, delay cycle length) to the
    message thread, without locks or allocation.

    One producer (the audio thread) pushes into a fixed ring of capacity + 1 slots; one consumer
    (the editor's timer on the message thread) drains it and hands every notification to the
    visitor fixed at construction. A push into a full ring drops the new notification.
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
    static int Advance (int index) noexcept { return index == kCapacity ? 0 : index + 1; }

    Visitor& visitor;
    std::atomic<int> readIndex { 0 };
    std::atomic<int> writeIndex { 0 };
    std::vector<Notification> slots;
};

static_assert (sizeof (NotificationQueue::Notification) <= 8);
static_assert (std::is_trivially_copyable_v<NotificationQueue::Notification>);
