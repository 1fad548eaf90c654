#pragma once

#include <QColor>
#include <QPalette>
#include <QRect>
#include <QString>

#include <vector>

class QPainter;
class QWidget;

namespace varnel::ui::qt {

// A label or display string: a line of text in a rectangle of the widget
// that paints it, clipped to that rectangle, as a label widget shows it.
struct PaintedText {
    int field = 0;
    QRect rect;
    QString text;
    Qt::Alignment alignment;
    QPalette palette; // its text colour is the palette's window text
    bool whiteBackground = false; // the rectangle is filled white first
};

// The labels and display strings that one widget paints over its own
// background. A hundred of them as widgets of their own cost a window start
// more than everything else it draws; painted, they look the same.
class PaintedTexts {
public:
    explicit PaintedTexts(QWidget& carrier) : m_carrier(carrier) { }

    void add(PaintedText text);
    // The text with this field number, or nullptr.
    const PaintedText* find(int field) const;
    // Shows `text` in a rectangle `width` pixels wide and repaints what the
    // old and the new text cover.
    void change(int field, const QString& text, int width);
    // Paints the texts that reach into `area`, in the order they were added.
    void paint(QPainter& painter, const QRect& area) const;

private:
    QWidget& m_carrier;
    std::vector<PaintedText> m_texts;
};

} // namespace varnel::ui::qt
