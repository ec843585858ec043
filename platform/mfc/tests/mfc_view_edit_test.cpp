// The drawn view's edits (offscreen): the editing keys and the mouse act as in a plain
// Qt line edit, the framework's text and selection follow what the person did, and the
// modal loop's refresh after each input never moves the caret. Each key is a step of
// its own, so that the dialog's loop runs between them as it does for a person.
#include "mfc_view.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DrawnPerson.h"
#include "mfc.h"
#include "mfc_modal.h"
#include "win32_control.h"

namespace {

// Module name the Probe template is registered under; the handle that registerModule returns
// becomes the resource handle in each test.
constexpr const char* kModule = "view-edit.dll";
constexpr UINT kProbe = 501;
// Control ids: two edits, a label, and three buttons whose handlers change the dialog from the
// program's side.
constexpr int kName = 1008;
constexpr int kOther = 1009;
constexpr int kLabel = 1010;
constexpr int kSet = 7;
constexpr int kSelect = 8;
constexpr int kElsewhere = 9;

class Probe : public CDialog {
  public:
    Probe() : CDialog(kProbe) {}

  private:
    // Text set by the program; the test expects the caret at its end, (10, 10) for "Programmed".
    afx_msg void OnSet() { SetDlgItemText(kName, "Programmed"); }
    // Moves the focus to the name edit; the test expects all of its text to be selected, (0, 10).
    afx_msg void OnSelect() { GotoDlgCtrl(GetDlgItem(kName)); }
    // Changes only the label, so the dialog refreshes without touching the edit's text.
    afx_msg void OnElsewhere() { SetDlgItemText(kLabel, "changed"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Probe, CDialog)
ON_BN_CLICKED(kSet, &Probe::OnSet)
ON_BN_CLICKED(kSelect, &Probe::OnSelect)
ON_BN_CLICKED(kElsewhere, &Probe::OnElsewhere)
END_MESSAGE_MAP()

class DrawnEditTest : public ::testing::Test {
  protected:
    // Registers the template afresh after win32ctl::reset for every test and points the resource
    // handle at the module, keeping the old handle for TearDown.
    void SetUp() override {
        drawn::useOffscreenDisplay();
        win32ctl::reset();
        module = win32ctl::registerModule(kModule, {});
        previous = AfxGetResourceHandle();
        AfxSetResourceHandle(module);
        // kName has ES_AUTOHSCROLL and kOther does not. Both are Tab stops in this order, which
        // the Tab step of the second test relies on.
        AfxRegisterDialogTemplate(
            kModule,
            DialogTemplate{kProbe,
                           "Caret",
                           220,
                           150,
                           "MS Sans Serif",
                           8,
                           {{kName, ControlKind::Edit, "", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL,
                             {}, DialogUnits(7, 7, 120, 12)},
                            {kOther, ControlKind::Edit, "", WS_TABSTOP | WS_BORDER, {},
                             DialogUnits(7, 24, 120, 12)},
                            {kLabel, ControlKind::Label, "", SS_LEFT, {},
                             DialogUnits(7, 41, 120, 8)},
                            {kSet, ControlKind::PushButton, "&Set", WS_TABSTOP, {},
                             DialogUnits(150, 7, 50, 14)},
                            {kSelect, ControlKind::PushButton, "Se&lect", WS_TABSTOP, {},
                             DialogUnits(150, 24, 50, 14)},
                            {kElsewhere, ControlKind::PushButton, "&Elsewhere", WS_TABSTOP, {},
                             DialogUnits(150, 41, 50, 14)},
                            {IDCANCEL, ControlKind::PushButton, "Cancel", WS_TABSTOP, {},
                             DialogUnits(150, 130, 50, 14)}}});
    }
    // Restores the resource handle before reset, reversing SetUp.
    void TearDown() override {
        AfxSetResourceHandle(previous);
        win32ctl::reset();
    }

    HMODULE module = nullptr;
    HINSTANCE previous = nullptr;
};

// Dereferences the active dialog, so it can be used only while a dialog runs, that is, inside a
// person's step.
mfcmodal::DialogView framework() {
    return mfcmodal::DialogView(*mfcmodal::activeDialog());
}

// Looks a control up by id. If it is no QLineEdit, the failure is recorded and the window's first
// line edit is returned so the step can go on.
QLineEdit& lineEdit(QWidget& window, int id) {
    auto* edit = qobject_cast<QLineEdit*>(&drawn::control(window, id));
    EXPECT_NE(edit, nullptr) << "control " << id << " is no line edit";
    return edit != nullptr ? *edit : *window.findChild<QLineEdit*>();
}

// Start and end of the selection, the caret twice without one.
std::pair<int, int> selection(const QLineEdit& edit) {
    // Example: a caret at 2 with nothing selected gives (2, 2), the same form
    // framework().editSelection reports.
    if (edit.hasSelectedText()) {
        return {edit.selectionStart(), edit.selectionEnd()};
    }
    return {edit.cursorPosition(), edit.cursorPosition()};
}

// The plain Qt line edit that the drawn one is compared with: same font, size and
// text, in the same window, never taking the focus away from the drawn edit.
class PlainEdit : public QLineEdit {
  public:
    // Sits 4 pixels above the window's bottom with the drawn edit's x, width, height and font, so
    // a point taken from its caret falls at the same place in the drawn edit. NoFocus keeps the
    // focus in the drawn edit.
    explicit PlainEdit(QLineEdit& like) : QLineEdit(like.window()) {
        setObjectName("plain");
        setFont(like.font());
        setGeometry(like.x(), like.window()->height() - like.height() - 4, like.width(),
                    like.height());
        setFocusPolicy(Qt::NoFocus);
        show();
    }
    // Where a click lands between the characters before and after the place (moves
    // the caret there, which the click then does again).
    QPoint placeOf(int place) {
        // Moves this edit's own caret to place and returns the centre of the caret rectangle,
        // half-way up the edit.
        setCursorPosition(place);
        return QPoint(cursorRect().center().x(), height() / 2);
    }
};

// One thing a person does in an edit.
struct Act {
    // Key sends one key with modifiers, Text a run of key clicks, Click and DoubleClick a
    // left-button click at the point found for place.
    enum Kind { Key, Text, Click, DoubleClick } kind;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text;
    int place = 0;  // a click: the caret's place it aims at
};
// Each builder fills only the fields its kind uses; the rest keep neutral values.
Act key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    return Act{Act::Key, k, m, {}, 0};
}
Act text(const char* t) {
    return Act{Act::Text, Qt::Key_unknown, Qt::NoModifier, QString(t), 0};
}
Act click(int place) {
    return Act{Act::Click, Qt::Key_unknown, Qt::NoModifier, {}, place};
}
Act doubleClick(int place) {
    return Act{Act::DoubleClick, Qt::Key_unknown, Qt::NoModifier, {}, place};
}

// The point at matters only for the two mouse kinds.
void perform(QLineEdit& edit, const Act& act, QPoint at) {
    switch (act.kind) {
        case Act::Key:
            QTest::keyClick(&edit, act.key, act.modifiers);
            break;
        case Act::Text:
            QTest::keyClicks(&edit, act.text);
            break;
        case Act::Click:
            QTest::mouseClick(&edit, Qt::LeftButton, {}, at);
            break;
        case Act::DoubleClick:
            QTest::mouseDClick(&edit, Qt::LeftButton, {}, at);
            break;
    }
}

// One scenario: start is set in both edits, each act runs as its own step, and result is the text
// both edits must end with.
struct EditCase {
    const char* name;
    const char* start;  // typed first: the caret then stands at its end
    std::vector<Act> acts;
    const char* result;
};

// For each case, one step sets the start text, one step per act sends it to both edits alike, and
// a last step compares both edits and the framework's copy. Example: "Left, then Shift+Home" on
// Gear puts the caret at 3, then selects 0..3 with the text unchanged.
TEST_F(DrawnEditTest, EditingKeysAndTheMouseActAsInAPlainLineEdit) {
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const std::vector<EditCase> cases = {
        {"a click between two letters, then a letter", "Gear", {click(1), text("X")}, "GXear"},
        {"select all, then a digit", "12", {key(Qt::Key_A, ctrl), text("7")}, "7"},
        {"Home, then a letter", "Gear", {key(Qt::Key_Home), text("X")}, "XGear"},
        {"Left, then Shift+Home", "Gear", {key(Qt::Key_Left), key(Qt::Key_Home, shift)}, "Gear"},
        {"Home, Shift+Right twice", "Gear",
         {key(Qt::Key_Home), key(Qt::Key_Right, shift), key(Qt::Key_Right, shift)}, "Gear"},
        {"Shift+Left twice, then letters replace the selection", "Gear",
         {key(Qt::Key_Left, shift), key(Qt::Key_Left, shift), text("ms")}, "Gems"},
        {"Left twice, then Backspace", "Gear",
         {key(Qt::Key_Left), key(Qt::Key_Left), key(Qt::Key_Backspace)}, "Gar"},
        {"Home, then Delete", "Gear", {key(Qt::Key_Home), key(Qt::Key_Delete)}, "ear"},
        {"Shift+End from the middle, then Delete", "Bracket",
         {key(Qt::Key_Home), key(Qt::Key_Right), key(Qt::Key_Right), key(Qt::Key_End, shift),
          key(Qt::Key_Delete)},
         "Br"},
        {"End after a click, then a letter", "Gear", {click(2), key(Qt::Key_End), text("s")},
         "Gears"},
        {"cut the first letter, paste it at the end", "Gear",
         {key(Qt::Key_Home), key(Qt::Key_Right, shift), key(Qt::Key_X, ctrl), key(Qt::Key_End),
          key(Qt::Key_V, ctrl)},
         "earG"},
        {"copy all, paste after it", "Gear",
         {key(Qt::Key_A, ctrl), key(Qt::Key_C, ctrl), key(Qt::Key_End), key(Qt::Key_V, ctrl)},
         "GearGear"},
        {"a double-click selects a word, letters replace it", "Big Gear",
         {doubleClick(6), text("Bolt")}, "Big Bolt"},
    };

    std::unique_ptr<PlainEdit> plain;
    drawn::Person person;
    for (const EditCase& c : cases) {
        person.at(kProbe, [&c, &plain](QWidget& w) {
            QLineEdit& edit = lineEdit(w, kName);
            // Made in the first step and kept for all cases, because it needs the running window
            // as its parent.
            if (!plain) {
                plain = std::make_unique<PlainEdit>(edit);
            }
            // type leaves the caret at the end of the start text, and setText does the same in the
            // plain edit. Both begin alike, e.g. caret 4 after Gear.
            drawn::type(w, kName, QString(c.start));
            plain->setText(QString(c.start));
        });
        for (const Act& act : c.acts) {
            person.at(kProbe, [&act, &plain](QWidget& w) {
                QLineEdit& edit = lineEdit(w, kName);
                const bool mouse = act.kind == Act::Click || act.kind == Act::DoubleClick;
                // The click point comes from the plain edit and is used for both edits, which
                // relies on their shared font and size.
                const QPoint at = mouse ? plain->placeOf(act.place) : QPoint();
                perform(*plain, act, at);
                perform(edit, act, at);
            });
        }
        person.at(kProbe, [&c, &plain](QWidget& w) {
            SCOPED_TRACE(c.name);
            const QLineEdit& edit = lineEdit(w, kName);
            EXPECT_EQ(plain->text().toStdString(), c.result);
            EXPECT_EQ(edit.text().toStdString(), c.result);
            EXPECT_EQ(edit.cursorPosition(), plain->cursorPosition());
            EXPECT_EQ(selection(edit), selection(*plain));
            EXPECT_EQ(edit.selectedText(), plain->selectedText());
            // The framework's text and selection must follow the widget after the acts, and the
            // focus must still be on kName.
            EXPECT_EQ(framework().text(kName), c.result);
            EXPECT_EQ(framework().editSelection(kName), selection(edit));
            EXPECT_EQ(framework().focusId(), kName);
        });
    }
    person.at(kProbe, [&plain](QWidget& w) {
        // The plain edit is a child of the dialog window. Deleting it here, while the window
        // exists, keeps it from being deleted a second time after the window has deleted its
        // children.
        plain.reset();
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    // DoModal returns after the last step's Escape; left() of 0 means every step was taken.
    person.start();
    Probe dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(person.left(), 0u);
}

// Trace on Bracket: Home, Right and Shift+Right select (1, 2). Clicking Elsewhere takes the focus,
// so the selection goes and the caret stays at 2. Set gives "Programmed" with the caret at 10.
// Select selects all, (0, 10). Tab into kOther selects Edge, (0, 4).
TEST_F(DrawnEditTest, TheProgramsTextPutsTheCaretAtItsEndAndOnlyItsChangesMoveIt) {
    drawn::Person person;
    person
        .at(kProbe, [](QWidget& w) { drawn::type(w, kName, "Bracket"); })
        .at(kProbe,
            [](QWidget& w) {
                QLineEdit& edit = lineEdit(w, kName);
                QTest::keyClick(&edit, Qt::Key_Home);
                QTest::keyClick(&edit, Qt::Key_Right);
                QTest::keyClick(&edit, Qt::Key_Right, Qt::ShiftModifier);
            })
        .at(kProbe,
            [](QWidget& w) {
                // A change elsewhere refreshes the dialog: the caret stays. (The click
                // takes the focus, and a line edit drops its selection with it.)
                EXPECT_EQ(framework().editSelection(kName), std::make_pair(1, 2));
                // The refresh after this click must not move the caret, which the next step
                // checks.
                drawn::click(w, kElsewhere);
            })
        .at(kProbe,
            [](QWidget& w) {
                const QLineEdit& edit = lineEdit(w, kName);
                EXPECT_EQ(framework().text(kLabel), "changed");
                EXPECT_EQ(edit.text().toStdString(), "Bracket");
                EXPECT_EQ(edit.cursorPosition(), 2);
                EXPECT_EQ(framework().editSelection(kName), std::make_pair(2, 2));
                // Set replaces the text from the program's side, the only change expected to move
                // the caret.
                drawn::click(w, kSet);
            })
        .at(kProbe,
            [](QWidget& w) {
                const QLineEdit& edit = lineEdit(w, kName);
                EXPECT_EQ(edit.text().toStdString(), "Programmed");
                EXPECT_EQ(selection(edit), std::make_pair(10, 10));
                EXPECT_EQ(framework().editSelection(kName), std::make_pair(10, 10));
                drawn::click(w, kSelect);
            })
        .at(kProbe,
            [](QWidget& w) {
                const QLineEdit& edit = lineEdit(w, kName);
                EXPECT_TRUE(edit.hasFocus());
                EXPECT_EQ(edit.selectedText().toStdString(), "Programmed");
                EXPECT_EQ(framework().editSelection(kName), std::make_pair(0, 10));
                // Gives kOther text, so the Tab into it has something to select.
                drawn::type(w, kOther, "Edge");
            })
        .at(kProbe,
            [](QWidget& w) {
                // Tab into an edit selects its text, in the widget and the framework.
                QLineEdit& edit = lineEdit(w, kName);
                // The click puts the focus in kName, so Tab moves to kOther, the next stop in
                // template order.
                QTest::mouseClick(&edit, Qt::LeftButton, {}, edit.rect().center());
                QTest::keyClick(&edit, Qt::Key_Tab);
            })
        .at(kProbe,
            [](QWidget& w) {
                const QLineEdit& other = lineEdit(w, kOther);
                EXPECT_TRUE(other.hasFocus());
                EXPECT_EQ(other.selectedText().toStdString(), "Edge");
                EXPECT_EQ(framework().focusId(), kOther);
                EXPECT_EQ(framework().editSelection(kOther), std::make_pair(0, 4));
                // Escape sent to the window ends the dialog as Cancel.
                QTest::keyClick(&w, Qt::Key_Escape);
            });
    person.start();
    Probe dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(person.left(), 0u);
}

}  // namespace
