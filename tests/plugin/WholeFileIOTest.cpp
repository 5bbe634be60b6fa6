/*
 * Tests quorin::whole_file: read, which loads a file whole into the caller's string up to a byte
 * limit and reports a status and an error code; Folder::open, which opens a folder by an absolute
 * path without links; and replace, which writes a named file in an opened folder and returns an
 * error code that is empty on success. Each test works in a fresh temporary folder made by the
 * WholeFileTest fixture, and after each call it checks both the contents and the sorted list of
 * names, so a temporary file left behind shows up. Cases that need a user without root run the
 * call in a child through test::runChildTask and are skipped when root was kept.
 */
#include "plugin/WholeFileIO.h"

#include "support/ChildTaskProcess.h"
#include "support/ScopedFileSizeLimit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
namespace fs = std::filesystem;
namespace whole_file = quorin::whole_file;
using Status = whole_file::ReadResult::Status;

// Reads in binary mode, so zero bytes and line endings compare exactly against what was written.
std::string contentOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before the next line reads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A folder of the test's own, removed with everything in it afterwards.
class WholeFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "whole-file-XXXXXX").string();
        // mkdtemp fills in the trailing XXXXXX in place, which is why the pattern is a writable
        // string passed through data().
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // The folder as the system knows it: a temporary folder reached through a link would fail
        // every test of a folder.
        root = fs::canonical(pattern);
    }

    void TearDown() override
    {
        std::error_code ignored;
        // The owner's permissions are added back first because tests narrow them with chmod, and
        // remove_all needs write access to a folder to delete its entries; errors are ignored so
        // that cleanup never fails a test.
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root, ignored);
    }

    whole_file::Folder openFolder(const fs::path& path)
    {
        std::error_code error;
        auto folder = whole_file::Folder::open(path, error);
        // A non-fatal expectation: a failed open is reported, but the test carries on with the
        // folder that was returned.
        EXPECT_FALSE(error) << path << ": " << error.message();
        return folder;
    }

    // The names in `folder`, hidden ones too, so that a temporary file left behind shows.
    std::vector<std::string> namesIn(const fs::path& folder) const
    {
        std::vector<std::string> names;
        // directory_iterator lists entries in no fixed order, so the names are sorted before they
        // are compared with the expected vectors.
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root;
};

//==============================================================================
TEST_F(WholeFileTest, ReadsAWholeFileUpToItsLimit)
{
    constexpr std::size_t limit = 100;
    // Shows that the limit is inclusive (exactly 100 bytes are read), that zero bytes survive, and
    // that an empty file reads as an empty string.
    const std::pair<const char*, std::string> files[] = {
        {"empty", ""},
        {"short", "Vornalt 2\n1\nmix\n0.75\n"},
        {"at the limit", std::string(limit, 'x')},
        {"with zero bytes", std::string("a\0b\0", 4)},
    };
    for (const auto& [name, bytes] : files)
    {
        writeFile(root / name, bytes);
        // Filled beforehand, so that a read which appended to the string instead of replacing it
        // would show.
        std::string read = "what the caller held before";
        const auto result = whole_file::read(root / name, limit, read);
        EXPECT_EQ(result.status, Status::read) << name;
        EXPECT_FALSE(result.error) << name;
        EXPECT_EQ(read, bytes) << name;
    }
}

