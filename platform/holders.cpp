/*
 * Words a list of processes by grouping each topmost holder with the holders that descend from it.
 * Parents are looked up by process number within the given list only, so a holder whose parent is
 * not listed counts as topmost. Climbs are capped at the list's size, because reused numbers can
 * make parents form a loop.
 */
#include "platform/holders.hpp"

#include <algorithm>

namespace varnel::platform {

namespace {

// The result points into `seen`, so it holds only while that vector stays unchanged.
const ProcessSeen* directParent(const std::vector<ProcessSeen>& seen, const ProcessSeen& process)
{
    // A process that names itself as parent would otherwise be its own ancestor.
    if (process.parentId == 0 || process.parentId == process.id)
        return nullptr;
    const auto parent = std::find_if(
        seen.begin(), seen.end(), [&](const ProcessSeen& other) { return other.id == process.parentId; });
    return parent == seen.end() ? nullptr : &*parent;
}

// The parent among `seen`, unless the parents lead back round to the
// process (numbers reused): then none of them is taken for another's parent.
const ProcessSeen* parentAmong(const std::vector<ProcessSeen>& seen, const ProcessSeen& process)
{
    const ProcessSeen* up = directParent(seen, process);
    // The chain can enter a loop that leaves `process` out, as 7 to 5 to 6 to 5; the cap ends the
    // walk and 7 keeps 5 as its parent.
    for (std::size_t steps = 0; up != nullptr && steps < seen.size(); ++steps) {
        if (up->id == process.id)
            return nullptr;
        up = directParent(seen, *up);
    }
    return directParent(seen, process);
}

std::string oneProcess(const ProcessSeen& process)
{
    std::string words = "PID " + std::to_string(process.id);
    if (!process.command.empty())
        words += " (" + process.command + ")";
    return words;
}

// `opener` and, after it, the holders among `seen` that descend from it.
std::string withDescendants(const std::vector<ProcessSeen>& seen, const ProcessSeen& opener)
{
    std::string words = oneProcess(opener);
    std::vector<std::string> children;
    for (const ProcessSeen& process : seen) {
        if (process.id == opener.id)
            continue;
        const ProcessSeen* up = parentAmong(seen, process);
        // Climbs past the direct parent, so with opener 700 a process 702 whose parent is 701 is
        // found through 701.
        for (std::size_t steps = 0; up != nullptr && up->id != opener.id && steps < seen.size(); ++steps)
            up = parentAmong(seen, *up);
        if (up != nullptr && up->id == opener.id)
            children.push_back(oneProcess(process));
    }
    for (std::size_t i = 0; i < children.size(); ++i)
        words += (i == 0 ? children.size() == 1 ? " with its child " : " with its children " : ", ") + children[i];
    return words;
}

// The topmost holder above `process` among `seen`; a loop of parents (the
// numbers were reused) stops where it began.
const ProcessSeen& openerOf(const std::vector<ProcessSeen>& seen, const ProcessSeen& process)
{
    const ProcessSeen* top = &process;
    for (std::size_t steps = 0; steps < seen.size(); ++steps) {
        const ProcessSeen* up = parentAmong(seen, *top);
        if (up == nullptr || up->id == process.id)
            break;
        top = up;
    }
    return *top;
}

} // namespace

std::string holderWords(const std::vector<ProcessSeen>& seen)
{
    if (seen.empty())
        return "a process that cannot be looked at";
    std::string words;
    for (const ProcessSeen& process : seen) {
        // A descendant is skipped here because its opener's phrase names it; phrases thus follow
        // the openers' order in `seen`.
        if (openerOf(seen, process).id != process.id)
            continue;
        if (!words.empty())
            words += ", ";
        words += withDescendants(seen, process);
    }
    return words;
}

std::string openerWords(const std::vector<ProcessSeen>& seen, const ProcessSeen& one)
{
    const ProcessSeen& opener = openerOf(seen, one);
    if (opener.id == one.id)
        return oneProcess(one);
    // Holds only the opener, `one` and the parents between them, so other children of the opener
    // stay out of the words.
    std::vector<ProcessSeen> line{opener};
    const ProcessSeen* up = &one;
    for (std::size_t steps = 0; up != nullptr && up->id != opener.id && steps < seen.size(); ++steps) {
        line.push_back(*up);
        up = parentAmong(seen, *up);
    }
    return withDescendants(line, line.front());
}

std::string describeHolders(std::string_view name)
{
    const HoldersSeen seen = processesHolding(name);
    // With no holder seen but some process unseen, the empty list goes on to holderWords, which
    // has the words for that.
    if (seen.processes.empty() && !seen.someUnseen)
        return "a program that has let go of it since";
    return holderWords(seen.processes);
}

} // namespace varnel::platform
