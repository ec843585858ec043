// One dialog drawn with Qt Widgets: its window, the place of each control at the
// window's size, the keyboard focus, and the dialog's own keys.
#include "DialogWindow.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "DrawnControls.h"
#include "Internal.h"

using mfc_detail::Kind;
using mfc_detail::WindowState;

namespace mfc_view {

// Builds the window at the template's size in the font's pixels, then runs sync() once, so each
// child control already made has its widget and its state before the dialog is shown.
DialogWindow::DialogWindow(Owner& owner, CDialog& dialog, QWidget* parent)
    : QDialog(parent), m_owner(owner), m_dialog(dialog) {
    WindowState& w = dialog.state();
    setObjectName(QString::number(w.templateId));
    // Application-modal: while it is open, input reaches no other window of the application.
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    QFont font(qt(w.fontName));
    // A template without a positive point size gets 8 points.
    font.setPointSize(w.fontSize > 0 ? w.fontSize : 8);
    setFont(font);
    // The base units of the font: the mean width of the letters and the line height.
    QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The advance of the 52 letters is averaged per pair and then halved with rounding. For an
    // advance of 312 pixels: 312 / 26 = 12, then (12 + 1) / 2 = 6. Neither base unit goes below 1.
    m_baseX = std::max(1, (letters / 26 + 1) / 2);
    m_baseY = std::max(1, metrics.height());
    // The template's size is the smallest; the person may make the dialog larger.
    m_homeSize = QSize(mulDiv(w.unitWidth, m_baseX, 4), mulDiv(w.unitHeight, m_baseY, 8));
    setMinimumSize(m_homeSize);
    resize(m_homeSize);
    sync();
}

DialogWindow::~DialogWindow() = default;

// Each edge is converted on its own and the size is taken from the converted edges, so controls
// whose unit edges meet also meet in pixels. A horizontal unit is baseX / 4 pixels and a vertical
// one baseY / 8; with baseX 6 and baseY 16, units (8, 4, 48, 18) become left 12, top 8, right 72,
// bottom 36.
QRect DialogWindow::pixels(const CRect& units) const {
    const int left = mulDiv(units.left, m_baseX, 4);
    const int top = mulDiv(units.top, m_baseY, 8);
    const int right = mulDiv(units.right, m_baseX, 4);
    const int bottom = mulDiv(units.bottom, m_baseY, 8);
    return QRect(left, top, right - left, bottom - top);
}

// The list's rect is in pixels at the base units kListBaseX and kListBaseY and is first rescaled
// to this font; its centre then picks the group box around it, if there is one.
QRect DialogWindow::listPlace(const WindowState& list) const {
    const CRect& r = list.rect;
    const QRect scaled(mulDiv(r.left, m_baseX, kListBaseX), mulDiv(r.top, m_baseY, kListBaseY),
                       mulDiv(r.Width(), m_baseX, kListBaseX),
                       mulDiv(r.Height(), m_baseY, kListBaseY));
    const WindowState* frame = nullptr;
    // A box is taken when it contains the list's centre and lies within the box found so far, so
    // of nested boxes the innermost wins in either order of the children.
    for (const auto& child : m_dialog.state().children) {
        if (child->kind == Kind::GroupBox && pixels(child->units).contains(scaled.center()) &&
            (frame == nullptr || pixels(frame->units).contains(pixels(child->units)))) {
            frame = child.get();  // the innermost group box around the list
        }
    }
    if (frame == nullptr) {
        return scaled;
    }
    // Inside the frame, below its title and below the other controls it frames above
    // the list, with the margins of the controls the templates place in group boxes.
    const QRect box = pixels(frame->units);
    // The margins are 4 horizontal and 4 vertical dialog units, and the top also leaves one line
    // height plus 2 vertical units for the box's title. With baseY 16 the gap is 8 and the top
    // inset 20.
    const int side = mulDiv(4, m_baseX, 4);
    const int gap = mulDiv(4, m_baseY, 8);
    QRect inside = box.adjusted(side, m_baseY + mulDiv(2, m_baseY, 8), -side, -gap);
    // Controls in the box whose centre lies above the list's centre push the top down to just
    // under their bottom plus the gap. The frame, the list itself and states with made set are
    // left out.
    for (const auto& child : m_dialog.state().children) {
        if (child.get() == frame || child.get() == &list || child->made) {
            continue;
        }
        const QRect other = pixels(child->units);
        if (box.contains(other) && other.center().y() < scaled.center().y()) {
            inside.setTop(std::max(inside.top(), other.bottom() + 1 + gap));
        }
    }
    return inside;
}

// Linear search in build order; when ids repeat, the first control built wins.
QWidget* DialogWindow::control(int id) const {
    for (const auto& c : m_controls) {
        if (c->state.id == id) {
            return c->widget;
        }
    }
    return nullptr;
}

const WindowState* DialogWindow::spinnerOf(const WindowState& edit) const {
    const auto found = m_spinners.find(&edit);
    return found != m_spinners.end() ? found->second : nullptr;
}

bool DialogWindow::tabStop(const WindowState& control) const {
    if ((control.style & WS_TABSTOP) == 0) {
        return false;
    }
    // A read-only field is passed over, unless an up-down spins it with the arrow keys:
    // then it is where the keys reach the up-down.
    return control.kind != Kind::Edit || (control.style & ES_READONLY) == 0 ||
           spinnerOf(control) != nullptr;
}

// Nothing runs while widgets are being set from the framework, nor once the dialog's window is
// gone or the dialog has ended.
void DialogWindow::input(const std::function<void()>& deliver) {
    if (m_syncing || m_dialog.m_hWnd == nullptr || m_dialog.state().ended) {
        return;
    }
    // Exceptions other than InputRefused are handed to the owner instead of unwinding through Qt's
    // event delivery.
    try {
        deliver();
    } catch (const mfcmodal::InputRefused&) {
        // Input the control cannot take (it was disabled meanwhile): as on the platform,
        // nothing happens.
    } catch (...) {
        m_owner.keep(std::current_exception());
    }
    // Checked again because the handler may have ended the dialog or destroyed its window; the
    // window's waiting property is then cleared.
    if (m_dialog.m_hWnd == nullptr || m_dialog.state().ended) {
        setProperty("waiting", false);
    }
    // Every drawn dialog is synced, not only this one, so that changes a handler made to other
    // dialogs show as well.
    m_owner.syncAll();
}

// makeControl gives null for kinds without a drawn class, such as the dialog itself. Those get no
// widget and no map entry, so each sync() tries again.
void DialogWindow::build(WindowState& state) {
    std::unique_ptr<DrawnControl> made = makeControl(*this, state);
    if (made == nullptr) {
        return;
    }
    DrawnControl& c = *made;
    // The home place is the control's rectangle at the template's size; placeAtSize() stretches it
    // to the current size.
    c.home = state.kind == Kind::ListControl ? listPlace(state) : pixels(state.units);
    c.widget->setObjectName(QString::number(state.id));
    m_byState.emplace(&state, &c);
    // Only controls that take focus are watched, together with extra parts such as a list's
    // viewport, each mapped back to its control for eventFilter().
    if (c.takesFocus()) {
        c.widget->installEventFilter(this);
        m_byWidget.emplace(c.widget, &c);
        for (QObject* part : c.parts()) {
            part->installEventFilter(this);
            m_byWidget.emplace(part, &c);
        }
    }
    c.widget->setGeometry(placeAtSize(c.home, state.kind));
    c.widget->show();
    // The maps hold raw pointers to the control. Moving the unique_ptr into the vector leaves the
    // object where it is, so those pointers stay valid.
    m_controls.push_back(std::move(made));
}

void DialogWindow::sync() {
    if (m_dialog.m_hWnd == nullptr) {
        return;
    }
    // While this is set, input() ignores the signals that the widget changes below cause, and
    // eventFilter() does not take focus events as the person's choice.
    m_syncing = true;
    WindowState& w = m_dialog.state();
    if (windowTitle() != qt(w.text)) {
        setWindowTitle(qt(w.text));
    }
    // Rebuilt each time, so an up-down whose buddy or style changed is picked up; only up-downs
    // with arrow keys and a buddy are entered.
    m_spinners.clear();
    // Controls made since the last sync get their widgets here, before the controls sync, so they
    // show their state at once.
    for (const auto& child : w.children) {
        if (m_byState.count(child.get()) == 0) {
            build(*child);
        }
        if (child->kind == Kind::UpDown && (child->style & UDS_ARROWKEYS) != 0 &&
            child->buddy != nullptr) {
            m_spinners.emplace(child->buddy, child.get());
        }
    }
    for (std::size_t k = 0; k < m_controls.size(); ++k) {
        m_controls[k]->sync();
    }
    // Focus comes last, once every widget exists and has been enabled or disabled.
    syncFocus();
    m_syncing = false;
}

// A needed width up to the home width changes nothing. Otherwise the dialog's home width is scaled
// by needed over the list's home width, rounding up: a list 200 wide in a dialog 400 wide that
// needs 260 gives 400 × 260 / 200 = 520. The product is taken in long long so that large widths do
// not overflow.
void DialogWindow::widenFor(QWidget& list, const QRect& home, int needed) {
    if (needed <= home.width()) {
        return;
    }
    // The dialog widens until the list, which stretches with it, holds them.
    const int homeWidth = std::max(1, home.width());
    int wide = static_cast<int>(
        (static_cast<long long>(m_homeSize.width()) * needed + homeWidth - 1) / homeWidth);
    // Up to four tries, each laying out again and checking the list's real width. The minimum
    // width only grows and the window only widens.
    for (int k = 0; k < 4; ++k) {  // a pixel more where the places round down
        if (wide > minimumWidth()) {
            setMinimumWidth(wide);
        }
        if (width() < wide) {
            resize(wide, height());
        }
        layOut();
        if (list.width() >= needed) {
            break;
        }
        ++wide;
    }
}

// Edges are scaled by the current size over the home size, horizontally for every kind. With home
// size 400 × 300 drawn at 600 × 450, home left 100 and width 50 become left 150 and width 75; a
// button at top 40 with height 20 moves to top 60 and keeps height 20, while the bottom of a list
// box scales too.
QRect DialogWindow::placeAtSize(const QRect& home, Kind kind) const {
    const int w = std::max(1, m_homeSize.width());
    const int h = std::max(1, m_homeSize.height());
    const int left = mulDiv(home.left(), width(), w);
    const int right = mulDiv(home.left() + home.width(), width(), w);
    const int top = mulDiv(home.top(), height(), h);
    const bool tall =
        kind == Kind::GroupBox || kind == Kind::ListControl || kind == Kind::ListBox;
    const int bottom = tall ? mulDiv(home.top() + home.height(), height(), h) : top + home.height();
    return QRect(left, top, right - left, bottom - top);
}

// Only widgets whose place changed are moved.
void DialogWindow::layOut() {
    for (const auto& c : m_controls) {
        const QRect place = placeAtSize(c->home, c->state.kind);
        if (c->widget->geometry() != place) {
            c->widget->setGeometry(place);
        }
    }
}

// The base handler runs first, then every control is placed again for the new size.
void DialogWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    layOut();
}

