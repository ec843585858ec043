/*
 * Exercises CDialog runs. The cases cover templates looked up in the current resource module,
 * OnInitDialog and OnOK overrides, focus and edit selection, GetDlgItemInt parsing, message maps
 * searched from the most derived class first, EndDialog during init, and how DoModal and
 * AfxMessageBox answer with no display and no test driver. EntryDialog is a small entry dialog
 * whose OnOK checks its fields and keeps the dialog open when it refuses them. BaseDialog and
 * DerivedDialog have overlapping maps. Driver steps are queued before DoModal, which plays them in
 * the running dialog.
 */
#include "mfc_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "DialogFixture.h"
#include "mfc_app.h"
#include "mfc_modal.h"
#include "ThrowAssert.h"

namespace {

using mfc_testing::DialogTest;
using korvtest::expectThrowWhat;
using mfc_testing::withButtons;

// The id of the entry template that CDialogTest::SetUp registers.
constexpr UINT kEntry = 300;

// A small entry dialog as the configuration dialogs write theirs: a name, a number, a
// sorted mode box; OK refuses names with spaces and numbers that are none.
class EntryDialog : public CDialog {
  public:
    EntryDialog() : CDialog(kEntry) {}
    // The fields are filled from the members. The mode is picked through a search that ignores
    // case, so "cycle" finds CYCLE. GotoDlgCtrl selects the whole name, and returning FALSE keeps
    // that focus.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        SetDlgItemText(1008, m_name);
        CString number;
        number.Format("%d", m_number);
        SetDlgItemText(1009, number);
        CComboBox& modes = *static_cast<CComboBox*>(GetDlgItem(1010));
        modes.SetCurSel(modes.FindStringExact(-1, "cycle"));
        GotoDlgCtrl(GetDlgItem(1008));
        return FALSE;
    }
    // Each refusal shows a message box, moves focus back to the bad field and returns without
    // CDialog::OnOK. The dialog stays open and the members keep their old values.
    void OnOK() override {
        CString name;
        GetDlgItemText(1008, name);
        if (std::string(name.GetString()).find(' ') != std::string::npos) {
            AfxMessageBox("Model name cannot contain spaces", MB_ICONEXCLAMATION);
            GotoDlgCtrl(GetDlgItem(1008));
            return;
        }
        BOOL translated = FALSE;
        // translated stays FALSE when the text has no leading number, as the cases of
        // DlgItemIntReadsLeadingNumber show.
        const int number = static_cast<int>(GetDlgItemInt(1009, &translated));
        if (!translated) {
            AfxMessageBox("Please enter an integer.", MB_ICONEXCLAMATION);
            GotoDlgCtrl(GetDlgItem(1009));
            return;
        }
        m_name = name;
        m_number = number;
        // The index is taken in sorted order: CYCLE is 0 and FMS is 1.
        m_mode = static_cast<CComboBox*>(GetDlgItem(1010))->GetCurSel();
        CDialog::OnOK();
    }
    CString m_name = "Line";
    int m_number = 4;
    int m_mode = -1;
    // Counted by OnModeChange on each CBN_SELCHANGE from box 1010.
    int m_selChanges = 0;

  private:
    afx_msg void OnModeChange() { ++m_selChanges; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(EntryDialog, CDialog)
ON_CBN_SELCHANGE(1010, &EntryDialog::OnModeChange)
END_MESSAGE_MAP()

class CDialogTest : public DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        define(withButtons(
            kEntry, "Add Model",
            {
                {1008, ControlKind::Edit, "", ES_AUTOHSCROLL},
                {1009, ControlKind::Edit, "", ES_NUMBER},
                {1010, ControlKind::ComboBox, "", CBS_DROPDOWNLIST | CBS_SORT, {"FMS", "CYCLE"}},
                {-1, ControlKind::GroupBox, "Model"},
                {1012, ControlKind::Label, "Model :"},
            }));
    }
};

