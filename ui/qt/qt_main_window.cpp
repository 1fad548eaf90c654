#include "ui/qt/qt_main_window.hpp"

#include "ui/colours.hpp"
#include "ui/pictures.hpp"
#include "ui/qt/frame_extents.hpp"
#include "ui/qt/icon_pixels.hpp"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QMoveEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace varnel::ui::qt {

namespace {

constexpr const char* fieldProperty = "varnelField";
// A window manager's drag moves the window many times a second; a window
// that stood still this long has been let go.
constexpr int moveEndMilliseconds = 300;

QString fromBytes(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

Qt::Alignment alignmentOf(const ControlDesign& design)
{
    return (textAlignment(design) == Alignment::right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

// As wide as a label's constant text: its advance, or further where a glyph
// reaches past it (the "#" of "Change File Definition #"), so that nothing of
// it is cut; every label has that room.
int fittingWidth(const ShapedText& text) { return std::max(text.advance(), text.reach()); }

bool isPainted(const ControlDesign& design)
{
    return design.kind == ControlKind::label || design.kind == ControlKind::displayString;
}

} // namespace

QFont windowFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Normal);
    font.setHintingPreference(QFont::PreferFullHinting);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    // Whole pixels, as Windows gives a dialog's font height: 8 points
    // at 96 dots per inch are 11 pixels.
    font.setPixelSize(qRound(fontPoints * dpi / 72.0));
    return font;
}

DialogUnits dialogUnitsOf(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int letters
        = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return DialogUnits(averageCharWidth(letters), metrics.height());
}

QtMainWindow::QtMainWindow(WindowContext& context, std::function<void()> beep)
    : WindowView(context, std::move(beep)), m_font(windowFont()), m_units(dialogUnitsOf(m_font)), m_shapes(m_font)
{
    m_moveEnd.setSingleShot(true);
    m_moveEnd.setInterval(moveEndMilliseconds);
    connect(&m_moveEnd, &QTimer::timeout, this, &QtMainWindow::settleMove);
    build();
    connect(qApp, &QApplication::focusChanged, this, &QtMainWindow::onFocusChanged);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && m_window && m_window->isVisible())
            raise(Event::gainFocus, field::window);
    });
}

QtMainWindow::~QtMainWindow() = default;

void QtMainWindow::build()
{
    m_window = std::make_unique<WindowWidget>();
    m_window->setWindowTitle(fromBytes(std::string(windowTitle)));
    m_window->setFont(m_font);
    QPalette palette = m_window->palette();
    // The 3-D face colour of buttons, not the window colour.
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    m_window->setPalette(palette);
    m_window->setAutoFillBackground(true);
    m_window->setCloseRequested([this] { closeRequested(); });
    m_window->setTabbed([this](bool forward) { onTabbed(forward); });
    m_window->installEventFilter(this);
    for (const ControlDesign& design : mainWindowDesign()) {
        if (isPainted(design)) {
            addPaintedText(design);
            continue;
        }
        QWidget* widget = createControl(design);
        widget->setObjectName(QStringLiteral("field%1").arg(design.field));
        widget->setProperty(fieldProperty, design.field);
        m_controls[design.field] = widget;
        place(widget, design);
        connectControl(design, widget);
    }
    showAll();
    for (std::size_t i = 1; i < tabStops.size(); ++i)
        QWidget::setTabOrder(m_controls[tabStops[i - 1]], m_controls[tabStops[i]]);
    fixSize();
    centreWindow(*this);
}

QWidget* QtMainWindow::createControl(const ControlDesign& design)
{
    QWidget* parent = m_window.get();
    switch (design.kind) {
    case ControlKind::label:
    case ControlKind::displayString:
        return nullptr; // painted (addPaintedText)
    case ControlKind::entry: {
        auto* entry = new QLineEdit(parent);
        entry->setAlignment(alignmentOf(design));
        if (design.picture == Picture::text)
            entry->setMaxLength(design.pictureWidth);
        entry->setFocusPolicy(Qt::StrongFocus);
        return entry;
    }
    case ControlKind::spinBox: {
        auto* spin = new SpinField(parent, design.typing == Typing::allowed);
        spin->setRange(design.minimum, design.maximum);
        spin->setAlignment(alignmentOf(design));
        spin->setFocusPolicy(Qt::ClickFocus); // outside the Tab order
        return spin;
    }
    case ControlKind::button: {
        auto* button = new QPushButton(fromBytes(design.text), parent);
        button->setToolTip(fromBytes(design.tooltip));
        button->setFocusPolicy(Qt::StrongFocus);
        button->setDefault(design.field == field::close);
        return button;
    }
    case ControlKind::panel: {
        auto* panel = new QFrame(parent);
        if (design.edge == Edge::sunken)
            panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        else
            panel->setFrameStyle(QFrame::WinPanel | QFrame::Raised); // one pixel outside, one inside
        panel->setLineWidth(1);
        return panel;
    }
    case ControlKind::box:
        return new RoundedBox(parent);
    }
    return nullptr;
}

