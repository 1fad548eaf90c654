#include "ui/qt/controls.hpp"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>

namespace varnel::ui::qt {

SpinField::SpinField(QWidget* parent, bool typingAllowed) : QSpinBox(parent)
{
    lineEdit()->setReadOnly(!typingAllowed);
}

void SpinField::showValue(int value)
{
    const QSignalBlocker blocker(this);
    setValue(value);
    lineEdit()->setText(textFromValue(this->value()));
}

void SpinField::stepBy(int steps)
{
    if (m_stepped)
        m_stepped(steps);
}

QValidator::State SpinField::validate(QString& input, int& pos) const
{
    // Any text may be typed; it is judged against the range when the box
    // is left, so that a wrong value is answered with a beep, not ignored.
    if (QSpinBox::validate(input, pos) == QValidator::Acceptable)
        return QValidator::Acceptable;
    return QValidator::Intermediate;
}

void SpinField::focusOutEvent(QFocusEvent* event)
{
    m_textAtLeave = lineEdit()->text();
    QSpinBox::focusOutEvent(event);
}

void SpinField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
        event->accept();
        return;
    }
    QSpinBox::keyPressEvent(event);
}

void SpinField::wheelEvent(QWheelEvent* event) { event->ignore(); }

void RoundedBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 0, 0), 1));
    painter.setBrush(Qt::white);
    const qreal radius = height() / 4.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.restore();
    m_texts.paint(painter, event->rect());
}

WindowWidget::WindowWidget()
    : QDialog(nullptr,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_texts(*this)
{
}

void WindowWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    m_texts.paint(painter, event->rect());
}

bool WindowWidget::focusNextPrevChild(bool next)
{
    if (!m_tabbed)
        return QDialog::focusNextPrevChild(next);
    m_tabbed(next);
    return true;
}

void WindowWidget::closeEvent(QCloseEvent* event)
{
    if (m_closeAllowed) {
        event->accept();
        return;
    }
    // The window never closes on its own: the close becomes an event, and
    // the event loop ends once it has been handled.
    event->ignore();
    if (m_closeRequested)
        m_closeRequested();
}

} // namespace varnel::ui::qt