// Whatever is refused leaves the caller's bytes empty, never the start of the file or what they
// held before.
TEST_F(WholeFileTest, RefusesWhatIsNoFileOrTooLargeAndSaysWhy)
{
    constexpr std::size_t limit = 100;
    writeFile(root / "over the limit", std::string(limit + 1, 'x'));
    writeFile(root / "file", "a file, not a folder");
    fs::create_directory(root / "folder");
    // A FIFO, so that read can be shown to refuse a named pipe without waiting on it.
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);

    struct Case
    {
        const char* what;
        fs::path path;
        Status status;
        int error; // 0 where the status says it all
    };
    // A missing path, a file used as a folder and an overlong name fail with their system errno; a
    // folder, a pipe and a device are not files; a file over the limit is too large, whether its
    // size says so or it only turns out larger while being read.
    const Case cases[] = {
        {"a missing file", root / "missing", Status::failed, ENOENT},
        {"a path through a file", root / "file" / "inside", Status::failed, ENOTDIR},
        {"a name longer than the system allows", root / std::string(300, 'n'), Status::failed, ENAMETOOLONG},
        {"a folder", root / "folder", Status::notAFile, 0},
        // Not blocking: nobody writes to the pipe.
        {"a named pipe", root / "pipe", Status::notAFile, 0},
        {"a device", "/dev/null", Status::notAFile, 0},
        {"a file over the limit", root / "over the limit", Status::tooLarge, 0},
        // The system reports its size as 0, and it holds more than the limit: a file that grew after
        // its size was taken.
        {"a file larger than its size says", "/proc/self/status", Status::tooLarge, 0},
        // Its size is 0 and every read of its start fails, whoever reads it: a file the system
        // cannot read.
        {"a file whose read fails", "/proc/self/mem", Status::failed, EIO},
    };
    for (const auto& c : cases)
    {
        std::string bytes = "what the caller held before";
        const auto result = whole_file::read(c.path, limit, bytes);
        EXPECT_EQ(result.status, c.status) << c.what;
        // The error carries the system errno value, and its value is 0 whenever the status alone
        // explains the refusal.
        EXPECT_EQ(result.error.value(), c.error) << c.what << ": " << result.error.message();
        EXPECT_TRUE(bytes.empty()) << c.what;
    }

    // A file whose size the system does not know is read whole when it fits.
    std::string status;
    // With a limit of 1 << 20, that is 1048576 bytes, the same file that overflowed a limit of 100
    // is read whole even though its reported size is 0.
    EXPECT_EQ(whole_file::read("/proc/self/status", 1 << 20, status).status, Status::read);
    EXPECT_NE(status.find("Name:"), std::string::npos);
}

// Arguments: the file to read.
const test::ChildTask readWithoutRoot{"read-whole-file-without-root", test::ChildTaskUser::withoutRoot,
                                      [](const std::vector<std::string>& arguments)
                                      {
                                          std::string bytes = "held before";
                                          // The child reports the status, the errno value and the
                                          // bytes, separated by spaces, as one string; when the
                                          // bytes are empty the report ends in a space.
                                          const auto result = whole_file::read(arguments.at(0), 100, bytes);
                                          return std::to_string(static_cast<int>(result.status)) + " " +
                                                 std::to_string(result.error.value()) + " " + bytes;
                                      }};

TEST_F(WholeFileTest, AFileTheUserMayNotReadIsRefused)
{
    writeFile(root / "secret", "not for everyone");
    // The file may be read by its owner only, while 0755 on the root lets the other user reach it,
    // so the refusal can come only from the file's own permissions.
    ASSERT_EQ(::chmod((root / "secret").c_str(), 0600), 0);
    ASSERT_EQ(::chmod(root.c_str(), 0755), 0);

    const auto outcome = test::runChildTask(readWithoutRoot, {(root / "secret").string()});
    // When the child could not give up root, the permission check would not apply, so the test is
    // skipped with the child's explanation.
    if (outcome.rootKept)
        GTEST_SKIP() << outcome.failure;
    ASSERT_EQ(outcome.failure, "");
    // The trailing space after EACCES stands for bytes that were emptied.
    EXPECT_EQ(outcome.report, std::to_string(static_cast<int>(Status::failed)) + " " + std::to_string(EACCES) + " ");
}

//==============================================================================
TEST_F(WholeFileTest, OpensAFolderOnlyByAnAbsolutePathWithoutLinks)
{
    fs::create_directories(root / "real" / "deeper");
    fs::create_directory_symlink(root / "real", root / "link");
    writeFile(root / "file", "");

    struct Case
    {
        const char* what;
        fs::path path;
        int error;
    };
    // A relative path is refused with EINVAL, and a link is refused with ELOOP whether it is the
    // last part of the path or a part along the way.
    const Case cases[] = {
        {"a folder", root / "real" / "deeper", 0},      {"a relative path", "real", EINVAL},
        {"a missing folder", root / "missing", ENOENT}, {"a file", root / "file", ENOTDIR},
        {"a link at the end", root / "link", ELOOP},    {"a link on the way", root / "link" / "deeper", ELOOP},
    };
    for (const auto& c : cases)
    {
        std::error_code error;
        const auto folder = whole_file::Folder::open(c.path, error);
        EXPECT_EQ(error.value(), c.error) << c.what << ": " << error.message();
        // A folder counts as open only when no error was reported.
        EXPECT_EQ(folder.isOpen(), c.error == 0) << c.what;
    }
}

