#include "settings/settings_check.hpp"

#include "platform/shown_path.hpp"
#include "profile/lines.hpp"
#include "settings/keys.hpp"
#include "settings/number_reading.hpp"
#include "settings/settings.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace varnel::settings {

namespace {

using Weight = SettingsProblem::Weight;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) { return profile::namesEqual(a, b); }

std::string shown(std::string_view text) { return platform::escapedText(text); }

// A section's name as a file writes it, "[Files]", escaped.
std::string bracketed(std::string_view section)
{
    std::string text(1, '[');
    text += shown(section);
    text += ']';
    return text;
}

// A key's name split into its letters and the definition number after them.
struct SplitName {
    std::string_view letters;
    std::optional<int> number; // nullopt: no digits, or too many to be one
};

SplitName split(std::string_view name)
{
    std::size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9')
        --digits;
    SplitName parts{name.substr(0, digits), std::nullopt};
    const std::string_view number = name.substr(digits);
    if (!number.empty() && number.size() <= 4) {
        int value = 0;
        for (const char c : number)
            value = value * 10 + (c - '0');
        parts.number = value;
    }
    return parts;
}

bool inRange(int n) { return n >= 1 && n <= definitionCount; }

// Whether `name` is `key` itself: the name, or for a numbered key the name
// and a definition number written as the program asks for it.
// The definition number `name` gives `key` (0 for a key without one), or
// nullopt when `name` is not that key: a numbered key's name followed by
// 1 to 15 written as the program asks for it, without leading zeros.
std::optional<int> numberAsKey(const Key& key, std::string_view name)
{
    if (!key.numbered)
        return sameName(key.name, name) ? std::optional<int>(0) : std::nullopt;
    if (name.size() <= key.name.size() || name.size() > key.name.size() + 2
        || !sameName(name.substr(0, key.name.size()), key.name))
        return std::nullopt;
    const std::string_view digits = name.substr(key.name.size());
    if (digits.front() == '0'
        || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int n = digits.size() == 1 ? digits[0] - '0' : (digits[0] - '0') * 10 + (digits[1] - '0');
    return inRange(n) ? std::optional<int>(n) : std::nullopt;
}

bool isKey(const Key& key, std::string_view name) { return numberAsKey(key, name).has_value(); }

std::vector<const Key*> keysOf(std::string_view section)
{
    std::vector<const Key*> keys;
    for (const Key* key : knownKeys)
        if (sameName(key->section, section))
            keys.push_back(key);
    return keys;
}

std::optional<std::string_view> knownSection(std::string_view section)
{
    for (const Key* key : knownKeys)
        if (sameName(key->section, section))
            return key->section;
    return std::nullopt;
}

// The known section spelled most like `section`, when it is close enough
// to be a slip rather than another program's section.
std::optional<std::string_view> nearestSection(std::string_view section)
{
    std::optional<std::string_view> nearest;
    int best = 0;
    for (const Key* key : knownKeys) {
        const int distance = spellingDistance(key->section, section);
        if (!nearest || distance < best) {
            nearest = key->section;
            best = distance;
        }
    }
    const int allowed = std::max<int>(1, static_cast<int>(section.size()) / 3);
    return nearest && best <= allowed ? nearest : std::nullopt;
}

// The name of `key` as it would stand for definition `number`; "Sn" when no
// definition is named.
std::string nameFor(const Key& key, std::optional<int> number)
{
    if (!key.numbered)
        return std::string(key.name);
    return std::string(key.name) + (number && inRange(*number) ? std::to_string(*number) : std::string("n"));
}

// The known key of `keys` most likely meant by `name`: one of the same
// definition number first, then the closest spelling.
std::string nearestKey(const std::vector<const Key*>& keys, std::string_view name)
{
    const SplitName parts = split(name);
    const bool numbered = parts.number && inRange(*parts.number);
    std::string nearest;
    int best = 0;
    bool bestSameNumber = false;
    for (const Key* key : keys) {
        const std::string candidate = nameFor(*key, parts.number);
        const bool sameNumber = numbered && key->numbered;
        const int distance = spellingDistance(candidate, name);
        if (nearest.empty() || (sameNumber && !bestSameNumber) || (sameNumber == bestSameNumber && distance < best)) {
            nearest = candidate;
            best = distance;
            bestSameNumber = sameNumber;
        }
    }
    return nearest;
}

// The section other than `section` that holds a key named `name`.
std::optional<std::string_view> sectionHolding(std::string_view name, std::string_view section)
{
    for (const Key* key : knownKeys)
        if (!sameName(key->section, section) && isKey(*key, name))
            return key->section;
    return std::nullopt;
}

class Checker {
public:
    Checker(const platform::Profile::Text& text, const ProgramValues& values, const FolderExists& folderExists,
        CheckScope scope)
        : m_text(text), m_content(text.whole), m_values(values), m_folderExists(folderExists), m_scope(scope)
    {
    }

    std::vector<SettingsProblem> run()
    {
        checkNames();
        if (m_scope == CheckScope::everything) {
            checkNumberInUse();
            checkDefinitions();
            checkRunLog();
        }
        return std::move(m_problems);
    }

private:
    void add(Weight weight, std::string text) { m_problems.push_back({weight, std::move(text)}); }

    // Every section and key of the file against the known ones. Only the
    // sections a run reads are split into lines; another program's section
    // costs one look at its header.
    void checkNames()
    {
        if (m_scope == CheckScope::everything)
            checkBeforeFirstSection();
        std::vector<std::string_view> seenSections;
        for (const platform::Profile::Section& section : m_text.sections) {
            if (!openSection(section.name, seenSections))
                continue;
            for (profile::LineReader lines(section.body, 0); !lines.atEnd();) {
                const profile::Line line = lines.next();
                if (line.kind == profile::Line::Kind::entry)
                    checkEntry(section.name, line);
            }
        }
    }

    void checkBeforeFirstSection()
    {
        for (profile::LineReader lines(m_content); !lines.atEnd();) {
            const profile::Line line = lines.next();
            if (line.kind == profile::Line::Kind::header)
                return;
            if (line.kind == profile::Line::Kind::entry)
                add(Weight::advice, shown(line.name) + " stands before any section and is not read");
        }
    }

    // Whether the keys of `section` are to be looked at: the first section of
    // a known name, and in a check of the dangerous only, one where a slip
    // changes what is deleted.
    bool openSection(std::string_view section, std::vector<std::string_view>& seenSections)
    {
        const std::optional<std::string_view> known = knownSection(section);
        // Every start meets each of another program's sections: its header
        // is compared with the known names, no more.
        if (!known && m_scope == CheckScope::dangerousOnly)
            return false;
        if (!known) {
            const std::optional<std::string_view> nearest = nearestSection(section);
            std::string text = bracketed(section) + " is no section Varnel knows";
            if (nearest)
                text += "; did you mean [" + std::string(*nearest) + "]?";
            add(Weight::advice, std::move(text));
            return false;
        }
        const bool again = std::any_of(
            seenSections.begin(), seenSections.end(), [&](std::string_view seen) { return sameName(seen, section); });
        seenSections.push_back(section);
        if (again && m_scope == CheckScope::dangerousOnly && dangerousIn(section) != Weight::dangerous)
            return false;
        if (again) {
            add(dangerousIn(*known),
                bracketed(section)
                    + " stands a second time; only the first is read, so its keys here count for nothing");
            return false;
        }
        return true;
    }

    static Weight dangerousIn(std::string_view section)
    {
        // A slip in these changes what is deleted or trimmed.
        return sameName(section, key::definitionName.section) || sameName(section, key::trimKeep.section)
            ? Weight::dangerous
            : Weight::advice;
    }

    // A known key's number is checked where it is read: its first line.
    void checkEntry(std::string_view section, const profile::Line& line)
    {
        for (std::size_t k = 0; k < std::size(knownKeys); ++k) {
            const Key& key = *knownKeys[k];
            if (!sameName(key.section, section))
                continue;
            const std::optional<int> n = numberAsKey(key, line.name);
            if (!n)
                continue;
            auto seen = m_seen[k * (definitionCount + 1) + static_cast<std::size_t>(*n)];
            const bool numeric = key.fieldWidth == 0 || &key == &key::numberInUse;
            if (!seen && numeric) {
                const std::string value = profile::wholeReadForm(line.rawValue);
                if (!value.empty())
                    checkNumber(key, keyName(key, *n), value);
            }
            seen = true;
            return;
        }
        if (m_scope == CheckScope::everything || dangerousIn(section) == Weight::dangerous)
            checkKey(section, line.name);
    }

    void checkKey(std::string_view section, std::string_view name)
    {
        const std::vector<const Key*> keys = keysOf(section);
        const std::string where = shown(name) + " in [" + std::string(*knownSection(section)) + "]";
        const SplitName parts = split(name);
        const bool knownLetters = std::any_of(keys.begin(), keys.end(),
            [&](const Key* key) { return key->numbered && sameName(key->name, parts.letters); });
        std::string text;
        if (const auto other = sectionHolding(name, section))
            text = where + " belongs in [" + std::string(*other) + "] and is not read here";
        else if (knownLetters && parts.number && !inRange(*parts.number))
            text = where + " is not read: definitions are numbered 1 to " + std::to_string(definitionCount);
        else
            text = where + " is no key Varnel knows; did you mean " + nearestKey(keys, name) + "?";
        add(dangerousIn(section), text);
    }

    // A number as the program reads it against the text written.
    void checkNumber(const Key& key, const std::string& name, const std::string& value)
    {
        const std::string written = name + "=" + shown(value) + " in [" + std::string(key.section) + "]";
        if (&key == &key::numberInUse) {
            if (!isWholeRealNumber(value))
                add(Weight::dangerous, written + " reads as " + shownReal(realNumberReading(value)));
            return;
        }
        const std::int64_t reading = wholeNumberReading(value);
        if (&key == &key::trimKeep) {
            // The pass keeps nothing by such a value: the same rule as there.
            if (!wholeNumberAsWritten(value))
                add(Weight::dangerous,
                    written + " reads as " + std::to_string(reading) + "; it is not used, and the file is left whole");
            return;
        }
        if (isPlainInteger(value)
            || (isWholeRealNumber(value) && realNumberReading(value) == static_cast<double>(reading)
                && value.front() != '+'))
            return;
        add(Weight::dangerous, written + " reads as " + std::to_string(reading));
    }

    // An optional "-" and digits, with the leading spaces the reading skips,
    // of a value within the 64-bit range.
    static bool isPlainInteger(std::string_view text)
    {
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            text.remove_prefix(1);
        if (text.empty() || text.size() > 18)
            return false;
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    }

    // The whole text is one real number: [+-]digits[.digits][(e|E)[+-]digits]
    // after leading white space, as the real-number reading takes it.
    static bool isWholeRealNumber(std::string_view text)
    {
        std::size_t pos = 0;
        while (pos < text.size() && profile::isBlank(text[pos]))
            ++pos;
        while (!text.empty() && text.back() == ' ')
            text.remove_suffix(1);
        const auto digits = [&] {
            const std::size_t start = pos;
            while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
                ++pos;
            return pos > start;
        };
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
            ++pos;
        bool any = digits();
        if (pos < text.size() && text[pos] == '.') {
            ++pos;
            any = digits() || any;
        }
        if (!any)
            return false;
        if (pos < text.size() && lower(text[pos]) == 'e') {
            ++pos;
            if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
                ++pos;
            if (!digits())
                return false;
        }
        return pos == text.size();
    }

    static std::string shownReal(double value)
    {
        if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
            return std::to_string(static_cast<long long>(value));
        std::string text = std::to_string(value);
        while (text.ends_with('0'))
            text.pop_back();
        return text;
    }

    void checkNumberInUse()
    {
        if (!numberInUseAccepted(m_values.numberInUse))
            add(Weight::advice,
                "Number=" + shown(m_values.numberInUse.unpadded())
                    + " in [Number] is above 15: every start is refused and nothing is checked");
    }

    // The definitions a run visits, as they were read.
    void checkDefinitions()
    {
        const int bound = passBound(m_values.numberInUse);
        for (int n = 1; n <= bound; ++n)
            checkDefinition(n, m_values.definition(n));
    }

    void checkDefinition(int n, const FileDefinition& definition)
    {
        const std::string number = std::to_string(n);
        const std::string_view name = definition.name.unpadded();
        const bool dated = isDatedStyle(definition.style);
        const std::string which = "definition " + number + " (F" + number + "=" + shown(name) + ")";
        if (definition.nameWasCut) {
            add(Weight::advice,
                "F" + number + " in [Files] is longer than " + std::to_string(NameText::width)
                    + " characters: definition " + number + " is reported N and its file left alone");
            return;
        }
        // The date and ".log" add 12 characters.
        if (dated && name.size() + 12 > NameText::width)
            add(Weight::advice,
                "F" + number + " in [Files] with its date is longer than " + std::to_string(NameText::width)
                    + " characters: definition " + number + " is reported N and its file left alone");
        if (name.empty())
            return;
        if (!dated && definition.sizeLimit <= 0)
            add(Weight::advice,
                which + " has no size limit (S" + number + " reads " + std::to_string(definition.sizeLimit)
                    + "): every non-empty file is deleted");
        if (!dated && definition.trimKeep > 0 && definition.trimKeep >= definition.sizeLimit)
            add(Weight::advice,
                "T" + number + "=" + std::to_string(definition.trimKeep) + " in [Trim] is not below S" + number + "="
                    + std::to_string(definition.sizeLimit) + ": the file is never trimmed");
        checkFolder(which, name);
    }

    void checkRunLog()
    {
        if (m_values.runLogPathWasCut) {
            add(Weight::advice,
                "L in [Log] is longer than " + std::to_string(RunLogPathText::width)
                    + " characters: no run log is written");
            return;
        }
        checkFolder("the run log (L=" + shown(m_values.runLogPath.unpadded()) + ")", m_values.runLogPath.unpadded());
    }

    void checkFolder(const std::string& which, std::string_view name)
    {
        const std::size_t slash = name.find_last_of("/\\");
        if (slash == std::string_view::npos)
            return; // the current folder
        const std::string_view folder = slash == 0 ? name.substr(0, 1) : name.substr(0, slash);
        if (!m_folderExists(folder))
            add(Weight::advice, "the folder of " + which + ", " + platform::shownPath(folder) + ", does not exist");
    }

    const platform::Profile::Text& m_text;
    std::string_view m_content;
    const ProgramValues& m_values;
    const FolderExists& m_folderExists;
    CheckScope m_scope;
    std::vector<bool> m_seen = std::vector<bool>(std::size(knownKeys) * (definitionCount + 1)); // keys met
    std::vector<SettingsProblem> m_problems;
};

} // namespace

int spellingDistance(std::string_view a, std::string_view b)
{
    // Optimal string alignment: rows of the edit table, three kept.
    std::vector<int> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        previous[j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const int change = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + change});
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
                current[j] = std::min(current[j], before[j - 2] + 1);
        }
        before.swap(previous);
        previous.swap(current);
    }
    return previous[b.size()];
}

std::vector<SettingsProblem> settingsProblems(const platform::Profile::Text& text, const ProgramValues& values,
    const FolderExists& folderExists, CheckScope scope)
{
    return Checker(text, values, folderExists, scope).run();
}

} // namespace varnel::settings
