#include "NotificationQueue.h"

NotificationQueue::NotificationQueue (Visitor& visitorToUse)
    : visitor (visitorToUse)
{
}

void NotificationQueue::Push (const Notification& notification) noexcept
{
    ring.Push (notification);
}

void NotificationQueue::Drain()
{
    // Each notification's slot is handed back before the visitor runs, so the audio thread can
    // refill it while a slow visitor is still busy.
    Notification notification;
    while (ring.Pop (notification))
        std::visit (visitor, notification);
}
