// The controls of a drawn dialog: one class per kind of control (DrawnControls.cpp),
// each the one home of what its kind shows and of the input it passes on.
#pragma once

#include <QRect>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "DialogWindow.h"

class QEvent;
class QObject;
class QWidget;

namespace mfc_view {


inline QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

inline int mulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    return static_cast<int>((product + (product >= 0 ? denominator / 2 : -denominator / 2)) /
                            denominator);
}

// The list dialogs give their list's rectangle and column widths in the pixels of the
// platform's base units of their font, 6 by 13 for MS Sans Serif 8: the drawn list
// scales them by the base units of the font it is drawn with.
constexpr int kListBaseX = 6;
constexpr int kListBaseY = 13;

// One control of a drawn dialog: its widget and its place at the template's size. Its
// class is the one home of what the kind shows (sync) and of the input it passes on:
// the widget's signals, and the events the window filters for it (filter). The widget
// is the only record of what it shows.
class DrawnControl {
  public:
    // Whether the person reaches the control with the keyboard: then its focus follows
    // theirs, and its focus policy the Tab stop.
    enum class Focus { Keyboard, None };
    DrawnControl(DialogWindow& window, mfc_detail::WindowState& shown, QWidget* made,
                 Focus focus)
        : state(shown), widget(made), m_window(window), m_focus(focus) {}
    virtual ~DrawnControl() = default;
    DrawnControl(const DrawnControl&) = delete;
    DrawnControl& operator=(const DrawnControl&) = delete;

    // Shows the framework's state, changing the widget only where it differs.
    virtual void sync() {
        if (widget->isEnabled() != state.enabled) {
            widget->setEnabled(state.enabled);
        }
        if (widget->isVisibleTo(&m_window) != state.visible) {
            widget->setVisible(state.visible);
        }
        if (takesFocus()) {
            followTabStop();  // each time: an up-down made after its buddy makes it a stop
        }
    }
    // An event of the widget (or of a part the control watches); true when it is taken.
    virtual bool filter(QObject*, QEvent*) { return false; }
    bool takesFocus() const { return m_focus == Focus::Keyboard; }
    // Parts of the widget whose events the control filters as well.
    virtual std::vector<QObject*> parts() const { return {}; }

    mfc_detail::WindowState& state;
    QWidget* const widget;
    QRect home;  // its place at the template's size

  protected:
    DialogWindow& window() const { return m_window; }
    CDialog& dialog() const { return m_window.dialog(); }
    int id() const { return state.id; }
    void input(const std::function<void()>& deliver) const { m_window.input(deliver); }

  private:
    // The widget's focus policy: a Tab stop or reached by a click only.
    void followTabStop() const {
        const Qt::FocusPolicy policy = m_window.tabStop(state) ? Qt::StrongFocus : Qt::ClickFocus;
        if (widget->focusPolicy() != policy) {
            widget->setFocusPolicy(policy);
        }
    }

    DialogWindow& m_window;
    const Focus m_focus;
};

// The control of the kind of `state`, its widget made in the window; null for a dialog.
std::unique_ptr<DrawnControl> makeControl(DialogWindow& window, mfc_detail::WindowState& state);

}  // namespace mfc_view
