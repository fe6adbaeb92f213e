/*
 * Implements the ring with two indices: equal means empty, and one slot stays unused so that a
 * full ring looks different.
 */
#include "NotificationQueue.h"

NotificationQueue::NotificationQueue (Visitor& visitorToUse)
    : visitor (visitorToUse),
      slots (static_cast<size_t> (kCapacity + 1))
{
}

void NotificationQueue::Push (const Notification& notification) noexcept
{
    const auto write = writeIndex.load();
    const auto next = Advance (write);
    if (next == readIndex.load())
        return;

    // The slot is filled before writeIndex moves, or Drain could read an unfinished entry.
    slots[static_cast<size_t> (write)] = notification;
    writeIndex.store (next);
}

void NotificationQueue::Drain()
{
    auto read = readIndex.load();
    while (read != writeIndex.load())
    {
        // Copied out before readIndex moves, because Push may then reuse the slot while the
        // visitor runs.
        const auto notification = slots[static_cast<size_t> (read)];
        readIndex.store (Advance (read));
        std::visit (visitor, notification);
        read = readIndex.load();
    }
}
