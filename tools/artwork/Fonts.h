// The Source Code Pro weights the artwork is lettered in, loaded once by the renderer.
#pragma once

#include <memory>
#include <string>

#include "Font.h"

namespace art
{
struct Fonts
{
    std::unique_ptr<Font> regular, semibold, bold, light;

    /** Loads the four weights from a folder of Source Code Pro TTF files; throws if one is missing. */
    void load (const std::string& folder);
};

extern Fonts fonts;
} // namespace art
