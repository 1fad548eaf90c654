#include "ui/qt/painted_texts.hpp"

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QStyleOption>
#include <QTextLine>
#include <QWidget>

#include <QtMath>

#include <algorithm>

namespace varnel::ui::qt {

ShapedText::ShapedText(const QString& text, const QFont& font) : m_layout(text, font)
{
    // Laid out as a label lays out one line of plain text, left to right.
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    m_layout.setTextOption(option);
    m_layout.setCacheEnabled(true); // the glyphs stay for every later draw
    m_layout.beginLayout();
    QTextLine line = m_layout.createLine();
    if (line.isValid())
        line.setLineWidth(0x01000000);
    m_layout.endLayout();
    if (!line.isValid())
        return;
    m_advance = qRound(line.horizontalAdvance());
    for (const QGlyphRun& run : line.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        const QRawFont font = run.rawFont();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            const QRectF box = font.boundingRect(glyphs[i]);
            if (!box.isEmpty())
                m_reach = std::max(m_reach, qCeil(positions[i].x() + box.x()) + qRound(box.width()));
        }
    }
}

void ShapedText::draw(QPainter& painter, const QRect& rect, Qt::Alignment alignment) const
{
    if (m_layout.lineCount() == 0)
        return;
    const QTextLine line = m_layout.lineAt(0);
    // The place a label gives its one line: its ascent and descent (not
    // rounded) centred in the rectangle, right-aligned by its advance.
    const qreal height = line.ascent() + line.descent();
    const qreal x = alignment & Qt::AlignRight ? rect.width() - line.horizontalAdvance() : 0;
    const qreal y = alignment & Qt::AlignVCenter ? (rect.height() - height) / 2 : 0;
    line.draw(&painter, QPointF(rect.x() + x, rect.y() + y));
}

std::shared_ptr<const ShapedText> TextShapes::shaped(const QString& text)
{
    // The texts nobody shows any more go once there are many: a window shows
    // about a hundred, and a long session changes a few of them now and then.
    if (m_shapes.size() > 1000)
        std::erase_if(m_shapes, [](const auto& entry) { return entry.second.use_count() == 1; });
    auto& shape = m_shapes[text];
    if (!shape)
        shape = std::make_shared<const ShapedText>(text, m_font);
    return shape;
}

void PaintedTexts::add(PaintedText text)
{
    m_carrier.update(text.rect);
    m_texts.push_back(std::move(text));
}

const PaintedText* PaintedTexts::find(int field) const
{
    const auto found
        = std::find_if(m_texts.begin(), m_texts.end(), [field](const PaintedText& t) { return t.field == field; });
    return found == m_texts.end() ? nullptr : &*found;
}

void PaintedTexts::change(int field, const QString& text, std::shared_ptr<const ShapedText> shaped, int width)
{
    auto* painted = const_cast<PaintedText*>(find(field));
    if (!painted)
        return;
    m_carrier.update(painted->rect);
    painted->text = text;
    painted->shaped = std::move(shaped);
    painted->rect.setWidth(width);
    m_carrier.update(painted->rect);
}

void PaintedTexts::paint(QPainter& painter, const QRect& area) const
{
    // Active or inactive colours, as a label's style option takes them.
    QStyleOption option;
    option.initFrom(&m_carrier);
    for (const PaintedText& text : m_texts) {
        if (text.text.isEmpty() || !text.shaped || !text.rect.intersects(area))
            continue;
        painter.save();
        // A label never draws outside itself, not even a glyph's overhang.
        painter.setClipRect(text.rect, Qt::IntersectClip);
        if (text.whiteBackground)
            painter.fillRect(text.rect, Qt::white);
        QPalette palette = text.palette;
        palette.setCurrentColorGroup(option.palette.currentColorGroup());
        // In the colour and at the place at which a plain-text label draws.
        painter.setPen(palette.color(QPalette::WindowText));
        text.shaped->draw(painter, text.rect, text.alignment);
        painter.restore();
    }
}

} // namespace varnel::ui::qt