void QtMainWindow::addPaintedText(const ControlDesign& design)
{
    // A text on the deleted box is painted by the box, above its white
    // fill; every other one lies on the window's own background (the panels
    // draw only their edges, which no text reaches).
    const QPoint place(m_units.toPixelsX(design.x), m_units.toPixelsY(design.y));
    TextOwner owner{&m_window->texts(), QPoint()};
    if (const auto box = m_controls.find(field::deletedBox);
        box != m_controls.end() && box->second->geometry().contains(place)) {
        auto* deletedBox = static_cast<RoundedBox*>(box->second);
        owner = {&deletedBox->texts(), deletedBox->pos()};
    }
    const std::string text = boundText(m_context.values, design);
    // A text without a given size is one line high.
    const QSize size = fitsItsText(design) ? QSize(fittedWidth(design, text), QFontMetrics(m_font).height())
                                           : QSize(m_units.toPixelsX(design.width), m_units.toPixelsY(design.height));
    const QString shown = fromBytes(text);
    PaintedText painted{design.field, QRect(place - owner.origin, size), shown, alignmentOf(design),
        m_window->palette(), design.whiteBackground, m_shapes.shaped(shown)};
    if (design.colour == Colour::red) {
        // Red, and still readable on the background the desktop's palette
        // gives (a dark palette's face as well as a light one's).
        const QColor background = design.whiteBackground ? QColor(Qt::white) : painted.palette.color(QPalette::Window);
        const Rgb red = readableRed({background.red(), background.green(), background.blue()});
        painted.palette.setColor(QPalette::WindowText, QColor(red.red, red.green, red.blue));
    }
    owner.texts->add(std::move(painted));
    m_textOwners[design.field] = owner;
}

int QtMainWindow::measureText(const ControlDesign& design, const std::string& text)
{
    const auto shaped = m_shapes.shaped(fromBytes(text));
    return design.kind == ControlKind::label ? fittingWidth(*shaped) : shaped->advance();
}

void QtMainWindow::place(QWidget* widget, const ControlDesign& design)
{
    widget->setGeometry(m_units.toPixelsX(design.x), m_units.toPixelsY(design.y), m_units.toPixelsX(design.width),
        m_units.toPixelsY(design.height));
}

void QtMainWindow::connectControl(const ControlDesign& design, QWidget* widget)
{
    const int number = design.field;
    if (auto* button = qobject_cast<QPushButton*>(widget))
        connect(button, &QPushButton::clicked, this, [this, number] { raise(Event::accepted, number); });
    QLineEdit* edit = qobject_cast<QLineEdit*>(widget);
    if (design.kind == ControlKind::spinBox) {
        auto* spin = static_cast<SpinField*>(widget);
        spin->setStepped([this, number](int steps) { stepped(number, steps); });
        edit = spin->findChild<QLineEdit*>();
    }
    // Only the user's own keystrokes: text that the window puts in is no typing.
    if (edit)
        connect(edit, &QLineEdit::textEdited, this, [this, number] { typedInto(number); });
}

void QtMainWindow::putText(const ControlDesign& design, const std::string& text)
{
    if (const auto owner = m_textOwners.find(design.field); owner != m_textOwners.end()) {
        PaintedTexts& texts = *owner->second.texts;
        const QString shown = fromBytes(text);
        const int width = fitsItsText(design) ? fittedWidth(design, text) : texts.find(design.field)->rect.width();
        texts.change(design.field, shown, m_shapes.shaped(shown), width);
    } else if (design.kind == ControlKind::spinBox) {
        const auto number = static_cast<int>(boundNumber(m_context.values, design));
        static_cast<SpinField*>(m_controls[design.field])->showValue(number);
    } else if (auto* entry = qobject_cast<QLineEdit*>(m_controls[design.field])) {
        entry->setText(fromBytes(text));
    }
}

