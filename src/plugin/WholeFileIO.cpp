#include "plugin/WholeFileIO.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>

namespace quorin::whole_file
{
namespace
{
std::error_code lastError()
{
    return {errno, std::generic_category()};
}

// Closes the descriptor when it goes, for the paths that give up early.
class FileDescriptor
{
public:
    explicit FileDescriptor(int descriptorToOwn)
        : descriptor(descriptorToOwn)
    {
    }

    ~FileDescriptor()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }

    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    void reset(int descriptorToOwn)
    {
        if (descriptor >= 0)
            ::close(descriptor);
        descriptor = descriptorToOwn;
    }

    int get() const noexcept { return descriptor; }
    bool isOpen() const noexcept { return descriptor >= 0; }

    // Closes now and reports what close says: on some file systems the last write errors arrive here.
    std::error_code close()
    {
        const int closing = descriptor;
        descriptor = -1;
        return ::close(closing) == 0 ? std::error_code() : lastError();
    }

private:
    int descriptor;
};

bool writeAll(int descriptor, std::string_view bytes)
{
    while (!bytes.empty())
    {
        const auto written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

constexpr const char* temporaryNamePattern = ".save-%08x%08x.tmp";

// Whether a name is one that createTemporaryFile gives: ".save-", sixteen lower-case hex digits,
// ".tmp".
bool isTemporaryName(const char* name)
{
    constexpr std::size_t prefixLength = 6, digits = 16;
    if (std::strlen(name) != prefixLength + digits + 4 || std::strncmp(name, ".save-", prefixLength) != 0 ||
        std::strcmp(name + prefixLength + digits, ".tmp") != 0)
        return false;
    return std::all_of(name + prefixLength, name + prefixLength + digits,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Removes the temporary files that saves killed on their way left in `folder`, once they are
// stale. Best effort: a file another instance removes first, or one we may not remove, stays
// its business.
void removeStaleTemporaryFiles(const std::filesystem::path& folder)
{
    std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), &::closedir);
    if (directory == nullptr)
        return;

    const auto staleBefore = std::time(nullptr) - staleTemporaryFileAge.count();
    while (const auto* entry = ::readdir(directory.get()))
    {
        struct stat status;
        if (isTemporaryName(entry->d_name) &&
            ::fstatat(::dirfd(directory.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode) && status.st_mtime < staleBefore)
            ::unlinkat(::dirfd(directory.get()), entry->d_name, 0);
    }
}

// Opens a new file beside the target whose name no preset scan takes for a preset: hidden, ending
// in ".tmp", and short whatever the target's name, so that it fits wherever the target fits.
std::error_code createTemporaryFile(const std::filesystem::path& folder, FileDescriptor& file,
                                    std::filesystem::path& created)
{
    std::random_device randomSource;
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        char name[40];
        std::snprintf(name, sizeof(name), temporaryNamePattern, randomSource(), randomSource());
        created = folder / name;

        file.reset(::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (file.isOpen())
            return {};
        if (errno != EEXIST)
            return lastError();
    }
    return std::make_error_code(std::errc::file_exists);
}

bool isLink(const std::filesystem::path& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}
} // namespace

ReadResult read(const std::filesystem::path& path, std::size_t sizeLimit, std::string& bytes)
{
    bytes.clear();

    // Not blocking: a named pipe would otherwise wait here for a writer.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.isOpen())
        return {ReadResult::Status::failed, lastError()};

    struct stat status;
    if (::fstat(file.get(), &status) != 0)
        return {ReadResult::Status::failed, lastError()};
    if (!S_ISREG(status.st_mode))
        return {ReadResult::Status::notAFile, {}};
    if (status.st_size < 0 || static_cast<unsigned long long>(status.st_size) > sizeLimit)
        return {ReadResult::Status::tooLarge, {}};

    // One byte more than the limit allows tells a file that grew since its size was taken.
    std::string content(static_cast<std::size_t>(status.st_size) + 1, '\0');
    std::size_t filled = 0;
    while (filled < content.size())
    {
        const auto got = ::read(file.get(), content.data() + filled, content.size() - filled);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return {ReadResult::Status::failed, lastError()};
        }
        if (got == 0)
            break;

        filled += static_cast<std::size_t>(got);
        if (filled == content.size())
        {
            if (content.size() > sizeLimit)
                return {ReadResult::Status::tooLarge, {}};
            content.resize(std::min(content.size() * 2, sizeLimit + 1));
        }
    }

    content.resize(filled);
    bytes = std::move(content);
    return {ReadResult::Status::read, {}};
}

std::error_code replace(const std::filesystem::path& target, std::string_view bytes)
{
    // A link stays a link: the file it leads to is the one replaced, with the new file made beside
    // that one, so that the rename stays within one file system.
    std::error_code linkError;
    const auto replaced = isLink(target) ? std::filesystem::canonical(target, linkError) : target;
    if (linkError)
        return linkError;

    removeStaleTemporaryFiles(replaced.parent_path());

    struct stat existing;
    const bool replacing = ::stat(replaced.c_str(), &existing) == 0;
    if (replacing && ::access(replaced.c_str(), W_OK) != 0)
        return lastError();

    FileDescriptor file(-1);
    std::filesystem::path temporary;
    if (const auto error = createTemporaryFile(replaced.parent_path(), file, temporary))
        return error;

    std::error_code error;
    if (replacing && S_ISREG(existing.st_mode))
        ::fchmod(file.get(), existing.st_mode & 07777); // the old permissions, where the system lets us

    if (!writeAll(file.get(), bytes) || ::fsync(file.get()) != 0)
        error = lastError();

    if (const auto closeError = file.close(); !error)
        error = closeError;

    if (!error && ::rename(temporary.c_str(), replaced.c_str()) != 0)
        error = lastError();

    if (error)
        ::unlink(temporary.c_str());
    return error;
}
} // namespace quorin::whole_file
