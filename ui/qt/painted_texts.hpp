#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRect>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <unordered_map>
#include <vector>

class QPainter;
class QWidget;

namespace varnel::ui::qt {

// One line of text in one font, shaped once: measured and painted from the
// same glyphs, as often as it is drawn. Shaping (finding each character's
// glyph and place) is the costliest step of drawing a text.
class ShapedText {
public:
    ShapedText(const QString& text, const QFont& font);
    ShapedText(const ShapedText&) = delete;
    ShapedText& operator=(const ShapedText&) = delete;

    // Its width, as the font's metrics give it.
    [[nodiscard]] int advance() const { return m_advance; }
    // How far its glyphs reach, past the last pixel they cover (a glyph may
    // reach beyond the advance).
    [[nodiscard]] int reach() const { return m_reach; }
    // Draws it in `rect` as a label draws one line of plain text there.
    void draw(QPainter& painter, const QRect& rect, Qt::Alignment alignment) const;

private:
    QTextLayout m_layout;
    int m_advance = 0;
    int m_reach = 0;
};

// The shaped texts of one font: a text is shaped the first time it is asked
// for, and the same text again (in another field, or shown again) is not.
class TextShapes {
public:
    explicit TextShapes(QFont font) : m_font(std::move(font)) { }

    [[nodiscard]] std::shared_ptr<const ShapedText> shaped(const QString& text);

private:
    QFont m_font;
    std::unordered_map<QString, std::shared_ptr<const ShapedText>> m_shapes;
};

// A label or display string: a line of text in a rectangle of the widget
// that paints it, clipped to that rectangle, as a label widget shows it.
struct PaintedText {
    int field = 0;
    QRect rect;
    QString text;
    Qt::Alignment alignment;
    QPalette palette; // its text colour is the palette's window text
    bool whiteBackground = false; // the rectangle is filled white first
    std::shared_ptr<const ShapedText> shaped; // the text, shaped; nothing is drawn without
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
    // Shows `text` (shaped as `shaped`) in a rectangle `width` pixels wide
    // and repaints what the old and the new text cover.
    void change(int field, const QString& text, std::shared_ptr<const ShapedText> shaped, int width);
    // Paints the texts that reach into `area`, in the order they were added.
    void paint(QPainter& painter, const QRect& area) const;

private:
    QWidget& m_carrier;
    std::vector<PaintedText> m_texts;
};

} // namespace varnel::ui::qt
