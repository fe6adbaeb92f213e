/*
 * Fills the shared font set; key dereferences fonts.bold to letter its caps, so load has to run
 * before that.
 */
#include "Fonts.h"

namespace art
{
Fonts fonts;

void Fonts::load (const std::string& folder)
{
    regular = std::make_unique<Font> (folder + "/SourceCodePro-Regular.ttf");
    semibold = std::make_unique<Font> (folder + "/SourceCodePro-Semibold.ttf");
    bold = std::make_unique<Font> (folder + "/SourceCodePro-Bold.ttf");
    light = std::make_unique<Font> (folder + "/SourceCodePro-Light.ttf");
}
} // namespace art
