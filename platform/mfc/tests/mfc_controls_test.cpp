/*
 * Exercises the control classes inside live dialogs: sorted and unsorted combo boxes, a list box,
 * edits, an up-down control with its buddy, and a report-style list control made by Create. Most
 * tests queue driver steps first (inspect, click, setText, key presses, row clicks) and then call
 * DoModal, which plays those steps in order against the running dialog. ProbeDialog works
 * differently: it runs its checks inside OnInitDialog and ends at once, with no steps queued.
 * ControlsTest and ListTest register templates 200 and 201 on top of DialogTest's fresh module.
 * RowList and ListDialog build the model list: RowList records the row a click hit, and double
 * clicks and the Delete key reach the dialog as private messages, which it logs in m_events.
 */
#include "mfc_controls.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "DialogFixture.h"
#include "ThrowAssert.h"

namespace {

using mfc_testing::DialogTest;
using korvtest::expectThrowWhat;
using mfc_testing::withButtons;
using Rows = std::vector<std::vector<std::string>>;

// A dialog that runs a body in OnInitDialog and ends, so the control calls run in a
// live dialog without scripting.
class ProbeDialog : public CDialog {
  public:
    ProbeDialog(UINT id, std::function<void(ProbeDialog&)> body) : CDialog(id), m_body(body) {}
    // The body runs after the base init has made the controls, so GetDlgItem finds them.
    // EndDialog(IDOK) then ends the run without any scripted step.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        m_body(*this);
        EndDialog(IDOK);
        return TRUE;
    }
    // Hands the dialog's object for a control to a body as the class T. static_cast does no check,
    // so T must match the control's kind.
    template <class T>
    T& item(int id) {
        return *static_cast<T*>(GetDlgItem(id));
    }

  private:
    std::function<void(ProbeDialog&)> m_body;
};

// ASSERT_EQ returns from probe when it fails, so a run that did not end with IDOK fails the test
// right there.
void probe(UINT id, std::function<void(ProbeDialog&)> body) {
    ProbeDialog dialog(id, body);
    ASSERT_EQ(dialog.DoModal(), IDOK);
}

class ControlsTest : public DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        // Template 200 holds two sorted drop-down lists, one unsorted drop-down list, an empty
        // list box, three edits and an auto-buddy up-down placed after edit 1027. withButtons puts
        // OK and Cancel after them.
        define(withButtons(
            200, "Boxes",
            {
                {1010, ControlKind::ComboBox, "", CBS_DROPDOWNLIST | CBS_SORT, {"FMS", "CYCLE"}},
                {1011,
                 ControlKind::ComboBox,
                 "",
                 CBS_DROPDOWNLIST | CBS_SORT,
                 {".ZRN FILE", "INTERNAL", "TCPIP: GENERAL", "TCPIP: FENNIC"}},
                {1024,
                 ControlKind::ComboBox,
                 "",
                 CBS_DROPDOWNLIST,
                 {"SINGLE 2D", "SINGLE 3D", "CONTINUOUS 2D", "CONTINUOUS 3D"}},
                {1032, ControlKind::ListBox, "", LBS_NOTIFY | WS_VSCROLL | WS_BORDER},
                {1022, ControlKind::Edit, ""},
                {1026, ControlKind::Edit, "1", ES_READONLY | ES_NUMBER},
                {1027, ControlKind::Edit, "", ES_READONLY | ES_NUMBER},
                {1028, ControlKind::UpDown, "", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS},
            }));
    }
};

TEST_F(ControlsTest, SortedComboSortsTemplateEntriesWithoutCase) {
    probe(200, [](ProbeDialog& d) {
        auto& mode = d.item<CComboBox>(1010);
        auto& output = d.item<CComboBox>(1011);
        auto& acquisition = d.item<CComboBox>(1024);
        CString text;
        // The sorted box's template entries FMS and CYCLE are sorted when the box is made, so
        // CYCLE comes first at index 0.
        mode.GetLBText(0, text);
        EXPECT_EQ(text, "CYCLE");
        output.GetLBText(2, text);
        EXPECT_EQ(text, "TCPIP: FENNIC");  // ':' then ' F' before ' G'
        acquisition.GetLBText(2, text);
        // The unsorted box keeps template order, so index 2 is the third entry.
        EXPECT_EQ(text, "CONTINUOUS 2D");  // unsorted: template order
        // Later additions sort in among them, ignoring case.
        EXPECT_EQ(mode.AddString("dummy"), 1);
        // ALL sorts before CYCLE and lands at index 0.
        EXPECT_EQ(mode.AddString("ALL"), 0);
        // An unsorted box appends at the end; it held four entries, so the new one takes index 4.
        EXPECT_EQ(acquisition.AddString("ALL"), 4);
    });
}

