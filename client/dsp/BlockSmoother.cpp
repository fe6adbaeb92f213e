/*
 * Moves the restart point on, so the next block's channels carry the glide forward instead of
 * replaying it.
 */
#include "BlockSmoother.h"

void BlockSmoother::commit() noexcept
{
    blockStartValue = currentValue;
}
