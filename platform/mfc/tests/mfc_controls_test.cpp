#include "mfc_controls.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "DialogFixture.h"

namespace {

using mfc_testing::DialogTest;
using mfc_testing::expectThrowText;
using mfc_testing::withButtons;
using Rows = std::vector<std::vector<std::string>>;

// A dialog that runs a body in OnInitDialog and ends, so the control calls run in a
// live dialog without scripting.
class ProbeDialog : public CDialog {
  public:
    ProbeDialog(UINT id, std::function<void(ProbeDialog&)> body) : CDialog(id), m_body(body) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        m_body(*this);
        EndDialog(IDOK);
        return TRUE;
    }
    template <class T>
    T& item(int id) {
        return *static_cast<T*>(GetDlgItem(id));
    }

  private:
    std::function<void(ProbeDialog&)> m_body;
};

void probe(UINT id, std::function<void(ProbeDialog&)> body) {
    ProbeDialog dialog(id, body);
    ASSERT_EQ(dialog.DoModal(), IDOK);
}

class ControlsTest : public DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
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
        mode.GetLBText(0, text);
        EXPECT_EQ(text, "CYCLE");
        output.GetLBText(2, text);
        EXPECT_EQ(text, "TCPIP: FENNIC");  // ':' then ' F' before ' G'
        acquisition.GetLBText(2, text);
        EXPECT_EQ(text, "CONTINUOUS 2D");  // unsorted: template order
        // Later additions sort in among them, ignoring case.
        EXPECT_EQ(mode.AddString("dummy"), 1);
        EXPECT_EQ(mode.AddString("ALL"), 0);
        EXPECT_EQ(acquisition.AddString("ALL"), 4);
    });
}

TEST_F(ControlsTest, ComboSelectionFollowsInsertsAndDeletes) {
    probe(200, [](ProbeDialog& d) {
        auto& box = d.item<CComboBox>(1011);
        EXPECT_EQ(box.GetCurSel(), CB_ERR);
        EXPECT_EQ(box.SelectString(-1, "internal"), 1);  // prefix, any case
        CString text;
        box.GetWindowText(text);
        EXPECT_EQ(text, "INTERNAL");
        EXPECT_EQ(box.AddString(".AAA"), 0);
        EXPECT_EQ(box.GetCurSel(), 2);  // still INTERNAL
        EXPECT_EQ(box.DeleteString(0), 4);
        EXPECT_EQ(box.GetCurSel(), 1);
        EXPECT_EQ(box.DeleteString(1), 3);
        EXPECT_EQ(box.GetCurSel(), CB_ERR);
        EXPECT_EQ(box.SetCurSel(7), CB_ERR);
        EXPECT_EQ(box.GetCurSel(), CB_ERR);
        EXPECT_EQ(box.FindString(-1, "TCPIP"), 1);
        EXPECT_EQ(box.FindString(1, "TCPIP"), 2);
        EXPECT_EQ(box.FindString(2, "TCPIP"), 1);  // wraps
        EXPECT_EQ(box.FindStringExact(-1, "tcpip: general"), 2);
        EXPECT_EQ(box.FindStringExact(-1, "TCPIP"), CB_ERR);
        EXPECT_EQ(box.SelectString(-1, "nothing"), CB_ERR);
        EXPECT_EQ(box.GetLBTextLen(0), 9);
        box.ResetContent();
        EXPECT_EQ(box.GetCount(), 0);
        box.GetWindowText(text);
        EXPECT_EQ(text, "");
    });
}

TEST_F(ControlsTest, ListBoxKeepsEntriesAndSelection) {
    probe(200, [](ProbeDialog& d) {
        auto& box = d.item<CListBox>(1032);
        EXPECT_EQ(box.AddString("S2"), 0);
        EXPECT_EQ(box.AddString("S1"), 1);  // not sorted
        EXPECT_EQ(box.SetCurSel(0), 0);
        CString text;
        box.GetText(box.GetCurSel(), text);
        EXPECT_EQ(text, "S2");
        EXPECT_EQ(box.DeleteString(0), 1);
        EXPECT_EQ(box.GetCurSel(), LB_ERR);
        EXPECT_EQ(box.FindStringExact(-1, "s1"), 0);
        EXPECT_EQ(box.DeleteString(5), LB_ERR);
    });
}

TEST_F(ControlsTest, SpinWritesBuddyAndClampsToRange) {
    probe(200, [](ProbeDialog& d) {
        auto& spin = d.item<CSpinButtonCtrl>(1028);
        EXPECT_EQ(spin.GetBuddy(), d.GetDlgItem(1027));  // auto-buddy: the control before it
        spin.SetRange(1, 10);
        spin.SetPos(4);
        CString text;
        d.GetDlgItem(1027)->GetWindowText(text);
        EXPECT_EQ(text, "4");
        EXPECT_EQ(spin.SetPos(15), 4);
        EXPECT_EQ(spin.GetPos(), 10);
        spin.SetPos(-2);
        EXPECT_EQ(spin.GetPos(), 1);
        // The position is read back from the buddy's text.
        d.SetDlgItemText(1027, "7");
        EXPECT_EQ(spin.GetPos(), 7);
        int lower = 0;
        int upper = 0;
        spin.GetRange(lower, upper);
        EXPECT_EQ(lower, 1);
        EXPECT_EQ(upper, 10);
    });
}

