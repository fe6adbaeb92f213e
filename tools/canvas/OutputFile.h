// A file the picture tools write: a failure to open, write, flush or close it is an error that
// names the file, so that no asset is ever left cut short without a word.
#pragma once

#include <cstdio>
#include <string>

namespace art
{
class OutputFile
{
public:
    /** Creates or truncates the file; throws if it cannot be opened for writing. */
    explicit OutputFile (std::string path);
    /** Closes a file that close() did not (after an error, which is already on its way). */
    ~OutputFile();
    OutputFile (const OutputFile&) = delete;
    OutputFile& operator= (const OutputFile&) = delete;

    /** The stream an encoder writes to. */
    std::FILE* stream() const { return file; }

    /** Flushes and closes the file; throws if that or any write before it failed. */
    void close();

    /** Throws the error "cannot write <path>: <reason>". */
    [[noreturn]] void fail (const std::string& reason) const;

private:
    std::string path;
    std::FILE* file = nullptr;
};
} // namespace art
