#pragma once

// A person at the drawn dialogs: the steps a test gives run one at a time from Qt's
// event loop while the dialogs run, each once the window it names waits for input (a
// dialog by its template id, or a message box). Input goes through Qt Test's
// simulated mouse and keys, so it takes the way a person's input takes.
//
// A step whose window does not come within the patience fails the test, and the
// person then presses Escape on whatever is open until the dialogs have ended.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "mfc_view.h"

namespace drawn {

// Draws offscreen unless the environment names a platform; call before the first
// dialog of the process.
inline void useOffscreenDisplay() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

// A window activated takes the keyboard focus; well within this on a loaded machine.
constexpr int kFocusPatienceMs = 10000;

inline std::string where(QWidget* widget) {
    return widget == nullptr ? std::string("nowhere")
                             : "at " + widget->objectName().toStdString() + " of window " +
                                   widget->window()->objectName().toStdString();
}

// The control of the window that has the keyboard focus, once the window has it: a
// dialog just opened takes it when it is activated, which can come before or after it
// waits for input. Null, and the test fails, when the focus never comes.
inline QWidget* focusIn(QWidget& window) {
    const auto inWindow = [&] {
        QWidget* focus = QApplication::focusWidget();
        return focus != nullptr && focus->window() == &window;
    };
    if (!QTest::qWaitFor(inWindow, kFocusPatienceMs)) {
        ADD_FAILURE() << "the keyboard focus never came to window "
                      << window.objectName().toStdString() << ": it is "
                      << where(QApplication::focusWidget()) << ", the active window "
                      << where(QApplication::activeWindow());
        return nullptr;
    }
    return QApplication::focusWidget();
}

inline QWidget& control(QWidget& window, int id) {
    QWidget* widget = window.findChild<QWidget*>(QString::number(id));
    if (widget == nullptr) {
        ADD_FAILURE() << "window " << window.objectName().toStdString() << " has no control "
                      << id;
        return window;
    }
    return *widget;
}

inline void click(QWidget& window, int id) {
    QWidget& button = control(window, id);
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
}

// Replaces an edit's text by typing: a click into it, select all, then the characters.
inline void type(QWidget& window, int id, const QString& text) {
    QWidget& edit = control(window, id);
    QTest::mouseClick(&edit, Qt::LeftButton, {}, edit.rect().center());
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) {
        QTest::keyClick(&edit, Qt::Key_Delete);
    } else {
        QTest::keyClicks(&edit, text);
    }
}

// A key pressed in the control, after a click into it gave it the focus.
inline void key(QWidget& window, int id, Qt::Key pressed) {
    QWidget& widget = control(window, id);
    QTest::mouseClick(&widget, Qt::LeftButton, {}, widget.rect().center());
    QTest::keyClick(&widget, pressed);
}

// Picks a drop-down list's entry with the keys: Home, then Down.
inline void pick(QWidget& window, int id, const QString& entry) {
    auto* box = qobject_cast<QComboBox*>(&control(window, id));
    if (box == nullptr) {
        ADD_FAILURE() << "control " << id << " is no drop-down list";
        return;
    }
    const int index = box->findText(entry, Qt::MatchExactly);
    if (index < 0) {
        std::string entries;
        for (int k = 0; k < box->count(); ++k) {
            entries += " \"" + box->itemText(k).toStdString() + "\"";
        }
        ADD_FAILURE() << "drop-down list " << id << " has no entry \"" << entry.toStdString()
                      << "\", only" << entries;
        return;
    }
    box->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(box, Qt::Key_Home);
    for (int k = 0; k < index; ++k) {
        QTest::keyClick(box, Qt::Key_Down);
    }
}