TEST_F(ControlsTest, SpinArrowsStepWithinRange) {
    mfctest::inspect([](mfctest::DialogView& v) {
        auto* spin = static_cast<CSpinButtonCtrl*>(v.dialog().GetDlgItem(1028));
        spin->SetRange(1, 10);
        spin->SetPos(8);
    });
    mfctest::spin(1028, 5);
    mfctest::inspect([](mfctest::DialogView& v) {
        EXPECT_EQ(v.text(1027), "10");
        EXPECT_EQ(v.spinPosition(1028), 10);
    });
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

TEST_F(ControlsTest, EditSelectionLimitAndReadOnly) {
    mfctest::inspect([](mfctest::DialogView& v) {
        auto* edit = static_cast<CEdit*>(v.dialog().GetDlgItem(1022));
        edit->LimitText(5);
        edit->SetWindowText("program text is not cut");
        EXPECT_EQ(v.text(1022), "program text is not cut");
        edit->SetSel(0, -1);
        EXPECT_EQ(v.editSelection(1022), std::make_pair(0, 23));
    });
    mfctest::setText(1022, "typed too long");
    mfctest::inspect([](mfctest::DialogView& v) {
        EXPECT_EQ(v.text(1022), "typed");
        EXPECT_EQ(v.focusId(), 1022);
    });
    mfctest::setText(1026, "2");
    CDialog dialog(200);
    expectThrowText<mfctest::ScriptError>(
        [&] { dialog.DoModal(); }, "setText: edit 1026 of dialog 200 \"Boxes\" is read-only");
}

TEST_F(ControlsTest, MemberOfTheWrongClassIsRefused) {
    probe(200, [](ProbeDialog& d) {
        CComboBox wrong;
        CWnd plain;
        CListBox right;
        CDataExchange exchange(&d, FALSE);
        expectThrowText<std::logic_error>(
            [&] { DDX_Control(&exchange, 1032, wrong); },
            "DDX_Control: control 1032 is a list box, which the member's class does not fit");
        EXPECT_EQ(wrong.m_hWnd, nullptr);
        DDX_Control(&exchange, 1032, plain);
        DDX_Control(&exchange, 1032, right);
        EXPECT_EQ(d.GetDlgItem(1032), &right);
        right.AddString("S1");
        expectThrowText<std::logic_error>([&] { DDX_Control(&exchange, 4242, plain); },
                                          "data exchange: no control 4242");
    });
}

// The model list's behaviour, built on the list control as the dialogs build it.
class RowList : public CListCtrl {
  public:
    int m_row = 0;

  protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint point) {
        m_row = HitTest(point);
        CListCtrl::OnLButtonDown(flags, point);
    }
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point) {
        m_row = HitTest(point);
        GetParent()->SendMessage(WM_USER + 600, 0, 0);
        CListCtrl::OnLButtonDblClk(flags, point);
    }
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags) {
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
    explicit ListDialog(int rows, DWORD style = LVS_SINGLESEL)
        : CDialog(201), m_count(rows), m_style(style) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        m_list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT |
                          LVS_SHOWSELALWAYS | m_style,
                      CRect(20, 35, 590, 260), this, 1021);
        m_list.InsertColumn(0, "Name", LVCFMT_LEFT, 110);
        m_list.InsertColumn(1, "Number", LVCFMT_LEFT, 60);
        for (int i = 0; i < m_count; ++i) {
            CString text;
            text.Format("M%d", i);
            int row = m_list.InsertItem(i, text);
            text.Format("%d", i * 10);
            m_list.SetItemText(row, 1, text);
        }
        m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
        m_list.m_row = -1;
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
    afx_msg void OnDblClk(NMHDR* header, LRESULT*) {
        m_events.push_back("NM_DBLCLK " + std::to_string(header->idFrom));
    }
    afx_msg void OnListKey(NMHDR* header, LRESULT*) {
        m_events.push_back("LVN_KEYDOWN " +
                           std::to_string(reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey));
    }
    int m_count;
    DWORD m_style;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ListDialog, CDialog)
ON_MESSAGE(WM_USER + 600, &ListDialog::OnOpened)
ON_MESSAGE(WM_USER + 601, &ListDialog::OnDeleteKey)
ON_NOTIFY(NM_DBLCLK, 1021, &ListDialog::OnDblClk)
ON_NOTIFY(LVN_KEYDOWN, 1021, &ListDialog::OnListKey)
END_MESSAGE_MAP()

class ListTest : public DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        define(withButtons(201, "List", {{7, ControlKind::PushButton, "&Add"}}));
    }
};

