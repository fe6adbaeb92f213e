/*
 * Writes pictures as JPEG or PNG and reads them back. Each encoder opens an OutputFile, sets a
 * setjmp trap, feeds the library one row at a time and ends with close, so that a late write error
 * is reported too. An encoder error jumps back to the trap, which frees the encoder and throws
 * through fail. The Image form of writeJpeg converts to bytes and hands over to the other one, and
 * readImage picks its decoder from the first eight bytes and fills a premultiplied Image.
 */
#include "ImageFiles.h"

#include <csetjmp>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "OutputFile.h"

namespace art
{
namespace
{
// Both libraries report an error through a handler that must not return (libjpeg's default one
// ends the program). Ours keep the message and jump back to the setjmp of the call, which
// releases the encoder and throws; no C++ object is created between that setjmp and the jump.
constexpr size_t kMessageSize = JMSG_LENGTH_MAX;

// Keeps the jump target and message of one encoding beside libjpeg's error manager, because the
// handler receives nothing but the codec object.
struct JpegErrorTrap
{
    jpeg_error_mgr manager {}; // first: libjpeg hands its address back to the handler
    std::jmp_buf jump {};
    char message[kMessageSize] {};
};

[[noreturn]] void onJpegError (j_common_ptr cinfo)
{
    // The cast is valid only while manager stays the first member of a standard-layout struct.
    auto* trap = reinterpret_cast<JpegErrorTrap*> (cinfo->err);
    (*cinfo->err->format_message) (cinfo, trap->message);
    std::longjmp (trap->jump, 1);
}

[[noreturn]] void onPngError (png_structp png, png_const_charp message)
{
    // The error pointer is the message array that writePng passed at creation, so its size must
    // stay kMessageSize; longer text is cut.
    std::snprintf (static_cast<char*> (png_get_error_ptr (png)), kMessageSize, "%s", message);
    png_longjmp (png, 1);
}
} // namespace

// Expects rgb to hold width * height * 3 bytes, since rows are read from it by offset.
void writeJpeg (const std::string& path, const std::vector<unsigned char>& rgb, int width, int height, int quality, bool fullChroma)
{
    OutputFile file (path);
    jpeg_compress_struct cinfo {};
    JpegErrorTrap trap;
    cinfo.err = jpeg_std_error (&trap.manager);
    trap.manager.error_exit = onJpegError;
    // Set before jpeg_create_compress so that an error there is caught as well; the zeroed cinfo
    // lets jpeg_destroy_compress cope with an encoder not yet created. The throw from fail then
    // closes the file through its destructor.
    if (setjmp (trap.jump) != 0)
    {
        jpeg_destroy_compress (&cinfo);
        file.fail (trap.message);
    }
    jpeg_create_compress (&cinfo);
    jpeg_stdio_dest (&cinfo, file.stream());
    cinfo.image_width = (JDIMENSION) width;
    cinfo.image_height = (JDIMENSION) height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Reads in_color_space and resets the other settings, so the colour space must be set before
    // it, and quality, coding and sampling after it.
    jpeg_set_defaults (&cinfo);
    jpeg_set_quality (&cinfo, quality, TRUE);
    cinfo.optimize_coding = TRUE;
    // The defaults sample luma at 2 x 2 against 1 x 1 for chroma; equal factors leave all three at
    // full resolution.
    if (fullChroma)
        for (int c = 0; c < 3; ++c)
            cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress (&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height)
    {
        // libjpeg advances next_scanline itself. At width 100, row 2 starts at byte 600.
        JSAMPROW rows[1] = { const_cast<unsigned char*> (&rgb[(size_t) cinfo.next_scanline * (size_t) width * 3]) };
        jpeg_write_scanlines (&cinfo, rows, 1);
    }
    jpeg_finish_compress (&cinfo);
    jpeg_destroy_compress (&cinfo);
    file.close();
}

void writeJpeg (const std::string& path, const Image& img, int quality, bool fullChroma)
{
    // Flatten onto black (everything written as JPEG is opaque anyway).
    std::vector<unsigned char> rgb ((size_t) img.w * (size_t) img.h * 3);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x)
        {
            // Premultiplied colour is already the colour over black, so alpha is ignored:
            // half-transparent white holds 0.5 and becomes 128.
            const float* p = img.px (x, y);
            for (int c = 0; c < 3; ++c)
                rgb[((size_t) y * (size_t) img.w + (size_t) x) * 3 + (size_t) c] = (unsigned char) std::lround (clamp01 (p[c]) * 255.0f);
        }
    writeJpeg (path, rgb, img.w, img.h, quality, fullChroma);
}

