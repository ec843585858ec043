/*
 * Tests the scripted driver for modal dialogs. Actions queued with the mfctest calls, and answers
 * queued for message boxes, are taken in order by whichever dialog or box is running, nested ones
 * included. After a run, dialogsRun and messageBoxes report what happened. A faulty script throws
 * ScriptError with a message naming the dialog and control, and unwinding closes every dialog.
 * DriverTest::SetUp defines the outer template, with Add and a disabled Delete, and the inner
 * template, which has one edit.
 */
#include "mfc_driver.h"

#include <gtest/gtest.h>

#include <thread>

#include "DialogFixture.h"
#include "ThrowAssert.h"

namespace {

using mfc_testing::DialogTest;
using korvtest::expectThrowWhat;
using mfc_testing::withButtons;

// Template ids of the outer and inner dialogs; SetUp gives each its controls.
constexpr UINT kOuter = 400;
constexpr UINT kInner = 401;

// An inner dialog that asks before it closes.
class InnerDialog : public CDialog {
  public:
    InnerDialog() : CDialog(kInner) {}
    // Closes only on a Yes answer. On No the dialog stays up, so the script must click OK again,
    // which asks again and takes the next queued answer.
    void OnOK() override {
        if (AfxMessageBox("Delete 'P1'?", MB_YESNO) == IDYES) {
            CDialog::OnOK();
        }
    }
};

// An outer dialog whose "&Add" runs the inner dialog and notes the result.
class OuterDialog : public CDialog {
  public:
    OuterDialog() : CDialog(kOuter) {}
    std::vector<INT_PTR> results;

  private:
    // Records the inner dialog's result, then shows an information box that no script answers; the
    // test expects such a box to come back as IDOK.
    afx_msg void OnAdd() {
        InnerDialog inner;
        results.push_back(inner.DoModal());
        AfxMessageBox("added", MB_ICONINFORMATION);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(OuterDialog, CDialog)
ON_BN_CLICKED(7, &OuterDialog::OnAdd)
END_MESSAGE_MAP()

class DriverTest : public DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        // Add (7) runs the inner dialog. Delete (4) is disabled, so clicking it is a script error.
        // The inner template holds only edit 1013.
        define(withButtons(kOuter, "Outer",
                           {{7, ControlKind::PushButton, "&Add"},
                            {4, ControlKind::PushButton, "&Delete", WS_DISABLED}}));
        define(withButtons(kInner, "Inner", {{1013, ControlKind::Edit, ""}}));
    }
};

// Trace: Add opens the inner dialog and P1 is set. OK asks and gets No, OK asks again and gets
// Yes, the inner dialog ends as IDOK and "added" shows. The second Add's inner dialog is ended by
// Escape as IDCANCEL, "added" shows again, and Cancel ends the outer dialog.
TEST_F(DriverTest, NestedDialogRunsTheNextActions) {
    mfctest::expectDialog(kOuter);
    mfctest::click(7);
    mfctest::expectDialog(kInner);  // taken by the inner dialog
    mfctest::setText(1013, "P1");
    mfctest::click(IDOK);
    mfctest::answerMessageBox(IDNO, "Delete 'P1'?");  // stays open
    // Answers go to message boxes in order: the first question gets No, the one raised by the
    // second OK gets Yes.
    mfctest::answerMessageBox(IDYES);
    mfctest::click(IDOK);
    mfctest::expectDialog(kOuter);  // back in the outer dialog
    mfctest::click(7);
    // Escape ends the second inner dialog as Cancel, which results records second.
    mfctest::pressEscape();
    mfctest::click(IDCANCEL);
    OuterDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.results, (std::vector<INT_PTR>{IDOK, IDCANCEL}));
    // Both queues must be drained: every queued action and answer was used.
    EXPECT_EQ(mfctest::pendingActions(), 0u);
    EXPECT_EQ(mfctest::pendingAnswers(), 0u);

    auto runs = mfctest::dialogsRun();
    // Runs are listed in the order they started: the outer dialog first although it ended last,
    // then the two inner ones.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].templateId, kOuter);
    EXPECT_EQ(runs[0].result, IDCANCEL);
    EXPECT_EQ(runs[1].templateId, kInner);
    EXPECT_EQ(runs[1].result, IDOK);
    EXPECT_EQ(runs[2].result, IDCANCEL);

    auto boxes = mfctest::messageBoxes();
    // Four boxes: the inner dialog's two questions and one "added" after each inner run. Each box
    // records the dialog that was running when it appeared.
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].text, "Delete 'P1'?");
    EXPECT_EQ(boxes[0].type, MB_YESNO);
    EXPECT_EQ(boxes[0].answer, IDNO);
    EXPECT_EQ(boxes[0].dialogId, kInner);
    EXPECT_EQ(boxes[1].answer, IDYES);
    EXPECT_EQ(boxes[2].text, "added");  // unanswered OK box: IDOK
    EXPECT_EQ(boxes[2].caption, "");  // the box names no application
    EXPECT_EQ(boxes[2].type, MB_ICONINFORMATION);
    EXPECT_EQ(boxes[2].answer, IDOK);
    EXPECT_EQ(boxes[2].dialogId, kOuter);
    EXPECT_EQ(boxes[3].text, "added");  // after the cancelled inner dialog
    EXPECT_EQ(mfctest::activeDialog(), nullptr);
}

