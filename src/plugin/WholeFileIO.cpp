#include "plugin/WholeFileIO.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <utility>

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
    int release() noexcept { return std::exchange(descriptor, -1); }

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
void removeStaleTemporaryFiles(const Folder& folder)
{
    const int listing = ::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    std::unique_ptr<DIR, int (*)(DIR*)> directory(::fdopendir(listing), &::closedir);
    if (directory == nullptr)
    {
        ::close(listing);
        return;
    }

    const auto staleBefore = std::time(nullptr) - staleTemporaryFileAge.count();
    while (const auto* entry = ::readdir(directory.get()))
    {
        struct stat status;
        if (isTemporaryName(entry->d_name) &&
            ::fstatat(folder.get(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
            status.st_mtime < staleBefore)
            ::unlinkat(folder.get(), entry->d_name, 0);
    }
}

// Opens a new file in the folder whose name no preset scan takes for a preset: hidden, ending in
// ".tmp", and short whatever the target's name, so that it fits wherever the target fits.
std::error_code createTemporaryFile(const Folder& folder, FileDescriptor& file, std::string& created)
{
    std::random_device randomSource;
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        char name[40];
        std::snprintf(name, sizeof(name), temporaryNamePattern, randomSource(), randomSource());
        created = name;

        file.reset(::openat(folder.get(), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (file.isOpen())
            return {};
        if (errno != EEXIST)
            return lastError();
    }
    return std::make_error_code(std::errc::file_exists);
}

constexpr int folderOpenFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// The kernel's own way to open a path refusing every link on it (Linux 5.6 on); -1 with ENOSYS
// where the kernel or a sandbox does not offer it.
int openWithoutLinksAtOnce(const std::filesystem::path& path)
{
#ifdef SYS_openat2
    open_how how{};
    how.flags = folderOpenFlags;
    how.resolve = RESOLVE_NO_SYMLINKS;
    return static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof(how)));
#else
    (void)path;
    errno = ENOSYS;
    return -1;
#endif
}

// The same, one folder after the other, each opened within the one before without following a
// link.
int openWithoutLinksStepByStep(const std::filesystem::path& path)
{
    FileDescriptor folder(::open("/", folderOpenFlags));
    for (const auto& name : path.relative_path())
    {
        if (!folder.isOpen())
            return -1;
        if (name.empty() || name == "." || name == "..")
        {
            errno = EINVAL;
            return -1;
        }

        // With O_PATH and O_NOFOLLOW a link would be opened itself: whatever is not a folder fails.
        FileDescriptor next(::openat(folder.get(), name.c_str(), folderOpenFlags | O_NOFOLLOW));
        struct stat status;
        if (next.isOpen() && ::fstat(next.get(), &status) != 0)
            return -1;
        if (next.isOpen() && !S_ISDIR(status.st_mode))
        {
            errno = S_ISLNK(status.st_mode) ? ELOOP : ENOTDIR;
            return -1;
        }
        folder.reset(next.release());
    }
    return folder.release();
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

Folder Folder::open(const std::filesystem::path& path, std::error_code& error)
{
    error.clear();
    if (!path.is_absolute())
    {
        error = std::make_error_code(std::errc::invalid_argument);
        return {};
    }

    int descriptor = openWithoutLinksAtOnce(path);
    // Where the kernel has no such call, or a sandbox forbids it.
    if (descriptor < 0 && (errno == ENOSYS || errno == EPERM || errno == E2BIG))
        descriptor = openWithoutLinksStepByStep(path);
    if (descriptor < 0)
        error = lastError();
    return Folder(descriptor);
}

Folder::~Folder()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

Folder::Folder(Folder&& other) noexcept
    : descriptor(std::exchange(other.descriptor, -1))
{
}

Folder& Folder::operator=(Folder&& other) noexcept
{
    if (this != &other)
    {
        if (descriptor >= 0)
            ::close(descriptor);
        descriptor = std::exchange(other.descriptor, -1);
    }
    return *this;
}

std::error_code replace(const Folder& folder, const std::string& name, std::string_view bytes)
{
    if (!folder.isOpen() || name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return std::make_error_code(std::errc::invalid_argument);

    removeStaleTemporaryFiles(folder);

    // The entry itself, not what it may lead to: the rename replaces the entry.
    struct stat existing;
    const bool replacing = ::fstatat(folder.get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacing && S_ISDIR(existing.st_mode))
        return std::make_error_code(std::errc::is_a_directory);
    if (replacing && S_ISREG(existing.st_mode) && ::faccessat(folder.get(), name.c_str(), W_OK, 0) != 0)
        return lastError();

    FileDescriptor file(-1);
    std::string temporary;
    if (const auto error = createTemporaryFile(folder, file, temporary))
        return error;

    std::error_code error;
    if (replacing && S_ISREG(existing.st_mode))
        ::fchmod(file.get(), existing.st_mode & 07777); // the old permissions, where the system lets us

    if (!writeAll(file.get(), bytes) || ::fsync(file.get()) != 0)
        error = lastError();

    if (const auto closeError = file.close(); !error)
        error = closeError;

    if (!error && ::renameat(folder.get(), temporary.c_str(), folder.get(), name.c_str()) != 0)
        error = lastError();

    if (error)
        ::unlinkat(folder.get(), temporary.c_str(), 0);
    return error;
}
} // namespace quorin::whole_file