//==============================================================================
TEST_F(WholeFileTest, ReplacesAFileWholeAndLeavesNothingElse)
{
    const auto folder = openFolder(root);
    // replace returns an error code, so EXPECT_FALSE means it succeeded.
    EXPECT_FALSE(whole_file::replace(folder, "Warm.qvx", "a first, rather long text\n"));
    EXPECT_EQ(contentOf(root / "Warm.qvx"), "a first, rather long text\n");

    // Shorter than before: nothing of the old file stays at its end.
    EXPECT_FALSE(whole_file::replace(folder, "Warm.qvx", "short"));
    EXPECT_EQ(contentOf(root / "Warm.qvx"), "short");
    EXPECT_FALSE(whole_file::replace(folder, "Warm.qvx", ""));
    EXPECT_EQ(contentOf(root / "Warm.qvx"), "");
    // Only the preset remains after three replacements, so no temporary file was left behind.
    EXPECT_EQ(namesIn(root), std::vector<std::string>{"Warm.qvx"});
}

TEST_F(WholeFileTest, ANewFileKeepsThePermissionsOfTheOneItReplaces)
{
    writeFile(root / "Shared.qvx", "old");
    ASSERT_EQ(::chmod((root / "Shared.qvx").c_str(), 0640), 0);
    EXPECT_FALSE(whole_file::replace(openFolder(root), "Shared.qvx", "new"));

    struct stat status;
    ASSERT_EQ(::stat((root / "Shared.qvx").c_str(), &status), 0);
    // Masking with 07777 drops the file-type bits and keeps the permission bits, including setuid,
    // setgid and sticky.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(contentOf(root / "Shared.qvx"), "new");
}