std::string QtMainWindow::typedText(int fieldNumber) const
{
    QWidget* control = m_controls.at(fieldNumber);
    QString text;
    if (auto* spin = dynamic_cast<SpinField*>(control))
        // A box that was left has tidied its text up since: what the user
        // left there is the text it had at that moment.
        text = spin->hasFocus() ? spin->typedText() : spin->textAtLeave();
    else if (auto* entry = qobject_cast<QLineEdit*>(control))
        text = entry->text();
    return text.toUtf8().toStdString();
}

int QtMainWindow::fieldOf(QWidget* widget) const
{
    for (; widget && widget != m_window.get(); widget = widget->parentWidget()) {
        const QVariant number = widget->property(fieldProperty);
        if (number.isValid())
            return number.toInt();
    }
    return 0;
}

void QtMainWindow::onFocusChanged(QWidget*, QWidget* now)
{
    if (!m_window || !now || now->window() != m_window.get())
        return; // another window (a message box) or another program
    focusMovedTo(fieldOf(now));
}

void QtMainWindow::onTabbed(bool forward)
{
    const int from = focusField() != 0 ? focusField() : fieldOf(QApplication::focusWidget());
    const int to = tabStopAfter(from, forward ? TabDirection::forward : TabDirection::backward);
    m_controls[to]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void QtMainWindow::eventRaised()
{
    if (m_dispatchScheduled)
        return;
    m_dispatchScheduled = true;
    // Handled from the event queue, after Qt has finished the focus change
    // or click in hand; never inside a handler that is still running.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_dispatchScheduled = false;
            dispatchEvents();
            if (closed() && m_eventLoop)
                m_eventLoop->quit();
        },
        Qt::QueuedConnection);
}

void QtMainWindow::start()
{
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    raise(Event::openWindow, field::window);
}

void QtMainWindow::runEventLoop()
{
    start();
    // An end request (an end signal) is answered as Close is.
    std::unique_ptr<QSocketNotifier> endRequests;
    if (m_context.endRequestDescriptor >= 0) {
        endRequests = std::make_unique<QSocketNotifier>(m_context.endRequestDescriptor, QSocketNotifier::Read);
        QObject::connect(endRequests.get(), &QSocketNotifier::activated, this, [this, &endRequests] {
            endRequests->setEnabled(false);
            closeRequested();
        });
    }
    QEventLoop loop;
    m_eventLoop = &loop;
    if (!closed())
        loop.exec();
}

void QtMainWindow::savePlacement()
{
    // A change of state that the window system reported before the close
    // (minimized a moment earlier) is taken in before the state is read.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    saveWindowPlacement(m_context.settings, *this);
}

void QtMainWindow::restorePlacementAndIcon()
{
    restoreWindowPlacement(m_context.settings, *this);
    QIcon icon;
    for (const IconPixels& pixels : programIconPixels()) {
        const auto* bits = reinterpret_cast<const uchar*>(pixels.argb);
        const QImage image(bits, pixels.size, pixels.size, QImage::Format_ARGB32); // no copy: the pixels are static
        icon.addPixmap(QPixmap::fromImage(image));
    }
    m_window->setWindowIcon(icon);
}

void QtMainWindow::close()
{
    if (!m_window)
        return;
    m_window->allowClose();
    m_window->close();
    m_controls.clear();
    m_textOwners.clear();
    m_window.reset();
}

void QtMainWindow::focus(int tabStop) { m_controls[tabStop]->setFocus(Qt::OtherFocusReason); }

bool QtMainWindow::holdsFocus(int fieldNumber) const
{
    return m_window && fieldOf(m_window->focusWidget()) == fieldNumber;
}

void QtMainWindow::showMessage(std::string_view caption, std::string_view text)
{
    QMessageBox box(QMessageBox::NoIcon, fromBytes(std::string(caption)), fromBytes(std::string(text)), QMessageBox::Ok,
        m_window.get());
    box.setObjectName(QStringLiteral("message"));
    box.exec();
    // The focus goes back where it was, also where no window manager
    // hands the activation back by itself.
    m_window->activateWindow();
}

