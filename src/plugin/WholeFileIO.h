#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

// Reading and writing small files as a whole, for the preset files: a read never takes in more than
// a set size, and a write either replaces the old file completely or leaves it as it was.
namespace quorin::whole_file
{
struct ReadResult
{
    enum class Status
    {
        read,
        failed,   // the system refused to open or read it; `error` says why
        notAFile, // a folder, a pipe, a device...
        tooLarge, // larger than the limit; nothing of it was read
    };

    Status status = Status::failed;
    std::error_code error;
};

// Reads the regular file at `path` into `bytes`, unless it holds more than `sizeLimit` bytes. The
// size is checked before anything is read, and a file that grows while it is read is refused too.
// `bytes` holds the file only when the result says it was read.
ReadResult read(const std::filesystem::path& path, std::size_t sizeLimit, std::string& bytes);

// Replaces the file at `target` with `bytes`, or fails and leaves it as it was. The bytes go into a
// new hidden file in the same folder, named ".save-<random>.tmp", which is flushed to the disk and
// only then renamed over the target, so that a reader, or a second writer of the same file, sees
// the old file or the new one whole, never a mix. The new file keeps the permissions of the one it
// replaces; a file the user may not write stays as it is. A target that is a symbolic link stays
// one: the file it leads to is replaced, and a link that leads nowhere fails. On failure the
// temporary file is removed and the error says why (disk full, file size limit, no permission,
// name too long...).
//
// A save killed on its way (kill -9, a crash of the host, a power cut) leaves its temporary file
// behind. Each replace removes those of the folder it writes to once they are older than
// `staleTemporaryFileAge`: a younger one may belong to another instance that is saving now. Only
// regular files named exactly as replace names them are removed, nothing else.
std::error_code replace(const std::filesystem::path& target, std::string_view bytes);

// No save takes near this long; a temporary file left this long is a leftover.
constexpr std::chrono::seconds staleTemporaryFileAge{60 * 60};
} // namespace quorin::whole_file