TEST_F(WholeFileTest, RefusedNamesAndFailedWritesLeaveTheFolderAsItWas)
{
    writeFile(root / "Warm.qvx", "old preset");
    fs::create_directory(root / "Folder.qvx");
    writeFile(root / "Folder.qvx" / "inside", "kept");
    const auto folder = openFolder(root);
    const auto before = namesIn(root);

    struct Case
    {
        const char* what;
        std::string name;
        std::error_code expected;
    };
    // Names that are empty, contain a slash, or are "." or ".." are invalid arguments; an existing
    // folder of that name is refused rather than replaced, and an overlong name returns the
    // system's error.
    const Case cases[] = {
        {"no name", "", std::make_error_code(std::errc::invalid_argument)},
        {"a name with a folder", "Sub/Warm.qvx", std::make_error_code(std::errc::invalid_argument)},
        {"the folder itself", ".", std::make_error_code(std::errc::invalid_argument)},
        {"the folder above", "..", std::make_error_code(std::errc::invalid_argument)},
        {"a folder of that name", "Folder.qvx", std::make_error_code(std::errc::is_a_directory)},
        {"a name longer than the system allows", std::string(300, 'n'),
         std::make_error_code(std::errc::filename_too_long)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(whole_file::replace(folder, c.name, "new"), c.expected) << c.what;

    // A default-constructed Folder is not open, and replace refuses it with invalid_argument.
    EXPECT_EQ(whole_file::replace(whole_file::Folder(), "Warm.qvx", "new"),
              std::make_error_code(std::errc::invalid_argument));

    // None of the refusals created, removed or changed anything, including the folder that shares
    // the name.
    EXPECT_EQ(namesIn(root), before);
    EXPECT_EQ(contentOf(root / "Warm.qvx"), "old preset");
    EXPECT_EQ(contentOf(root / "Folder.qvx" / "inside"), "kept");
}

TEST_F(WholeFileTest, AWriteStoppedByAFullDiskLeavesTheOldFileWhole)
{
    writeFile(root / "Warm.qvx", "old preset");
    const auto folder = openFolder(root);
    for (const char* name : {"Warm.qvx", "New.qvx"})
    {
        std::error_code error;
        {
            // The limit holds only inside this block, so the checks after it read files without
            // it; a 100-byte write is larger than 20, and replace returns file_too_large.
            const test::ScopedFileSizeLimit limit(20);
            error = whole_file::replace(folder, name, std::string(100, 'x'));
        }
        EXPECT_EQ(error, std::make_error_code(std::errc::file_too_large)) << name;
        // Whether the name existed or not, the old preset keeps its contents and no partial new
        // file or temporary file stays.
        EXPECT_EQ(contentOf(root / "Warm.qvx"), "old preset") << name;
        EXPECT_EQ(namesIn(root), std::vector<std::string>{"Warm.qvx"}) << name;
    }
}

// A link put where the file was, or a link put where the folder was after it was opened: the new
// file takes the name's place in the opened folder, and nothing a link leads to is written.
TEST_F(WholeFileTest, LinksPutInPlaceBeforeTheSaveAreReplacedNeverFollowed)
{
    fs::create_directory(root / "Presets");
    fs::create_directory(root / "Elsewhere");
    writeFile(root / "Elsewhere" / "Target.qvx", "not ours");
    const auto folder = openFolder(root / "Presets");

    // A link now stands at the name; replace must put a regular file in its place and leave the
    // file it pointed to untouched.
    fs::create_symlink(root / "Elsewhere" / "Target.qvx", root / "Presets" / "Warm.qvx");
    EXPECT_FALSE(whole_file::replace(folder, "Warm.qvx", "new"));
    EXPECT_FALSE(fs::is_symlink(root / "Presets" / "Warm.qvx"));
    EXPECT_EQ(contentOf(root / "Presets" / "Warm.qvx"), "new");
    EXPECT_EQ(contentOf(root / "Elsewhere" / "Target.qvx"), "not ours");

    // The opened folder is moved and a link is put at its old path, yet the opened folder still
    // refers to the moved one, so the new file lands in Moved and nothing is written through the
    // link.
    fs::rename(root / "Presets", root / "Moved");
    fs::create_directory_symlink(root / "Elsewhere", root / "Presets");
    EXPECT_FALSE(whole_file::replace(folder, "Other.qvx", "newer"));
    EXPECT_EQ(contentOf(root / "Moved" / "Other.qvx"), "newer");
    EXPECT_EQ(namesIn(root / "Elsewhere"), std::vector<std::string>{"Target.qvx"});
}

// Arguments: the folder, then the names to replace in it.
const test::ChildTask replaceWithoutRoot{
    "replace-whole-file-without-root", test::ChildTaskUser::withoutRoot,
    [](const std::vector<std::string>& arguments)
    {
        std::error_code error;
        const auto folder = whole_file::Folder::open(arguments.at(0), error);
        // The report starts with the errno value from the open, followed by one errno value per
        // replaced name, all separated by spaces.
        std::string report = std::to_string(error.value());
        for (size_t i = 1; i < arguments.size(); ++i)
            report += " " + std::to_string(whole_file::replace(folder, arguments[i], "new").value());
        return report;
    }};

TEST_F(WholeFileTest, WithoutWritePermissionTheOldFileStays)
{
    // A folder anyone may change holding a file nobody may write, and a folder nobody may change.
    fs::create_directory(root / "Shared");
    writeFile(root / "Shared" / "Locked.qvx", "old");
    // The folder lets anyone create files, yet the file itself cannot be written, which shows that
    // write access to the folder alone does not let replace take the file's place.
    ASSERT_EQ(::chmod((root / "Shared" / "Locked.qvx").c_str(), 0444), 0);
    ASSERT_EQ(::chmod((root / "Shared").c_str(), 0777), 0);
    fs::create_directory(root / "Closed");
    // Nobody may create files in this folder, so a new name cannot be written at all.
    ASSERT_EQ(::chmod((root / "Closed").c_str(), 0555), 0);
    ASSERT_EQ(::chmod(root.c_str(), 0755), 0);

    const auto shared = test::runChildTask(replaceWithoutRoot, {(root / "Shared").string(), "Locked.qvx"});
    const auto closed = test::runChildTask(replaceWithoutRoot, {(root / "Closed").string(), "New.qvx"});
    if (shared.rootKept)
        GTEST_SKIP() << shared.failure;
    ASSERT_EQ(shared.failure, "");
    ASSERT_EQ(closed.failure, "");

    // The open succeeds in both folders ("0"), and each replace is refused with EACCES.
    EXPECT_EQ(shared.report, "0 " + std::to_string(EACCES));
    EXPECT_EQ(closed.report, "0 " + std::to_string(EACCES));
    EXPECT_EQ(contentOf(root / "Shared" / "Locked.qvx"), "old");
    EXPECT_EQ(namesIn(root / "Shared"), std::vector<std::string>{"Locked.qvx"});
    // The refused new file left nothing behind in the closed folder.
    EXPECT_TRUE(namesIn(root / "Closed").empty());
}
} // namespace