QPoint QtMainWindow::normalPosition() const { return isMaximized() ? m_normalPosition : m_window->pos(); }

WindowFrame QtMainWindow::frame() const
{
    WindowFrame frame{m_units, {}, m_window->width(), m_window->height(), {}, {}};
    const QPoint place = normalPosition();
    const QSize outer = frameSize();
    frame.outer = {place.x(), place.y(), outer.width(), outer.height()};
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        frame.screens.push_back({area.x(), area.y(), area.width(), area.height()});
    }
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        const QRect area = primary->geometry();
        frame.primaryScreen = {area.x(), area.y(), area.width(), area.height()};
    }
    return frame;
}

bool QtMainWindow::isMaximized() const { return m_window->windowState() & Qt::WindowMaximized; }
bool QtMainWindow::isMinimized() const { return m_window->windowState() & Qt::WindowMinimized; }

void QtMainWindow::setMaximized(bool maximized)
{
    if (maximized) {
        // A fixed size would keep the window manager from maximizing it.
        m_window->setMinimumSize(0, 0);
        m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        m_window->showMaximized();
        return;
    }
    if (!isMaximized())
        return;
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMaximized);
    fixSize();
    m_window->move(m_normalPosition);
    // The window manager answers in its own time; the saved place must be
    // that of the restored window.
    const QDeadlineTimer deadline(1000);
    while (!deadline.hasExpired() && m_window->isVisible() && m_window->pos() != m_normalPosition)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool QtMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window.get() && event->type() == QEvent::Move && m_window->isVisible()
        && m_window->windowState() == Qt::WindowNoState) {
        m_normalPosition = m_window->pos();
        if (m_normalPosition != m_settledAt)
            m_moveEnd.start();
    }
    return QObject::eventFilter(watched, event);
}

void QtMainWindow::fixSize()
{
    m_window->setFixedSize(m_units.toPixelsX(clientWidthUnits), m_units.toPixelsY(clientHeightUnits));
}

QSize QtMainWindow::frameSize() const
{
    // Asked once, before the window is first shown: a move places the frame's
    // top-left corner, so the frame's size is needed to place it.
    if (!m_frameMargins)
        m_frameMargins = expectedFrameMargins(*m_window);
    return m_window->size().grownBy(*m_frameMargins);
}

void QtMainWindow::settleMove()
{
    if (!m_window || !m_window->isVisible())
        return;
    const QPoint now = normalPosition();
    if (now == m_settledAt)
        return;
    const QSize outer = frameSize();
    const ScreenArea settled = settledFrame(m_units, {now.x(), now.y(), outer.width(), outer.height()});
    if (m_settledAt == QPoint(settled.x, settled.y)) {
        // Put there once and placed beside it by the window manager: asked
        // again, it would answer the same.
        m_settledAt = now;
        return;
    }
    if (settleMovedWindow(*this))
        return;
    m_settledAt = now;
    standOnDevicePixelOfPlace();
}

void QtMainWindow::standOnDevicePixelOfPlace()
{
    // At a scale the toolkit places the window on the device pixels its own
    // pixels map to, and reports a window that the window manager moved
    // between them as standing on the nearest: put there, it reopens there.
    const QWindow* handle = m_window->windowHandle();
    const std::optional<QPoint> device = deviceClientPosition(*m_window);
    if (!handle || !device)
        return;
    const qreal ratio = handle->devicePixelRatio();
    const QPoint client = m_window->geometry().topLeft();
    const QPoint placed(
        static_cast<int>(std::floor(client.x() * ratio + 0.5)), static_cast<int>(std::floor(client.y() * ratio + 0.5)));
    if (placed != *device)
        moveClientToDevicePixel(*m_window, placed);
}

void QtMainWindow::moveFrame(int x, int y)
{
    m_normalPosition = QPoint(x, y);
    m_settledAt = m_normalPosition;
    // Placed by its client area: a move of the frame's corner would depend
    // on whether the toolkit has learnt the frame's size yet.
    const QMargins margins = m_frameMargins.value_or(QMargins());
    m_window->setGeometry(QRect(m_normalPosition + QPoint(margins.left(), margins.top()), m_window->size()));
}

} // namespace varnel::ui::qt