TEST_F(CDialogTest, TemplateOnlyFromTheResourceSource) {
    // The process's own module holds no template 300, so DoModal returns -1 and no run is
    // recorded.
    AfxSetResourceHandle(GetModuleHandle(nullptr));
    EntryDialog dialog;
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_TRUE(mfctest::dialogsRun().empty());
    {
        // The scope makes the test module the resource source only until its end; the check after
        // the block shows the old handle restored.
        AfxResourceScope scope(module);
        EXPECT_EQ(AfxGetResourceHandle(), module);
        mfctest::click(IDCANCEL);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    EXPECT_EQ(AfxGetResourceHandle(), GetModuleHandle(nullptr));
    // Id 999 is not registered in the test module, so this DoModal also returns -1.
    CDialog unknown(999);
    AfxSetResourceHandle(module);
    EXPECT_EQ(unknown.DoModal(), -1);
}

TEST_F(CDialogTest, InitFocusAndTitle) {
    mfctest::inspect([](mfctest::DialogView& v) {
        EXPECT_EQ(v.title(), "Add Model");
        EXPECT_EQ(v.text(1008), "Line");
        EXPECT_EQ(v.text(1009), "4");
        EXPECT_EQ(v.text(1010), "CYCLE");  // found without regard to case
        EXPECT_EQ(v.items(1010), (std::vector<std::string>{"CYCLE", "FMS"}));
        EXPECT_EQ(v.focusId(), 1008);
        EXPECT_EQ(v.editSelection(1008), std::make_pair(0, 4));  // GotoDlgCtrl selects all
        EXPECT_EQ(v.text(1012), "Model :");
    });
    // Escape ends the run as Cancel, and EntryDialog::OnOK never runs.
    mfctest::pressEscape();
    EntryDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.m_name, "Line");  // Cancel takes nothing
}

TEST_F(CDialogTest, OkReadsTheFields) {
    mfctest::setText(1008, "Edge");
    mfctest::setText(1009, "17");
    // selectString picks the entry as a user would, so it sends one CBN_SELCHANGE. The SetCurSel
    // in OnInitDialog sent none.
    mfctest::selectString(1010, "FMS");
    mfctest::pressEnter();
    EntryDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_name, "Edge");
    EXPECT_EQ(dialog.m_number, 17);
    EXPECT_EQ(dialog.m_mode, 1);
    EXPECT_EQ(dialog.m_selChanges, 1);  // the user's pick, not the program's SetCurSel
    // The window is gone.
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    expectThrowWhat<std::logic_error>([&] { dialog.GetDlgItem(1010); },
                                      "window object used without a window");
    CComboBox unattached;
    expectThrowWhat<std::logic_error>([&] { unattached.GetCurSel(); },
                                      "window object used without a window");
}

TEST_F(CDialogTest, RefusedOkKeepsTheDialogOpen) {
    // The space makes OnOK refuse the name; focus goes back to it with all six characters
    // selected.
    mfctest::setText(1008, "Edge 2");
    mfctest::click(IDOK);
    mfctest::inspect([](mfctest::DialogView& v) {
        EXPECT_EQ(v.focusId(), 1008);
        EXPECT_EQ(v.editSelection(1008), std::make_pair(0, 6));
    });
    mfctest::setText(1008, "Edge2");
    // "x" has no digits, so the number is refused and focus moves to 1009.
    mfctest::setText(1009, "x");
    mfctest::click(IDOK);
    mfctest::inspect([](mfctest::DialogView& v) { EXPECT_EQ(v.focusId(), 1009); });
    mfctest::setText(1009, "3");
    mfctest::click(IDOK);
    EntryDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(mfctest::messageTexts(), (std::vector<std::string>{"Model name cannot contain spaces",
                                                                 "Please enter an integer."}));
    EXPECT_EQ(dialog.m_number, 3);
}

