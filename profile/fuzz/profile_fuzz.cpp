// Random settings content and names: lookups never crash and agree with the
// cached index; a write reads back as written and keeps every other line.
#include "profile/encoding.hpp"
#include "profile/index.hpp"
#include "profile/latin1_conversion.hpp"
#include "profile/lines.hpp"
#include "profile/lookup.hpp"
#include "profile/update.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace varnel::profile;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// The input is section, key, value and content, separated by 0x01 bytes.
struct Input {
    std::string_view section, key, value, content;
};

Input split(std::string_view data)
{
    std::string_view parts[3];
    for (std::string_view& part : parts) {
        const std::size_t cut = data.find('\x01');
        part = data.substr(0, cut);
        data = cut == data.npos ? std::string_view() : data.substr(cut + 1);
    }
    return {parts[0], parts[1], parts[2], data};
}

// What a read of `content` gives back after `value` was written into it:
// all of it, as far as a read gives values back.
std::string readBackOf(std::string_view value, std::string_view content)
{
    return readForm(storedForm(writeForm(value)), content);
}

std::vector<std::string> linesOf(std::string_view content)
{
    std::vector<std::string> lines;
    for (std::size_t pos = contentStart(content); pos < content.size();) {
        const Line line = lineAt(content, pos);
        lines.emplace_back(content.substr(pos, line.next - pos));
        pos = line.next;
    }
    return lines;
}

// (section, key) of every entry, as a reader would ask for them.
std::vector<std::pair<std::string, std::string>> entriesOf(std::string_view content)
{
    std::vector<std::pair<std::string, std::string>> entries;
    std::string section;
    for (std::size_t pos = contentStart(content); pos < content.size() && entries.size() < 200;) {
        const Line line = lineAt(content, pos);
        pos = line.next;
        if (line.kind == Line::Kind::header)
            section = line.name;
        else if (line.kind == Line::Kind::entry)
            entries.emplace_back(section, line.name);
    }
    return entries;
}

std::string_view lineEndOf(std::string_view line)
{
    const Line parsed = lineAt(line, 0);
    return line.substr(parsed.end);
}

// The one old line a write may change: the key's own line (its value only),
// or a last line without a line end, which gets one.
bool mayChange(std::string_view old, std::string_view now, bool isLast, std::string_view key)
{
    if (isLast && lineEndOf(old).empty() && now.size() > old.size() && now.starts_with(old)
        && now.substr(old.size()) == lineEndOf(now))
        return true;
    const Line oldLine = lineAt(old, 0), newLine = lineAt(now, 0);
    return oldLine.kind == Line::Kind::entry && newLine.kind == Line::Kind::entry
        && namesEqual(oldLine.name, trimmedName(key)) && namesEqual(newLine.name, oldLine.name)
        && lineEndOf(old) == lineEndOf(now);
}

// At most one old line changed (see mayChange) and at most three added (a
// line end for the last line, a header, the key).
void checkOtherLinesKept(std::string_view before, std::string_view after, std::string_view key)
{
    const std::size_t start = contentStart(before);
    require(after.substr(0, start) == before.substr(0, start));
    const std::vector<std::string> old = linesOf(before), now = linesOf(after);
    std::size_t same = 0;
    while (same < old.size() && same < now.size() && old[same] == now[same])
        ++same;
    std::size_t tail = 0;
    while (tail + same < old.size() && tail + same < now.size()
        && old[old.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    require(old.size() - same - tail <= 1);
    require(now.size() - same - tail <= 3);
    if (old.size() - same - tail == 1)
        require(same < now.size() && mayChange(old[same], now[same], same + 1 == old.size(), key));
}

void checkOtherKeysKept(std::string_view before, std::string_view after, std::string_view section, std::string_view key)
{
    for (const auto& [otherSection, otherKey] : entriesOf(before)) {
        if (namesEqual(otherSection, trimmedName(section)) && namesEqual(otherKey, trimmedName(key)))
            continue;
        require(lookup(after, otherSection, otherKey) == lookup(before, otherSection, otherKey));
    }
}

// A UTF-16 file of either byte order: its text gives its bytes back, and a
// write through the text reads back as written and stays in that encoding.
void checkUtf16(const Input& in, Encoding byteOrder, std::string_view mark)
{
    const std::string bytes = std::string(mark) + std::string(in.content.substr(0, in.content.size() / 2 * 2));
    require(encodingOf(bytes) == byteOrder);
    require(utf16Of(fileText(bytes), byteOrder) == bytes);
    const FileUpdate update = fileUpdate(bytes, in.section, in.key, in.value);
    if (!update.possible || !update.bytes)
        return;
    require(encodingOf(*update.bytes) == byteOrder);
    const std::string text = fileText(*update.bytes);
    require(lookup(text, in.section, in.key) == readBackOf(in.value, text));
}

// The program's texts in Latin-1 (as on Windows in the code page): after a
// write, the key reads back as the value in whatever encoding the file now
// has, and a file of bytes never turns into one that reads as UTF-8 unless
// it held ASCII alone.
void checkConverted(const Input& in)
{
    if (in.value.size() > maxValueLength / 2)
        return; // a value twice as long in UTF-8 would be cut by the read
    const Latin1 latin1;
    const FileUpdate update = fileUpdate(in.content, in.section, in.key, in.value, &latin1);
    if (!update.possible || !namesWritable(in.section, in.key))
        return;
    const std::string_view after = update.bytes ? std::string_view(*update.bytes) : in.content;
    const Encoding before = encodingOf(in.content), now = encodingOf(after);
    if (!isUnicode(before) && isUnicode(now))
        require(!std::any_of(in.content.begin(), in.content.end(), [](char c) { return c & 0x80; }));
    if (isUtf16(before))
        require(now == before);
    const std::optional<std::string> value = isUnicode(now)
        ? lookup(fileText(after), latin1.unicodeOf(in.section), latin1.unicodeOf(in.key))
        : lookup(after, in.section, in.key);
    require(value.has_value());
    require((isUnicode(now) ? latin1.programTextOf(*value) : *value) == readBackOf(in.value, std::string_view()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Input in = split(std::string_view(reinterpret_cast<const char*>(data), size));
    checkUtf16(in, Encoding::utf16LittleEndian, "\xFF\xFE");
    checkUtf16(in, Encoding::utf16BigEndian, "\xFE\xFF");
    checkConverted(in);
    const auto found = lookup(in.content, in.section, in.key);
    // One index asked many times agrees with each lookup: the asked name
    // first, then every key the content holds, then the asked name again.
    const Index index{std::string(in.content)};
    require(index.find(in.section, in.key) == found);
    for (const auto& [section, key] : entriesOf(in.content))
        require(index.find(section, key) == lookup(in.content, section, key));
    require(index.find(in.section, in.key) == found);
    // At most 1023 characters, and in a UTF-8 file never a piece of one.
    require(!found || found->size() <= 4 * maxValueLength);
    if (found && found->size() > maxValueLength && encodingOf(in.content) == Encoding::utf8 && isUtf8(in.content))
        require(isUtf8(*found));

    const auto updated = updatedContent(in.content, in.section, in.key, in.value);
    if (!namesWritable(in.section, in.key)) {
        require(!updated);
        return 0;
    }
    const std::string_view after = updated ? std::string_view(*updated) : in.content;
    require(lookup(after, in.section, in.key) == readBackOf(in.value, after));
    if (!updated)
        return 0;
    require(!updatedContent(after, in.section, in.key, in.value));
    checkOtherLinesKept(in.content, after, in.key);
    checkOtherKeysKept(in.content, after, in.section, in.key);
    return 0;
}
