#include "OutputFile.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace art
{
namespace
{
std::string lastError()
{
    return errno != 0 ? std::strerror (errno) : "write error";
}
} // namespace

OutputFile::OutputFile (std::string filePath)
    : path (std::move (filePath))
{
    errno = 0;
    file = std::fopen (path.c_str(), "wb");
    if (file == nullptr)
        fail (lastError());
}

OutputFile::~OutputFile()
{
    if (file != nullptr)
        std::fclose (file);
}

void OutputFile::close()
{
    std::FILE* f = std::exchange (file, nullptr);
    errno = 0;
    // A buffered write fails only when the buffer goes out: at the flush, or at a write before it
    // (which leaves the error flag set).
    const bool written = std::ferror (f) == 0 && std::fflush (f) == 0;
    const std::string error = lastError();
    errno = 0;
    if (std::fclose (f) != 0)
        fail (lastError());
    if (! written)
        fail (error);
}

void OutputFile::fail (const std::string& reason) const
{
    throw std::runtime_error ("cannot write " + path + ": " + reason);
}
} // namespace art