TEST_F(ControlsTest, ComboSelectionFollowsAdditions) {
    // This lambda runs later, as a step inside the DoModal below, so the box is reached through
    // the view's running dialog.
    mfctest::inspect([](mfctest::DialogView& v) {
        auto& box = *static_cast<CComboBox*>(v.dialog().GetDlgItem(1011));
        // A box starts with no selection, and GetCurSel reports that as CB_ERR.
        EXPECT_EQ(box.GetCurSel(), CB_ERR);
        EXPECT_EQ(box.FindStringExact(-1, "internal"), 1);  // the whole text, any case
        EXPECT_EQ(box.FindStringExact(-1, "INTERN"), CB_ERR);
        EXPECT_EQ(box.SetCurSel(1), 1);
        EXPECT_EQ(v.text(1011), "INTERNAL");  // a drop-down list shows its selection
        // .AAA sorts before .ZRN FILE and takes index 0, which pushes INTERNAL from 1 to 2.
        EXPECT_EQ(box.AddString(".AAA"), 0);
        EXPECT_EQ(box.GetCurSel(), 2);  // still INTERNAL
        // The search starts after the given index: with start 2 it looks at 3, then 4.
        EXPECT_EQ(box.FindStringExact(2, "tcpip: general"), 4);  // after FENNIC
        EXPECT_EQ(box.FindStringExact(3, "internal"), 2);  // wraps past the end
        // Index 7 is past the five entries. The call fails and also clears the selection, as the
        // next two checks show.
        EXPECT_EQ(box.SetCurSel(7), CB_ERR);
        EXPECT_EQ(box.GetCurSel(), CB_ERR);
        EXPECT_EQ(v.text(1011), "");
        EXPECT_EQ(box.GetCount(), 5);
        // GetLBText on an index past the end throws instead of returning an error code.
        expectThrowWhat<std::logic_error>(
            [&] {
                CString text;
                box.GetLBText(5, text);
            },
            "CComboBox::GetLBText: no entry 5");
        box.ResetContent();
        EXPECT_EQ(box.GetCount(), 0);
    });
    // The click on OK is queued after the inspect step, so DoModal runs the checks first and then
    // ends.
    mfctest::click(IDOK);
    CDialog dialog(200);
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(ControlsTest, ListBoxKeepsEntriesAndSelection) {
    probe(200, [](ProbeDialog& d) {
        auto& box = d.item<CListBox>(1032);
        // This list box has no LBS_SORT, so entries stay in call order.
        EXPECT_EQ(box.AddString("S2"), 0);
        EXPECT_EQ(box.AddString("S1"), 1);  // not sorted
        EXPECT_EQ(box.GetCount(), 2);
        EXPECT_EQ(box.SetCurSel(1), 1);
        // DeleteString returns the number of entries left (2 → 1). The selected entry at index 1
        // shifts down to 0.
        EXPECT_EQ(box.DeleteString(0), 1);
        EXPECT_EQ(box.GetCurSel(), 0);  // the selection moved with its entry
        CString text;
        box.GetText(box.GetCurSel(), text);
        EXPECT_EQ(text, "S1");
        EXPECT_EQ(box.DeleteString(0), 0);
        EXPECT_EQ(box.GetCurSel(), LB_ERR);  // the selected entry went
        // An index past the end changes nothing and returns LB_ERR.
        EXPECT_EQ(box.DeleteString(5), LB_ERR);
        box.AddString("S3");
        box.SetCurSel(0);
        // ResetContent empties the box and also drops the selection.
        box.ResetContent();
        EXPECT_EQ(box.GetCount(), 0);
        EXPECT_EQ(box.GetCurSel(), LB_ERR);
    });
}

TEST_F(ControlsTest, ACallOnAControlOfAnotherKindIsRefused) {
    probe(200, [](ProbeDialog& d) {
        // A member object of one class attached to a control of another.
        CComboBox combo;
        // attach puts this member object on the list box's window state. There it is the latest
        // attached object and so the one that receives messages.
        combo.attach(d.GetDlgItem(1032)->state());
        // The call checks the kind of the window it is attached to and throws, naming the call,
        // the control id and both kinds.
        expectThrowWhat<std::logic_error>(
            [&] { combo.AddString("x"); },
            "CComboBox::AddString: control 1032 is a list box, not a combo box");
        // detach takes the object off the window before it leaves scope.
        combo.detach();
        CSpinButtonCtrl spin;
        spin.attach(d.GetDlgItem(1027)->state());
        expectThrowWhat<std::logic_error>(
            [&] { spin.SetPos(1); },
            "CSpinButtonCtrl::SetPos: control 1027 is an edit, not an up-down control");
        spin.detach();
    });
}

TEST_F(ControlsTest, SpinWritesBuddyAndClampsToRange) {
    mfctest::inspect([](mfctest::DialogView& v) {
        auto& spin = *static_cast<CSpinButtonCtrl*>(v.dialog().GetDlgItem(1028));
        EXPECT_EQ(v.buddyId(1028), 1027);  // auto-buddy: the control before it
        // SetRange stores the bounds that every later SetPos and arrow step is clamped to.
        spin.SetRange(1, 10);
        EXPECT_EQ(v.spinRange(1028), std::make_pair(1, 10));
        // SetPos writes the new position into the buddy edit as text.
        spin.SetPos(4);
        EXPECT_EQ(v.text(1027), "4");
        // 15 is clamped to the upper bound 10; the call returns the previous position, 4.
        EXPECT_EQ(spin.SetPos(15), 4);
        EXPECT_EQ(v.spinPosition(1028), 10);
        // -2 is clamped to the lower bound 1, and the buddy shows "1".
        spin.SetPos(-2);
        EXPECT_EQ(v.text(1027), "1");
        // The position is read back from the buddy's text.
        v.dialog().SetDlgItemText(1027, "7");
        // The previous position is taken from the buddy's text "7", not from the stored 1.
        EXPECT_EQ(spin.SetPos(8), 7);
    });
    mfctest::click(IDOK);
    CDialog dialog(200);
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(ControlsTest, SpinArrowsStepWithinRange) {
    mfctest::inspect([](mfctest::DialogView& v) {
        auto* spin = static_cast<CSpinButtonCtrl*>(v.dialog().GetDlgItem(1028));
        spin->SetRange(1, 10);
        spin->SetPos(8);
    });
    // Five steps up from 8 stop at 10, the top of the range.
    mfctest::spin(1028, 5);
    mfctest::inspect([](mfctest::DialogView& v) {
        EXPECT_EQ(v.text(1027), "10");
        EXPECT_EQ(v.spinPosition(1028), 10);
    });
    // Twelve steps down from 10 stop at the lower bound 1. The buddy and range checks below show
    // the steps changed neither.
    mfctest::spin(1028, -12);
    mfctest::inspect([](mfctest::DialogView& v) {
        EXPECT_EQ(v.text(1027), "1");
        EXPECT_EQ(v.buddyId(1028), 1027);
        EXPECT_EQ(v.spinRange(1028), std::make_pair(1, 10));
    });
    mfctest::click(IDOK);
    CDialog dialog(200);
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(ControlsTest, TypingTakesTheWholeTextAndReadOnlyEditsRefuseIt) {
    mfctest::inspect([](mfctest::DialogView& v) {
        // GotoDlgCtrl selects all of the edit's one-character text "1".
        v.dialog().GotoDlgCtrl(v.dialog().GetDlgItem(1026));
        EXPECT_EQ(v.editSelection(1026), std::make_pair(0, 1));  // the whole text
    });
    const std::string longest(300, 'n');
    // Setting the text also moves focus to the edit, and it leaves the caret at the end.
    mfctest::setText(1022, longest);
    mfctest::inspect([&](mfctest::DialogView& v) {
        EXPECT_EQ(v.text(1022), longest);  // the dialogs set no limit
        EXPECT_EQ(v.focusId(), 1022);
        EXPECT_EQ(v.editSelection(1022), std::make_pair(300, 300));  // the caret after it
    });
    // The steps before this one run normally. This setText on the read-only edit makes DoModal
    // throw ScriptError, naming the control and the dialog.
    mfctest::setText(1026, "2");
    CDialog dialog(200);
    expectThrowWhat<mfctest::ScriptError>(
        [&] { dialog.DoModal(); }, "setText: edit 1026 of dialog 200 \"Boxes\" is read-only");
}

// The model list's behaviour, built on the list control as the dialogs build it.
class RowList : public CListCtrl {
  public:
    // Set from HitTest by the last left click or double click; -1 when the point hit no row.
    int m_row = 0;

  protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint point) {
        // The row is recorded before the base handler selects it.
        m_row = HitTest(point);
        CListCtrl::OnLButtonDown(flags, point);
    }
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point) {
        m_row = HitTest(point);
        // The parent is told before the base handler runs, so OnOpened logs the row this double
        // click hit.
        GetParent()->SendMessage(WM_USER + 600, 0, 0);
        CListCtrl::OnLButtonDblClk(flags, point);
    }
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags) {
        // Only Delete reaches the dialog; every key still goes on to the base handler for
        // selection moves.
        if (key == VK_DELETE) {
            GetParent()->SendMessage(WM_USER + 601, 0, 0);
        }
        CListCtrl::OnKeyDown(key, repeat, flags);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RowList, CListCtrl)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

class ListDialog : public CDialog {
  public:
    // With the default LVS_SINGLESEL, selecting a row unselects the others; passing 0 lets rows
    // keep their states.
    explicit ListDialog(int rows, DWORD style = LVS_SINGLESEL)
        : CDialog(201), m_count(rows), m_style(style) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // The rect is in pixels: 570 wide and 225 high, which gives the row geometry checked in
        // HitTestByRowGeometryAndScrolling.
        m_list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT |
                          LVS_SHOWSELALWAYS | m_style,
                      CRect(20, 35, 590, 260), this, 1021);
        m_list.InsertColumn(0, "Name", LVCFMT_LEFT, 110);
        m_list.InsertColumn(1, "Number", LVCFMT_LEFT, 60);
        for (int i = 0; i < m_count; ++i) {
            CString text;
            text.Format("M%d", i);
            // InsertItem returns the row it used, and the second column's text goes to that row.
            // Row i reads "M<i>" and i*10.
            int row = m_list.InsertItem(i, text);
            text.Format("%d", i * 10);
            m_list.SetItemText(row, 1, text);
        }
        m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
        // Starts at -1 so that before any click no row counts as hit.
        m_list.m_row = -1;
        // Focus goes to the Add button. Returning FALSE keeps that focus instead of the default.
        GetDlgItem(7)->SetFocus();
        return FALSE;
    }
    RowList m_list;
    std::vector<std::string> m_events;

  private:
    afx_msg LRESULT OnOpened(WPARAM, LPARAM) {
        m_events.push_back("open " + std::to_string(m_list.m_row));
        return 0;
    }
    afx_msg LRESULT OnDeleteKey(WPARAM, LPARAM) {
        m_events.push_back("delete");
        return 0;
    }
    int m_count;
    DWORD m_style;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ListDialog, CDialog)
