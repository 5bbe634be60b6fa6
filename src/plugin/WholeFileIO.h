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

// A folder opened once, so that whatever is later done in it happens in that folder, whatever its
// path leads to by then: a folder swapped for a link after it was opened is not followed.
class Folder
{
public:
    // Opens the folder at `path`, which must be absolute and hold no link on its way: a link
    // anywhere in it (one that was put there since the path was resolved) fails with "too many
    // levels of symbolic links" or "not a directory", and nothing is opened. Only the right to
    // pass through the folders on the way is needed, not to read them.
    static Folder open(const std::filesystem::path& path, std::error_code& error);

    Folder() = default;
    ~Folder();
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    bool isOpen() const noexcept { return descriptor >= 0; }
    int get() const noexcept { return descriptor; }

private:
    explicit Folder(int descriptorToOwn)
        : descriptor(descriptorToOwn)
    {
    }

    int descriptor = -1;
};

// Replaces the file `name` of `folder` with `bytes`, or fails and leaves it as it was. The bytes
// go into a new hidden file in the same folder, named ".save-<random>.tmp", which is flushed to the
// disk and only then renamed over the file, so that a reader, or a second writer of the same file,
// sees the old file or the new one whole, never a mix. The new file keeps the permissions of the
// one it replaces; a file the user may not write stays as it is. Whatever `name` is by the time of
// the rename (a link put there meanwhile included), the new file takes its place in `folder`:
// nothing a link leads to is written. A folder of that name fails with "is a directory". On failure
// the temporary file is removed and the error says why (disk full, file size limit, no permission,
// name too long...).
//
// A save killed on its way (kill -9, a crash of the host, a power cut) leaves its temporary file
// behind. Each replace removes those of the folder it writes to once they are older than
// `staleTemporaryFileAge`: a younger one may belong to another instance that is saving now. Only
// regular files named exactly as replace names them are removed, nothing else.
std::error_code replace(const Folder& folder, const std::string& name, std::string_view bytes);

// No save takes near this long; a temporary file left this long is a leftover.
constexpr std::chrono::seconds staleTemporaryFileAge{60 * 60};
} // namespace quorin::whole_file
