// Text files in and out: decoding of old 8-bit files, and the one way every
// writer puts a file on disk (temporary file beside the target, flushed, then
// renamed over it), so a failed or interrupted save never destroys the old file.
#pragma once
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "core/KerTypes.h"

namespace kerno {

// Raised when a file cannot be read or written; the message names the file.
class EFileError : public EKernoError {
public:
    using EKernoError::EKernoError;
};

// "Cannot open \"file\": " and the system's reason, for EFileError.
std::string SystemError(const std::string& what, const std::string& fileName);

// The first line TFileContent(aFile) would hold, reading only as far as that
// line: for telling a file's kind from its mark without reading it all. The
// bytes are not decoded (a UTF-8 byte-order mark is dropped), which suits a
// mark of plain ASCII letters. Empty for an empty name or a missing file.
std::string FirstContentLine(const std::string& aFile);

// Whole file as UTF-8. Files that are not valid UTF-8 were written by the
// older 8-bit programs and are read as Windows-1252. A UTF-8 byte-order mark
// is dropped. Raises EFileError when the file cannot be opened or read, or
// is no text (CheckIsText).
std::string ReadTextFile(const std::string& fileName);

// Raises EFileError naming the file and the line when decoded text holds a
// NUL or a control character that text files do not hold (tab, line ends,
// form feed and the old end-of-file mark pass): any bytes decode as
// Windows-1252, so without this a binary file would come in as names and
// values and fail only later, far from its cause.
void CheckIsText(std::string_view text, const std::string& fileName);

// Text as UTF-8: unchanged when valid UTF-8 (without a leading byte-order
// mark), otherwise converted from Windows-1252.
std::string DecodeText(std::string_view bytes);
bool IsValidUtf8(std::string_view bytes);

// Writes through `write` into a temporary file in the target's folder, flushes
// it to disk and renames it over `fileName`. When `write` throws or the disk
// refuses, the temporary file is removed, the target is untouched and the
// exception passes on (an EFileError for disk failures; an error of the data
// being written gets the file's name in front when it lacks it).
void SaveFileSafely(const std::string& fileName, const std::function<void(std::ostream&)>& write);
// An advisory lock for the time a file is read, changed and written back:
// a second process that takes the same lock waits until the first is done,
// so neither loses the other's update. Released when destroyed.
class TFileLock {
public:
    explicit TFileLock(const std::string& fileName);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

private:
    int FHandle = -1;
};

// A file as it was when taken (there or not, which file, size, time of the
// last change): Unchanged tells whether another program wrote it since.
class TFileStamp {
public:
    explicit TFileStamp(const std::string& fileName);
    bool Unchanged() const;

private:
    std::string FFileName;
    bool FExists = false;
    std::uint64_t FInode = 0;
    std::int64_t FSize = 0;
    std::int64_t FModified = 0;
};

// Convenience for writers that have the whole text at hand.
void SaveTextSafely(const std::string& fileName, std::string_view text);

}  // namespace kerno