ON_MESSAGE(WM_USER + 600, &ListDialog::OnOpened)
ON_MESSAGE(WM_USER + 601, &ListDialog::OnDeleteKey)
END_MESSAGE_MAP()

class ListTest : public DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        // Template 201 has only an Add button with id 7 plus OK and Cancel. The list 1021 is made
        // by Create in OnInitDialog.
        define(withButtons(201, "List", {{7, ControlKind::PushButton, "&Add"}}));
    }
};

TEST_F(ListTest, RowsColumnsAndFocusAfterInit) {
    mfctest::inspect([](mfctest::DialogView& v) {
        EXPECT_EQ(v.columns(1021), (std::vector<std::string>{"Name", "Number"}));
        EXPECT_EQ(v.columnWidths(1021), (std::vector<int>{110, 60}));
        EXPECT_EQ(v.rows(1021), (Rows{{"M0", "0"}, {"M1", "10"}, {"M2", "20"}}));
        EXPECT_EQ(v.extendedStyle(1021), LVS_EX_FULLROWSELECT);
        // The list control is never focused at init; the Add button is.
        EXPECT_EQ(v.focusId(), 7);
        EXPECT_TRUE(v.selectedRows(1021).empty());
    });
    mfctest::click(IDOK);
    ListDialog dialog(3);
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(ListTest, ClickSelectsRowAndEmptySpaceClears) {
    // A click on row 2 selects and focuses that row and gives the list the dialog's focus.
    mfctest::clickRow(1021, 2);
    mfctest::inspect([](mfctest::DialogView& v) {
        auto& d = static_cast<ListDialog&>(v.dialog());
        EXPECT_EQ(d.m_list.m_row, 2);
        EXPECT_EQ(v.selectedRows(1021), std::vector<int>{2});
        EXPECT_EQ(v.focusedRow(1021), 2);
        EXPECT_EQ(v.focusId(), 1021);
    });
    // A click below the last row hits nothing: m_row becomes -1 and the selection is cleared.
    mfctest::clickBelowRows(1021);
    mfctest::inspect([](mfctest::DialogView& v) {
        auto& d = static_cast<ListDialog&>(v.dialog());
        EXPECT_EQ(d.m_list.m_row, -1);
        EXPECT_TRUE(v.selectedRows(1021).empty());
    });
    mfctest::click(IDOK);
    ListDialog dialog(3);
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(ListTest, DoubleClickSendsToParentAndSelects) {
    mfctest::doubleClickRow(1021, 1);
    mfctest::inspect([](mfctest::DialogView& v) {
        EXPECT_EQ(v.selectedRows(1021), std::vector<int>{1});
    });
    // A double click on empty space still reaches the dialog, which logs "open -1", and it clears
    // the selection.
    mfctest::doubleClickBelowRows(1021);
    mfctest::inspect([](mfctest::DialogView& v) { EXPECT_TRUE(v.selectedRows(1021).empty()); });
    mfctest::click(IDOK);
    ListDialog dialog(3);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Events are logged in the order the double clicks came.
    EXPECT_EQ(dialog.m_events, (std::vector<std::string>{"open 1", "open -1"}));
}

TEST_F(ListTest, ArrowKeysMoveSelectionAndStopAtEnds) {
    struct Step {
        UINT key;
        int selected;
    } steps[] = {
        {VK_DOWN, 0},                              // no focused row: the first
        {VK_DOWN, 1}, {VK_DOWN, 2}, {VK_DOWN, 2},  // stays on the last
        {VK_UP, 1},   {VK_HOME, 0}, {VK_UP, 0},    // stays on the first
        {VK_END, 2},
    };
    for (const auto& step : steps) {
        mfctest::keyDown(1021, step.key);
        mfctest::inspect([step](mfctest::DialogView& v) {
            EXPECT_EQ(v.selectedRows(1021), std::vector<int>{step.selected}) << step.key;
        });
    }
    // Delete reaches the dialog once, as the single "delete" event.
    mfctest::pressDelete(1021);
    mfctest::click(IDOK);
    ListDialog dialog(3);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_events, std::vector<std::string>{"delete"});
}

TEST_F(ListTest, KeysOnEmptyListSelectNothing) {
    // With no rows, an arrow key has nothing to select.
    mfctest::keyDown(1021, VK_DOWN);
    mfctest::inspect([](mfctest::DialogView& v) { EXPECT_TRUE(v.selectedRows(1021).empty()); });
    mfctest::click(IDOK);
    ListDialog dialog(0);
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(ListTest, ItemStatesAndSingleSelection) {
    mfctest::inspect([](mfctest::DialogView& v) {
        auto& list = static_cast<ListDialog&>(v.dialog()).m_list;
        list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        // With single selection, selecting row 2 unselects row 0.
        list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        EXPECT_EQ(v.selectedRows(1021), std::vector<int>{2});  // single selection
        // Searching from -1 starts at row 0. Searching from 2 looks only after row 2 and finds
        // none.
        EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
        EXPECT_EQ(list.GetNextItem(2, LVNI_SELECTED), -1);
        EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 2);
        EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED | LVNI_FOCUSED), 2);
        // Row 9 does not exist among the three rows, so the call returns FALSE.
        EXPECT_EQ(list.SetItemState(9, LVIS_SELECTED, LVIS_SELECTED), FALSE);
        EXPECT_EQ(list.SetItemText(9, 0, "x"), FALSE);
        EXPECT_EQ(list.SetItemText(1, 2, "x"), FALSE);  // no third column
        EXPECT_EQ(list.SetItemText(1, 1, "11"), TRUE);
        EXPECT_EQ(v.rows(1021)[1], (std::vector<std::string>{"M1", "11"}));
        list.DeleteAllItems();
        EXPECT_EQ(list.GetItemCount(), 0);
    });
    mfctest::click(IDOK);
    ListDialog dialog(3);
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(ListTest, WithoutSingleSelectionRowsKeepTheirStates) {
    mfctest::inspect([](mfctest::DialogView& v) {
        auto& list = static_cast<ListDialog&>(v.dialog()).m_list;
        list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
        EXPECT_EQ(v.selectedRows(1021), (std::vector<int>{0, 2}));
        EXPECT_EQ(list.GetNextItem(0, LVNI_SELECTED), 2);
        // Item -1 applies the state change to every row; here it clears all selections.
        EXPECT_EQ(list.SetItemState(-1, 0, LVIS_SELECTED), TRUE);
        EXPECT_TRUE(v.selectedRows(1021).empty());
    });
    mfctest::click(IDOK);
    ListDialog dialog(3, 0);
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(ListTest, HitTestByRowGeometryAndScrolling) {
    mfctest::inspect([](mfctest::DialogView& v) {
        auto& list = static_cast<ListDialog&>(v.dialog()).m_list;
        // 225 pixels high: a 20-pixel header and 12 rows of 16 pixels.
        UINT flags = 0;
        // The header fills the top 20 pixels. Row r spans y from 20+16r to 20+16r+15.
        EXPECT_EQ(list.HitTest(CPoint(5, 10), &flags), -1);  // header
        EXPECT_EQ(flags, LVHT_NOWHERE);
        EXPECT_EQ(list.HitTest(CPoint(5, 20), &flags), 0);
        EXPECT_EQ(flags, LVHT_ONITEM);
        // 20 + 16*11 + 15 = 211 is the last pixel of row 11. Twelve rows end at 212, leaving a
        // 13-pixel part row before 225.
        EXPECT_EQ(list.HitTest(CPoint(5, 20 + 16 * 11 + 15)), 11);
        EXPECT_EQ(list.HitTest(CPoint(600, 30)), -1);  // right of the control
    });
    mfctest::clickRow(1021, 19);  // scrolls it into view first
    mfctest::inspect([](mfctest::DialogView& v) {
        auto& d = static_cast<ListDialog&>(v.dialog());
        // To show row 19 as the last of the 12 whole rows, the top row becomes 19 − 11 = 8.
        EXPECT_EQ(v.topRow(1021), 8);
        EXPECT_EQ(d.m_list.m_row, 19);
        EXPECT_EQ(v.selectedRows(1021), std::vector<int>{19});
    });
    mfctest::clickBelowRows(1021);  // the part row under row 19 is empty
    mfctest::inspect([](mfctest::DialogView& v) { EXPECT_TRUE(v.selectedRows(1021).empty()); });
    mfctest::click(IDOK);
    ListDialog dialog(20);
    EXPECT_EQ(dialog.DoModal(), IDOK);

    // Thirteen rows reach past the bottom: no empty space to click.
    mfctest::clickBelowRows(1021);
    ListDialog full(13);
    expectThrowWhat<mfctest::ScriptError>(
        [&] { full.DoModal(); }, "clickBelowRows: the list 1021 has no empty space below its rows");
}

}  // namespace
