#pragma once

#include "platform/program_starter.hpp"
#include "ui/window_behaviour.hpp"
#include "ui/window_platform.hpp"

#include <optional>
#include <string>
#include <vector>

namespace varnel::test {

// A window platform without a toolkit: the focus moves as the select
// operation says and raises `Event::selected` as a real one would, the beep
// counts, the message box answers by itself and records what it showed.
class FakeWindowPlatform final : public ui::WindowPlatform {
public:
    explicit FakeWindowPlatform(ui::EventQueue& queue) : m_queue(queue) { }

    void display(int fieldNumber) override { displayed.push_back(fieldNumber); }
    void focus(int tabStop) override;
    bool holdsFocus(int fieldNumber) const override { return focused == fieldNumber; }
    void refreshDisplayStrings() override { ++refreshes; }
    void beep() override { ++beeps; }
    void showMessage(std::string_view caption, std::string_view text) override;

    // Moves the focus as a click or Tab would.
    void userFocus(int fieldNumber) { focus(fieldNumber); }

    int focused = 0;
    int beeps = 0;
    int refreshes = 0;
    std::vector<int> displayed;
    std::vector<std::string> messages; // caption, then text

private:
    ui::EventQueue& m_queue;
};

// Records the command lines instead of starting anything, and answers each
// with `failure` (none: started).
class RecordingStarter final : public platform::ProgramStarter {
public:
    std::optional<platform::StartFailure> run(std::string_view commandLine) override
    {
        started.emplace_back(commandLine);
        return failure;
    }
    std::vector<std::string> started;
    std::optional<platform::StartFailure> failure;
};

} // namespace varnel::test
