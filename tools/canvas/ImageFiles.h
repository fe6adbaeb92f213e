// The painter's pictures as files: JPEG and PNG output, JPEG or PNG input. A file that cannot
// be written whole throws std::runtime_error "cannot write <path>: <reason>".
#pragma once

#include <string>
#include <vector>

#include "Image.h"

namespace art
{
/** Baseline JPEG of 8-bit RGB pixels (rows top to bottom, 3 bytes a pixel), with optimised
    Huffman tables; fullChroma keeps the colour at full resolution (no 4:2:0 subsampling). */
void writeJpeg (const std::string& path, const std::vector<unsigned char>& rgb, int width, int height, int quality,
                bool fullChroma = false);

/** The image as a JPEG as above, flattened onto black. */
void writeJpeg (const std::string& path, const Image& img, int quality, bool fullChroma = false);

enum class PngFormat
{
    rgb8,
    rgba8,
    rgba16
};

/** PNG, 8-bit RGB, or RGBA (straight alpha) with 8 or 16 bits per channel. */
void writePng (const std::string& path, const Image& img, PngFormat format);

/** Reads a JPEG or PNG (by signature) into an opaque or straight-alpha image. */
Image readImage (const std::string& path);

/** Writes an opaque image as 8-bit RGB PNG (previews). */
inline void writePreview (const std::string& path, const Image& img)
{
    writePng (path, img, PngFormat::rgb8);
}
} // namespace art