// Each case puts text into edit 1009 and reads it back with GetDlgItemInt.
TEST_F(CDialogTest, DlgItemIntReadsLeadingNumber) {
    struct Case {
        const char* text;
        BOOL isSigned;
        BOOL translated;
        int value;
    } cases[] = {
        {"42", TRUE, TRUE, 42},    {" -7", TRUE, TRUE, -7},
        {"12abc", TRUE, TRUE, 12}, {"", TRUE, FALSE, 0},  // no digits
        {"abc", TRUE, FALSE, 0},                          // no digits
        {"-7", FALSE, FALSE, 0},                          // a sign where none is allowed
    };
    for (const auto& c : cases) {
        mfctest::inspect([c](mfctest::DialogView& v) {
            v.dialog().SetDlgItemText(1009, c.text);
            // Starts at 99 so each case shows that the flag was written.
            BOOL translated = 99;
            UINT value = v.dialog().GetDlgItemInt(1009, &translated, c.isSigned);
            EXPECT_EQ(translated, c.translated) << c.text;
            EXPECT_EQ(static_cast<int>(value), c.value) << c.text;
        });
    }
    mfctest::click(IDCANCEL);
    CDialog dialog(kEntry);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(CDialogTest, WindowCallsOnControls) {
    mfctest::inspect([](mfctest::DialogView& v) {
        CWnd& d = v.dialog();
        CWnd* name = d.GetDlgItem(1008);
        EXPECT_EQ(v.focusId(), 1008);  // the first control got the focus
        EXPECT_EQ(name->GetParent(), &d);
        EXPECT_EQ(d.GetDlgItem(4242), nullptr);
        // EnableWindow returns the previous disabled state: FALSE while the edit was enabled, TRUE
        // after it had been disabled.
        EXPECT_EQ(name->EnableWindow(FALSE), FALSE);
        EXPECT_FALSE(v.enabled(1008));
        EXPECT_EQ(name->EnableWindow(TRUE), TRUE);
        CWnd* hadFocus = d.GetDlgItem(1009)->SetFocus();
        EXPECT_EQ(hadFocus, nullptr);  // disabling the focused name took its focus away
        EXPECT_EQ(v.focusId(), 1009);
        d.SetDlgItemText(1012, "Model #3 - 'Line'");
        EXPECT_EQ(v.text(1012), "Model #3 - 'Line'");
        CString label;
        // The return value is the length: "Model #3 - 'Line'" has 17 characters.
        EXPECT_EQ(d.GetDlgItemText(1012, label), 17);
        EXPECT_EQ(label, "Model #3 - 'Line'");
        expectThrowWhat<std::logic_error>([&] { d.SetDlgItemText(4242, "x"); },
                                          "SetDlgItemText: no control 4242");
    });
    mfctest::click(IDCANCEL);
    CDialog dialog(kEntry);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// Handlers of the base class's map run unless the derived map takes the message.
class BaseDialog : public CDialog {
  public:
    BaseDialog() : CDialog(kEntry) {}
    std::vector<std::string> calls;

  protected:
    // Label 1012 never sends this on its own; the test sends the WM_COMMAND directly.
    afx_msg void OnGroup() { calls.push_back("base 1012"); }
    afx_msg void OnModeChange() { calls.push_back("base mode"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(BaseDialog, CDialog)
ON_BN_CLICKED(1012, &BaseDialog::OnGroup)
ON_CBN_SELCHANGE(1010, &BaseDialog::OnModeChange)
END_MESSAGE_MAP()

class DerivedDialog : public BaseDialog {
  protected:
    afx_msg void OnModeChanged() { calls.push_back("derived mode"); }
    afx_msg void OnOkClicked() {
        calls.push_back("derived ok");
        EndDialog(77);
    }
    afx_msg LRESULT OnSent(WPARAM w, LPARAM l) {
        calls.push_back("sent " + std::to_string(w) + " " + std::to_string(l));
        return 5;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(DerivedDialog, BaseDialog)
ON_CBN_SELCHANGE(1010, &DerivedDialog::OnModeChanged)
ON_BN_CLICKED(IDOK, &DerivedDialog::OnOkClicked)
ON_MESSAGE(WM_USER + 1, &DerivedDialog::OnSent)
END_MESSAGE_MAP()

TEST_F(CDialogTest, MessageMapsMostDerivedFirst) {
    // The derived map has its own CBN_SELCHANGE entry for 1010, so only "derived mode" is logged,
    // not the base handler.
    mfctest::selectString(1010, "FMS");
    mfctest::inspect([](mfctest::DialogView& v) {
        EXPECT_EQ(v.dialog().SendMessage(WM_USER + 1, 3, 4), 5);
        // A message no map handles returns 0.
        EXPECT_EQ(v.dialog().SendMessage(WM_USER + 2, 3, 4), 0);  // no handler
        v.dialog().SendMessage(WM_COMMAND, MAKEWPARAM(1012, BN_CLICKED), 0);
    });
    mfctest::click(IDOK);
    DerivedDialog dialog;
    // The derived OK handler ends the run with 77 instead of IDOK.
    EXPECT_EQ(dialog.DoModal(), 77);
    EXPECT_EQ(dialog.calls,
              (std::vector<std::string>{"derived mode", "sent 3 4", "base 1012", "derived ok"}));
}

class EndAtOnce : public CDialog {
  public:
    EndAtOnce() : CDialog(kEntry) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        EndDialog(42);
        return TRUE;
    }
};

TEST_F(CDialogTest, EndDialogInInitNeedsNoAction) {
    EndAtOnce dialog;
    // No steps are queued; ending inside OnInitDialog finishes the run, and it is recorded once
    // with the result.
    EXPECT_EQ(dialog.DoModal(), 42);
    ASSERT_EQ(mfctest::dialogsRun().size(), 1u);
    EXPECT_EQ(mfctest::dialogsRun()[0].result, 42);
}

TEST_F(CDialogTest, DefaultFocusIsFirstEnabledControl) {
    // The label and the disabled edit are passed over, so the default focus lands on 1013.
    define(withButtons(301, "Focus",
                       {{-1, ControlKind::Label, "Name:"},
                        {1012, ControlKind::Edit, "", WS_DISABLED},
                        {1013, ControlKind::Edit, ""}}));
    mfctest::inspect([](mfctest::DialogView& v) { EXPECT_EQ(v.focusId(), 1013); });
    mfctest::pressEscape();
    CDialog dialog(301);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(CDialogTest, DuplicateControlIdRefused) {
    expectThrowWhat<std::invalid_argument>(
        [] {
            // A repeated control id is refused when the template is registered, before any dialog
            // runs.
            AfxRegisterDialogTemplate(
                mfc_testing::kModule,
                DialogTemplate(302, "Twice", 10, 10, "MS Sans Serif", 8,
                               {{5, ControlKind::Edit}, {5, ControlKind::PushButton, "x"}}));
        },
        "AfxRegisterDialogTemplate: template 302 has control 5 twice");
}

}  // namespace

namespace {

// Counts the handlers a run reaches; with keepOpen its OnCancel refuses to close.
class CancelProbe : public CDialog {
  public:
    explicit CancelProbe(bool keepOpen) : CDialog(kEntry), m_keepOpen(keepOpen) {}
    BOOL OnInitDialog() override {
        ++inits;
        return CDialog::OnInitDialog();
    }
    // With keepOpen the base OnCancel is skipped, so the dialog refuses to close.
    void OnCancel() override {
        ++cancels;
        if (!m_keepOpen) {
            CDialog::OnCancel();
        }
    }
    int inits = 0;
    int cancels = 0;

  private:
    bool m_keepOpen;
};

// No display is named to the drawn view of this process.
void forgetTheDisplay() {
    // These variables name the display for X11, Wayland and Qt's platform choice.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        unsetenv(name);
    }
}

TEST_F(CDialogTest, WithNobodyToAnswerADialogEndsAsCancelAndSaysSoOnce) {
    forgetTheDisplay();
    // plugIn(nullptr) removes the test driver and returns it; it is put back right after each run.
    for (bool keepOpen : {false, true}) {
        mfcmodal::ModalUser* driver = mfcmodal::plugIn(nullptr);
        testing::internal::CaptureStderr();
        CancelProbe dialog(keepOpen);
        // Even when OnCancel refuses to close, the run sends Escape only once and still ends as
        // Cancel with one line on stderr.
        const INT_PTR result = dialog.DoModal();
        const std::string err = testing::internal::GetCapturedStderr();
        mfcmodal::plugIn(driver);
        EXPECT_EQ(result, IDCANCEL) << keepOpen;
        EXPECT_EQ(dialog.inits, 1) << keepOpen;
        EXPECT_EQ(dialog.cancels, 1) << keepOpen;  // Escape, once
        EXPECT_EQ(err,
                  "CDialog::DoModal: dialog 300 \"Add Model\" has nobody to answer it (no display "
                  "and no test driver); it ends as Cancel\n");
        EXPECT_EQ(dialog.m_hWnd, nullptr);
        // No dialog stays active after the run.
        EXPECT_EQ(mfcmodal::activeDialog(), nullptr);
    }
}

TEST_F(CDialogTest, WithNobodyToAnswerAMessageBoxTakesItsCancellingButton) {
    forgetTheDisplay();
    struct Case {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK | MB_ICONINFORMATION, IDOK},
        {MB_OKCANCEL, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDNO},
        {MB_YESNOCANCEL, IDCANCEL},
    };
    for (const Case& c : cases) {
        mfcmodal::ModalUser* driver = mfcmodal::plugIn(nullptr);
        testing::internal::CaptureStderr();
        const int answer = AfxMessageBox("Save?", c.type);
        const std::string err = testing::internal::GetCapturedStderr();
        mfcmodal::plugIn(driver);
        EXPECT_EQ(answer, c.answer) << c.type;
        EXPECT_EQ(err,
                  "message box with nobody to answer it (no display and no test driver; answered " +
                      std::to_string(c.answer) + "): Save?\n");
    }
    EXPECT_TRUE(mfctest::messageBoxes().empty());  // the driver saw none of them
}

}  // namespace
