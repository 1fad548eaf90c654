#pragma once

#include "ui/qt/painted_texts.hpp"

#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>

#include <functional>

namespace varnel::ui::qt {

// A spin box that tells its arrow steps apart from typing: a step is
// reported, not taken (the window steps the bound value and shows it); typed
// text is kept for the moment the box is left, when the window judges it.
class SpinField final : public QSpinBox {
public:
    SpinField(QWidget* parent, bool typingAllowed);

    void setStepped(std::function<void(int steps)> stepped) { m_stepped = std::move(stepped); }
    // The text as the user left it, before the box tidied it up.
    [[nodiscard]] QString textAtLeave() const { return m_textAtLeave; }
    [[nodiscard]] QString typedText() const { return lineEdit()->text(); }
    // The value and its text, without reporting anything.
    void showValue(int value);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

protected:
    void focusOutEvent(QFocusEvent* event) override;
    // Steps of one only, by the arrows: Page Up and Page Down (ten steps)
    // and the mouse wheel do nothing.
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    std::function<void(int steps)> m_stepped;
    QString m_textAtLeave;
};

// The box of the deleted count: white fill, a one-pixel red border and
// rounded corners, with the texts that lie on it.
class RoundedBox final : public QWidget {
public:
    explicit RoundedBox(QWidget* parent) : QWidget(parent), m_texts(*this) { }

    [[nodiscard]] PaintedTexts& texts() { return m_texts; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PaintedTexts m_texts;
};

// The top-level window: a dialog, so that Close is its default button and
// Enter in an entry presses it; every way of closing it is handed to the
// window's own close event instead of closing at once.
class WindowWidget final : public QDialog {
public:
    WindowWidget();

    void setCloseRequested(std::function<void()> closeRequested) { m_closeRequested = std::move(closeRequested); }
    // Tab and Shift+Tab are handed to `tabbed` (true for forward) instead of
    // Qt's focus chain, which knows nothing of controls that are no tab
    // stops but take the focus by a click.
    void setTabbed(std::function<void(bool forward)> tabbed) { m_tabbed = std::move(tabbed); }
    // Lets the next close go through (the exit routine closes the window).
    void allowClose() { m_closeAllowed = true; }

    void reject() override { } // Escape closes nothing

    // The labels and display strings on the window's own background.
    [[nodiscard]] PaintedTexts& texts() { return m_texts; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    std::function<void()> m_closeRequested;
    std::function<void(bool forward)> m_tabbed;
    bool m_closeAllowed = false;
    PaintedTexts m_texts;
};

} // namespace varnel::ui::qt
