// A FreeType face loaded from a font file, for the painter's text.
#pragma once

#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace art
{
class Font
{
public:
    explicit Font (const std::string& path);
    ~Font();
    Font (const Font&) = delete;
    Font& operator= (const Font&) = delete;

    FT_Face face = nullptr;

private:
    FT_Library lib = nullptr;
};
} // namespace art