TEST_F(ListTest, RowsColumnsAndFocusAfterInit) {
    mfctest::inspect([](mfctest::DialogView& v) {
        EXPECT_EQ(v.columns(1021), (std::vector<std::string>{"Name", "Number"}));
        EXPECT_EQ(v.columnWidths(1021), (std::vector<int>{110, 60}));
        EXPECT_EQ(v.rows(1021), (Rows{{"M0", "0"}, {"M1", "10"}, {"M2", "20"}}));
        EXPECT_EQ(v.extendedStyle(1021), LVS_EX_FULLROWSELECT);
        EXPECT_EQ(v.focusId(), 7);
        EXPECT_TRUE(v.selectedRows(1021).empty());
    });
    mfctest::click(IDOK);
    ListDialog dialog(3);
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(ListTest, ClickSelectsRowAndEmptySpaceClears) {
    mfctest::clickRow(1021, 2);
    mfctest::inspect([](mfctest::DialogView& v) {
        auto& d = static_cast<ListDialog&>(v.dialog());
        EXPECT_EQ(d.m_list.m_row, 2);
        EXPECT_EQ(v.selectedRows(1021), std::vector<int>{2});
        EXPECT_EQ(v.focusedRow(1021), 2);
        EXPECT_EQ(v.focusId(), 1021);
    });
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

TEST_F(ListTest, DoubleClickSendsToParentThenNotifies) {
    mfctest::doubleClickRow(1021, 1);
    mfctest::doubleClickBelowRows(1021);
    mfctest::click(IDOK);
    ListDialog dialog(3);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_events,
              (std::vector<std::string>{"open 1", "NM_DBLCLK 1021", "open -1", "NM_DBLCLK 1021"}));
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
    mfctest::pressDelete(1021);
    mfctest::click(IDOK);
    ListDialog dialog(3);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ASSERT_EQ(dialog.m_events.size(), 10u);
    EXPECT_EQ(dialog.m_events[0], "LVN_KEYDOWN 40");
    EXPECT_EQ(dialog.m_events[8], "delete");
    EXPECT_EQ(dialog.m_events[9], "LVN_KEYDOWN 46");
}

TEST_F(ListTest, KeysOnEmptyListSelectNothing) {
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
        list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        EXPECT_EQ(v.selectedRows(1021), std::vector<int>{2});  // single selection
        EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
        EXPECT_EQ(list.GetNextItem(2, LVNI_SELECTED), -1);
        EXPECT_EQ(list.GetItemState(2, LVIS_FOCUSED), LVIS_FOCUSED);
        EXPECT_EQ(list.GetItemState(0, LVIS_FOCUSED), 0u);
        EXPECT_EQ(list.GetSelectedCount(), 1u);
        EXPECT_EQ(list.SetItemState(9, LVIS_SELECTED, LVIS_SELECTED), FALSE);
        EXPECT_EQ(list.GetItemText(1, 1), "10");
        EXPECT_EQ(list.GetItemText(9, 0), "");
        EXPECT_TRUE(list.DeleteItem(0));
        EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);  // the selection moved with its row
        list.DeleteAllItems();
        EXPECT_EQ(list.GetItemCount(), 0);
    });
    mfctest::click(IDOK);
    ListDialog dialog(3);
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(ListTest, MultipleSelectionWalk) {
    mfctest::inspect([](mfctest::DialogView&) {});
    mfctest::inspect([](mfctest::DialogView& v) {
        auto& list = static_cast<ListDialog&>(v.dialog()).m_list;
        list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
        std::vector<int> walked;
        for (POSITION p = list.GetFirstSelectedItemPosition(); p != nullptr;) {
            walked.push_back(list.GetNextSelectedItem(p));
        }
        EXPECT_EQ(walked, (std::vector<int>{0, 2}));
        EXPECT_EQ(list.SetItemState(-1, 0, LVIS_SELECTED), TRUE);
        EXPECT_EQ(list.GetFirstSelectedItemPosition(), nullptr);
    });
    mfctest::click(IDOK);
    ListDialog dialog(3, 0);
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(ListTest, HitTestByRowGeometryAndScrolling) {
    mfctest::inspect([](mfctest::DialogView& v) {
        auto& list = static_cast<ListDialog&>(v.dialog()).m_list;
        // 225 pixels high: a 20-pixel header and 12 rows of 16 pixels.
        EXPECT_EQ(list.GetCountPerPage(), 12);
        UINT flags = 0;
        EXPECT_EQ(list.HitTest(CPoint(5, 10), &flags), -1);  // header
        EXPECT_EQ(flags, LVHT_NOWHERE);
        EXPECT_EQ(list.HitTest(CPoint(5, 20), &flags), 0);
        EXPECT_EQ(flags, LVHT_ONITEM);
        EXPECT_EQ(list.HitTest(CPoint(5, 20 + 16 * 11 + 15)), 11);
        EXPECT_EQ(list.HitTest(CPoint(600, 30)), -1);  // right of the control
    });
    mfctest::clickRow(1021, 19);  // scrolls it into view first
    mfctest::inspect([](mfctest::DialogView& v) {
        auto& d = static_cast<ListDialog&>(v.dialog());
        EXPECT_EQ(d.m_list.GetTopIndex(), 8);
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
    expectThrowText<mfctest::ScriptError>(
        [&] { full.DoModal(); }, "clickBelowRows: the list 1021 has no empty space below its rows");
}

}  // namespace