// Acts only when the framework's focus changed since it was last shown, so a person's focus is not
// taken back on every sync. The shown focus is recorded even when there is no widget or it is
// disabled, so such a focus is not tried again.
void DialogWindow::syncFocus() {
    WindowState* focus = m_dialog.state().focus;
    if (focus == m_shownFocus) {
        return;
    }
    m_shownFocus = focus;
    const auto found = m_byState.find(focus);
    if (found != m_byState.end() && found->second->widget->isEnabled()) {
        found->second->widget->setFocus(Qt::OtherFocusReason);
    }
}

// Enter and Escape go to the framework's dialog in place of QDialog's handling; every other key
// takes QDialog's usual path.
void DialogWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            input([&] { mfcmodal::pressEnter(m_dialog); });
            return;
        case Qt::Key_Escape:
            input([&] { mfcmodal::pressEscape(m_dialog); });
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

void DialogWindow::closeEvent(QCloseEvent* event) {
    event->ignore();  // the dialog decides whether it closes
    input([&] { mfcmodal::pressEscape(m_dialog); });
}

// Replaces QDialog::reject(), which would hide the window, with the same Escape input.
void DialogWindow::reject() {
    input([&] { mfcmodal::pressEscape(m_dialog); });
}

// Events of objects that are not watched go to QDialog as usual.
bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
    const auto found = m_byWidget.find(watched);
    if (found == m_byWidget.end()) {
        return QDialog::eventFilter(watched, event);
    }
    DrawnControl& c = *found->second;
    // The focus is where a person clicks, types or tabs to: the framework's follows.
    const QEvent::Type type = event->type();
    // Only the control's own widget counts, not its parts, and the focus change that syncFocus()
    // causes during sync is ignored. m_shownFocus is set as well, so the next syncFocus() does not
    // move the focus back.
    if ((type == QEvent::FocusIn || type == QEvent::MouseButtonPress ||
         type == QEvent::KeyPress) &&
        !m_syncing && watched == c.widget) {
        m_dialog.state().focus = &c.state;
        m_shownFocus = &c.state;
    }
    // The control's own filter may consume the event; otherwise QDialog's filter decides.
    return c.filter(watched, event) || QDialog::eventFilter(watched, event);
}

}  // namespace mfc_view