// The mouse on the row of a report list whose first column reads text.
inline void clickRow(QWidget& window, int id, const QString& text, bool twice = false) {
    auto* table = qobject_cast<QTableWidget*>(&control(window, id));
    if (table == nullptr) {
        ADD_FAILURE() << "control " << id << " is no report list";
        return;
    }
    const QList<QTableWidgetItem*> found = table->findItems(text, Qt::MatchExactly);
    if (found.isEmpty()) {
        ADD_FAILURE() << "list " << id << " has no row " << text.toStdString();
        return;
    }
    table->scrollToItem(found.front());
    const QPoint at = table->visualItemRect(found.front()).center();
    QWidget* viewport = table->viewport();
    auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    if (twice) {
        send(QEvent::MouseButtonDblClick, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
    }
}

// The message box's button of that answer.
inline void answer(QMessageBox& box, QMessageBox::StandardButton button) {
    QAbstractButton* b = box.button(button);
    if (b == nullptr) {
        ADD_FAILURE() << "message box \"" << box.text().toStdString() << "\" has no such button";
        box.reject();
        return;
    }
    QTest::mouseClick(b, Qt::LeftButton);
}

class Person {
  public:
    static constexpr unsigned kMessageBox = 0;

    // A step at the dialog of the template once it waits for input.
    Person& at(unsigned templateId, std::function<void(QWidget&)> act) {
        m_steps.push_back(Step{templateId, std::move(act), {}});
        return *this;
    }
    // A step at the message box that is open, which must read text.
    Person& atMessageBox(const std::string& text, std::function<void(QMessageBox&)> act) {
        m_steps.push_back(Step{kMessageBox, {}, [text, act](QMessageBox& box) {
                                   EXPECT_EQ(box.text().toStdString(), text);
                                   act(box);
                               }});
        return *this;
    }

    // Starts; the steps run once the dialogs run (call before DoModal).
    void start(int patienceMs = 10000) {
        ASSERT_TRUE(mfcview::start()) << "the dialogs cannot be drawn here";
        m_patience = patienceMs;
        m_clock.start();
        schedule();
    }
    std::size_t left() const { return m_steps.size(); }

  private:
    struct Step {
        unsigned window;
        std::function<void(QWidget&)> act;
        std::function<void(QMessageBox&)> answer;
    };

    void schedule() {
        QTimer::singleShot(2, &m_context, [this] { tick(); });
    }

    static std::string describe(QWidget* active) {
        if (active == nullptr) {
            return "no window";
        }
        if (auto* box = qobject_cast<QMessageBox*>(active)) {
            return "message box \"" + box->text().toStdString() + "\"";
        }
        return "window " + active->objectName().toStdString() +
               (active->property("waiting").toBool() ? " (waiting)" : "");
    }

    void tick() {
        QWidget* active = QApplication::activeModalWidget();
        if (m_giveUp) {
            if (active != nullptr) {
                schedule();
                if (auto* dialog = qobject_cast<QDialog*>(active)) {
                    dialog->reject();
                }
            }
            return;
        }
        if (m_steps.empty()) {
            if (active != nullptr) {  // the dialogs wait for a step nobody gave
                schedule();
                if (m_clock.elapsed() > m_patience) {
                    ADD_FAILURE() << "no step left for " << describe(active);
                    m_giveUp = true;
                }
            }
            return;
        }
        schedule();  // ticks go on in whichever loop runs next, a nested one included
        const Step& next = m_steps.front();
        auto* box = qobject_cast<QMessageBox*>(active);
        const bool ready =
            active != nullptr && active->isVisible() &&
            (next.window == kMessageBox
                 ? box != nullptr
                 : active->objectName() == QString::number(next.window) &&
                       active->property("waiting").toBool());
        if (!ready) {
            if (m_clock.elapsed() > m_patience) {
                ADD_FAILURE() << "waited for "
                              << (next.window == kMessageBox
                                      ? std::string("a message box")
                                      : "dialog " + std::to_string(next.window))
                              << ", found " << describe(active) << "; " << m_steps.size()
                              << " steps left";
                m_steps.clear();
                m_giveUp = true;
            }
            return;
        }
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        m_clock.restart();  // a step that opens a dialog waits for the next one inside it
        if (step.window == kMessageBox) {
            step.answer(*box);
        } else {
            step.act(*active);
        }
        m_clock.restart();  // and the patience starts again once it is done
    }

    QObject m_context;  // its ticks end with the person
    std::deque<Step> m_steps;
    QElapsedTimer m_clock;
    int m_patience = 10000;
    bool m_giveUp = false;
};

}  // namespace drawn
