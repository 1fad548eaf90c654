// The trim's own checks, beside its code: how the head of the kept part is
// made whole, and what is never trimmed.
#include "platform/posix/trim_head.hpp"
#include "platform/trim.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace varnel::platform {
namespace {

TEST(TrimHeadTest, TheMarkerIsWholeCoversOnlyWhatStaysAndKeepsTheCr)
{
    const std::size_t text = trimMarkerText.size();
    const std::string longPiece(40, 'x');
    const std::string shortLine = "ab\n";
    const std::string wholeLine(50, 'y');
    struct Row {
        const char* name;
        char lastRemoved;
        std::string kept;
        std::optional<std::size_t> length;
    };
    const Row rows[] = {
        {"a cut right after a line end needs no marker", '\n', "w1 1\nw1 2\n", 0},
        {"a long piece is covered up to its line end", 'x', longPiece + "\n" + wholeLine + "\n", 40},
        {"the CR of a CR LF piece stays", 'x', longPiece + "\r\n" + wholeLine + "\r\n", 40},
        {"a short piece takes the whole lines after it", 'x', shortLine + shortLine + wholeLine + "\n",
            shortLine.size() * 2 + wholeLine.size()},
        {"and keeps the CR of the line it ends on", 'x', "ab\r\n" + wholeLine + "\r\n", 4 + wholeLine.size()},
        {"an empty piece is never an empty first line", 'x', "\n" + wholeLine + "\n", 1 + wholeLine.size()},
        {"a piece exactly the marker's length", 'x', std::string(text, 'x') + "\n", text},
        {"one byte short of it takes the next line", 'x', std::string(text - 1, 'x') + "\r\nw\n", text + 2},
        {"no line end with room", 'x', "ab\ncd\nef", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<HeadMark> mark = planHeadMark(row.lastRemoved, row.kept);
        ASSERT_EQ(mark.has_value(), row.length.has_value());
        if (!mark)
            continue;
        EXPECT_EQ(mark->length, *row.length);
        if (mark->length == 0)
            continue;
        // What the kept part reads after the marker went over it: one
        // marker line, then whole lines, the line end as it was.
        std::string marked = row.kept;
        marked.replace(0, mark->length, markerBytes(mark->length));
        EXPECT_TRUE(marked.starts_with(trimMarkerText)) << marked;
        EXPECT_EQ(marked.substr(mark->length, 1), row.kept.substr(mark->length, 1));
        EXPECT_NE(marked[mark->length - 1], '\r');
        EXPECT_EQ(marked.substr(0, mark->length).find('\n'), std::string::npos);
    }
}

TEST(TrimHeadTest, MarkerBytesAreTheWholeTextThenDashes)
{
    EXPECT_EQ(markerBytes(trimMarkerText.size()), std::string(trimMarkerText));
    EXPECT_EQ(markerBytes(trimMarkerText.size() + 1), std::string(trimMarkerText) + " ");
    EXPECT_EQ(markerBytes(trimMarkerText.size() + 4), std::string(trimMarkerText) + " ---");
}

// A file of the kernel's own file systems is never written: there a write
// is a command to the kernel, and the marker goes in before anything else.
TEST(TrimTest, AKernelFileIsNeverTrimmed)
{
    namespace fs = std::filesystem;
    std::optional<fs::path> found;
    std::error_code error;
    for (fs::recursive_directory_iterator it("/sys/kernel", fs::directory_options::skip_permission_denied, error), end;
         it != end && !found; it.increment(error)) {
        struct stat status { };
        if (it.depth() > 3)
            it.disable_recursion_pending();
        if (lstat(it->path().c_str(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 0222) != 0
            && (status.st_mode & 0444) != 0 && status.st_size >= 4096)
            found = it->path();
    }
    if (!found)
        GTEST_SKIP() << "no writable sysfs file with a size here";
    const TrimOutcome outcome = trimHeldFile(found->string(), 100, 10);
    EXPECT_EQ(outcome.kind, TrimOutcome::Kind::refused) << *found;
    EXPECT_EQ(outcome.reason, "the file is on one of the kernel's own file systems") << *found;
}

} // namespace
} // namespace varnel::platform