// Each case queues a faulty script, runs the outer dialog and expects a ScriptError with exactly
// that text. The first case queues nothing, so the outer dialog's first wait for an action fails.
TEST_F(DriverTest, ScriptErrorsNameTheProblem) {
    struct Case {
        std::function<void()> queue;
        const char* text;
    } cases[] = {
        {[] {}, "no queued action left for dialog 400 \"Outer\""},
        {[] { mfctest::click(4); },  // disabled
         "click: control 4 of dialog 400 \"Outer\" is disabled or hidden"},
        {[] { mfctest::click(99); }, "click: dialog 400 \"Outer\" has no control 99"},
        {[] { mfctest::setText(7, "x"); },
         "setText: control 7 of dialog 400 \"Outer\" is a push button, not an edit"},
        {[] { mfctest::expectDialog(kInner); },
         "expected dialog 401, running dialog 400 \"Outer\""},
        {[] {
             mfctest::click(7);
             mfctest::click(IDOK);  // the inner dialog asks Yes/No without an answer
         },
         "message box \"Delete 'P1'?\" has no queued answer"},
        {[] {
             mfctest::click(7);
             // IDOK's value is 1, hence "answer 1" in the expected message.
             mfctest::answerMessageBox(IDOK);  // no OK button on a Yes/No box
             mfctest::click(IDOK);
         },
         "message box \"Delete 'P1'?\" has no button for the answer 1"},
        {[] {
             mfctest::click(7);
             // The queued text is checked against the box actually shown, so this answer is
             // refused.
             mfctest::answerMessageBox(IDYES, "Delete 'P2'?");
             mfctest::click(IDOK);
         },
         "message box \"Delete 'P1'?\" where \"Delete 'P2'?\" was expected"},
    };
    for (const auto& c : cases) {
        // Clears the queues and records left by the previous case, whose script the throw cut
        // short.
        mfctest::reset();
        c.queue();
        OuterDialog dialog;
        expectThrowWhat<mfctest::ScriptError>([&] { dialog.DoModal(); }, c.text);
        // Unwinding closed every dialog.
        EXPECT_EQ(mfctest::activeDialog(), nullptr) << c.text;
        // The dialog object's handle must be null again once the exception has left DoModal.
        EXPECT_EQ(dialog.m_hWnd, nullptr) << c.text;
    }
}

// With no dialog running, boxes still take queued answers and record dialogId 0. A box with no
// queued answer returns IDOK, and reset empties the records.
TEST_F(DriverTest, MessageBoxOutsideAnyDialog) {
    mfctest::answerMessageBox(IDCANCEL);
    EXPECT_EQ(AfxMessageBox("Save?", MB_OKCANCEL | MB_ICONQUESTION), IDCANCEL);
    EXPECT_EQ(AfxMessageBox("done"), IDOK);
    auto boxes = mfctest::messageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].type, MB_OKCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(boxes[0].dialogId, 0u);
    EXPECT_EQ(boxes[1].answer, IDOK);
    mfctest::reset();
    EXPECT_TRUE(mfctest::messageBoxes().empty());
}

TEST_F(DriverTest, SendMessageActionAndEnterOnFocusedButton) {
    class Counting : public CDialog {
      public:
        Counting() : CDialog(kOuter) {}
        int adds = 0;
        // Counts command 7 and swallows it; every other message goes on to CDialog.
        LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override {
            if (message == WM_COMMAND && LOWORD(w) == 7) {
                ++adds;
                return 0;
            }
            return CDialog::WindowProc(message, w, l);
        }
    };
    // Queued as an action of its own: the command reaches WindowProc directly, the first of the
    // two counted adds.
    mfctest::sendMessage(WM_COMMAND, MAKEWPARAM(7, BN_CLICKED));
    // inspect runs the lambda on the running dialog as one script step, here to move the focus
    // before Enter.
    mfctest::inspect([](mfctest::DialogView& v) { v.dialog().GetDlgItem(7)->SetFocus(); });
    mfctest::pressEnter();  // Enter on a focused push button clicks it
    mfctest::inspect([](mfctest::DialogView& v) { v.dialog().GetDlgItem(IDCANCEL)->SetFocus(); });
    // Enter on the focused Cancel ends the dialog as IDCANCEL.
    mfctest::pressEnter();
    Counting dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.adds, 2);
}

// A click queued on the test thread is taken by a dialog run on a worker thread. The join comes
// before result is read, since the worker writes it.
TEST_F(DriverTest, DialogOnAnotherThreadTakesTheQueue) {
    mfctest::click(IDOK);
    INT_PTR result = 0;
    std::thread worker([&] {
        CDialog dialog(kInner);
        result = dialog.DoModal();
    });
    worker.join();
    EXPECT_EQ(result, IDOK);
}

}  // namespace
