/*
 * Opens the first face of a font file with FreeType and frees it before its library.
 */
#include "Font.h"

#include <stdexcept>

namespace art
{
Font::Font (const std::string& path)
{
    if (FT_Init_FreeType (&lib) != 0 || FT_New_Face (lib, path.c_str(), 0, &face) != 0)
        throw std::runtime_error ("cannot load font " + path);
}

Font::~Font()
{
    FT_Done_Face (face);
    FT_Done_FreeType (lib);
}
} // namespace art
