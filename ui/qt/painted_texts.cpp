#include "ui/qt/painted_texts.hpp"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>

namespace varnel::ui::qt {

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

void PaintedTexts::change(int field, const QString& text, int width)
{
    auto* painted = const_cast<PaintedText*>(find(field));
    if (!painted)
        return;
    m_carrier.update(painted->rect);
    painted->text = text;
    painted->rect.setWidth(width);
    m_carrier.update(painted->rect);
}

void PaintedTexts::paint(QPainter& painter, const QRect& area) const
{
    QStyle* style = m_carrier.style();
    // Active or inactive colours, as a label's style option takes them.
    QStyleOption option;
    option.initFrom(&m_carrier);
    for (const PaintedText& text : m_texts) {
        if (text.text.isEmpty() || !text.rect.intersects(area))
            continue;
        painter.save();
        // A label never draws outside itself, not even a glyph's overhang.
        painter.setClipRect(text.rect, Qt::IntersectClip);
        if (text.whiteBackground)
            painter.fillRect(text.rect, Qt::white);
        // The very call and flags with which a plain-text label draws.
        const int flags = QStyle::visualAlignment(Qt::LeftToRight, text.alignment) | Qt::TextForceLeftToRight;
        QPalette palette = text.palette;
        palette.setCurrentColorGroup(option.palette.currentColorGroup());
        style->drawItemText(&painter, text.rect, flags, palette, true, text.text, QPalette::WindowText);
        painter.restore();
    }
}

} // namespace varnel::ui::qt