void writePng (const std::string& path, const Image& img, PngFormat format)
{
    const bool alpha = format != PngFormat::rgb8, rgba16 = format == PngFormat::rgba16;
    OutputFile file (path);
    // Allocated before the setjmp, because a longjmp must not skip the destructor of a vector
    // created after it.
    std::vector<unsigned char> row ((size_t) img.w * (rgba16 ? 8 : (alpha ? 4 : 3)));
    // The preset text is the reason given when a create call returns null without reaching
    // onPngError.
    char message[kMessageSize] = "out of memory";
    png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, message, onPngError, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct (png) : nullptr;
    if (info == nullptr)
    {
        png_destroy_write_struct (&png, nullptr);
        file.fail (message);
    }
    if (setjmp (png_jmpbuf (png)) != 0)
    {
        png_destroy_write_struct (&png, &info);
        file.fail (message);
    }
    png_init_io (png, file.stream());
    png_set_compression_level (png, 9);
    png_set_IHDR (png, info, (png_uint_32) img.w, (png_uint_32) img.h, rgba16 ? 16 : 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                  PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info (png, info);
    for (int y = 0; y < img.h; ++y)
    {
        for (int x = 0; x < img.w; ++x)
        {
            const float* p = img.px (x, y);
            const float a = p[3];
            if (rgba16)
            {
                for (int c = 0; c < 4; ++c)
                {
                    // PNG stores straight alpha, so the colour is divided back: 0.25 at alpha 0.5
                    // becomes 0.5. Fully clear pixels are written as black rather than dividing by
                    // zero.
                    const float v = c == 3 ? a : (a > 0 ? p[c] / a : 0.0f);
                    const auto q = (uint16_t) std::lround (clamp01 (v) * 65535.0f);
                    // PNG wants the high byte first: 0.5 rounds to 32768 and is stored as 0x80,
                    // 0x00.
                    row[(size_t) x * 8 + (size_t) c * 2] = (unsigned char) (q >> 8);
                    row[(size_t) x * 8 + (size_t) c * 2 + 1] = (unsigned char) (q & 0xff);
                }
            }
            else if (alpha)
            {
                for (int c = 0; c < 4; ++c)
                {
                    const float v = c == 3 ? a : (a > 0 ? p[c] / a : 0.0f);
                    row[(size_t) x * 4 + (size_t) c] = (unsigned char) std::lround (clamp01 (v) * 255.0f);
                }
            }
            else
            {
                // Without an alpha channel the premultiplied values go out undivided, which
                // flattens the image onto black.
                for (int c = 0; c < 3; ++c)
                    row[(size_t) x * 3 + (size_t) c] = (unsigned char) std::lround (clamp01 (p[c]) * 255.0f);
            }
        }
        png_write_row (png, row.data());
    }
    png_write_end (png, nullptr);
    png_destroy_write_struct (&png, &info);
    file.close();
}

Image readImage (const std::string& path)
{
    FILE* f = std::fopen (path.c_str(), "rb");
    if (! f)
        throw std::runtime_error ("cannot read " + path);
    unsigned char sig[8] = {};
    const size_t n = std::fread (sig, 1, 8, f);
    // The decoder must see the file from its first byte, signature included.
    std::rewind (f);
    Image img;
    if (n == 8 && png_sig_cmp (sig, 0, 8) == 0)
    {
        png_structp png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct (png);
        if (setjmp (png_jmpbuf (png)))
            throw std::runtime_error ("png error " + path);
        png_init_io (png, f);
        png_read_info (png, info);
        // These conversions bring palette, grey, 16-bit and alpha-less pictures to 8-bit RGBA, the
        // four bytes a pixel that row is sized for. They must be requested before
        // png_read_update_info, which applies them to the row layout.
        png_set_expand (png);
        png_set_strip_16 (png);
        png_set_gray_to_rgb (png);
        png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
        png_read_update_info (png, info);
        const int w = (int) png_get_image_width (png, info), h = (int) png_get_image_height (png, info);
        img = Image (w, h);
        std::vector<unsigned char> row ((size_t) w * 4);
        for (int y = 0; y < h; ++y)
        {
            png_read_row (png, row.data(), nullptr);
            for (int x = 0; x < w; ++x)
            {
                float* p = img.px (x, y);
                // File colours are straight, so they are multiplied by alpha for storage: 255 at
                // alpha 128 becomes about 0.502.
                const float a = row[(size_t) x * 4 + 3] / 255.0f;
                for (int c = 0; c < 3; ++c)
                    p[c] = row[(size_t) x * 4 + (size_t) c] / 255.0f * a;
                p[3] = a;
            }
        }
        png_destroy_read_struct (&png, &info, nullptr);
    }
    else
    {
        jpeg_decompress_struct cinfo {};
        jpeg_error_mgr jerr {};
        cinfo.err = jpeg_std_error (&jerr);
        jpeg_create_decompress (&cinfo);
        jpeg_stdio_src (&cinfo, f);
        jpeg_read_header (&cinfo, TRUE);
        // Must come after jpeg_read_header, which sets a default, and before
        // jpeg_start_decompress; it gives grey files three bytes a pixel too.
        cinfo.out_color_space = JCS_RGB;
        jpeg_start_decompress (&cinfo);
        img = Image ((int) cinfo.output_width, (int) cinfo.output_height);
        std::vector<unsigned char> row ((size_t) img.w * 3);
        while (cinfo.output_scanline < cinfo.output_height)
        {
            // Taken before the read, which advances output_scanline.
            const int y = (int) cinfo.output_scanline;
            JSAMPROW rows[1] = { row.data() };
            jpeg_read_scanlines (&cinfo, rows, 1);
            for (int x = 0; x < img.w; ++x)
            {
                float* p = img.px (x, y);
                for (int c = 0; c < 3; ++c)
                    p[c] = row[(size_t) x * 3 + (size_t) c] / 255.0f;
                p[3] = 1;
            }
        }
        jpeg_finish_decompress (&cinfo);
        jpeg_destroy_decompress (&cinfo);
    }
    std::fclose (f);
    return img;
}
} // namespace art
