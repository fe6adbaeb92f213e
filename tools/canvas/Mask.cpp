#include "Mask.h"

namespace art
{
namespace
{
/** One pass of a running box of 2r + 1 samples along every row (alongRows) or every column of
    the mask, edges extended. */
template <bool alongRows>
void boxBlur (Mask& m, int r)
{
    if (r < 1)
        return;
    const int lines = alongRows ? m.h : m.w, length = alongRows ? m.w : m.h;
    auto get = [&] (int line, int i) { return alongRows ? m.get (i, line) : m.get (line, i); };
    std::vector<float> out ((size_t) length);
    for (int line = 0; line < lines; ++line)
    {
        float acc = 0;
        for (int i = -r; i <= r; ++i)
            acc += get (line, i);
        for (int i = 0; i < length; ++i)
        {
            out[(size_t) i] = acc / float (2 * r + 1);
            acc += get (line, i + r + 1) - get (line, i - r);
        }
        for (int i = 0; i < length; ++i)
            (alongRows ? m.at (i, line) : m.at (line, i)) = out[(size_t) i];
    }
}
} // namespace

void blur (Mask& m, float radius)
{
    const int r = std::max (1, (int) std::lround (radius / 1.7f));
    for (int i = 0; i < 3; ++i)
    {
        boxBlur<true> (m, r);
        boxBlur<false> (m, r);
    }
}
} // namespace art
