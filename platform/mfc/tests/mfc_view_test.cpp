// The drawn view (offscreen): a person's input reaches the dialog as its messages, and
// what the dialog changes shows at once.
#include "mfc_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QToolTip>
#include <string>
#include <thread>

#include "DrawnPerson.h"
#include "mfc.h"
#include "mfc_modal.h"
#include "win32_control.h"

namespace {

constexpr const char* kModule = "view.dll";
constexpr UINT kProbe = 500;

class Probe : public CDialog {
  public:
    Probe() : CDialog(kProbe) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        static_cast<CSpinButtonCtrl*>(GetDlgItem(1011))->SetRange(1, 3);
        static_cast<CSpinButtonCtrl*>(GetDlgItem(1011))->SetPos(1);
        m_list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL |
                          LVS_SHOWSELALWAYS,
                      CRect(10, 120, 300, 260), this, 1021);
        m_list.InsertColumn(0, "Name", LVCFMT_LEFT, 100);
        m_list.InsertColumn(1, "Number", LVCFMT_LEFT, 60);
        for (int k = 0; k < 20; ++k) {
            m_list.InsertItem(k, ("Row" + std::to_string(k)).c_str());
            m_list.SetItemText(k, 1, std::to_string(k).c_str());
        }
        m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
        return TRUE;
    }
    int adds = 0;
    int modeChanges = 0;
    CListCtrl m_list;

  private:
    afx_msg void OnAdd() {
        ++adds;
        SetDlgItemText(1009, "added");  // shown at once
    }
    afx_msg void OnMode() { ++modeChanges; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Probe, CDialog)
ON_BN_CLICKED(7, &Probe::OnAdd)
ON_CBN_SELCHANGE(1010, &Probe::OnMode)
END_MESSAGE_MAP()

class DrawnViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        drawn::useOffscreenDisplay();
        win32ctl::reset();
        module = win32ctl::registerModule(kModule, {});
        previous = AfxGetResourceHandle();
        AfxSetResourceHandle(module);
        AfxRegisterDialogTemplate(
            kModule,
            DialogTemplate{kProbe,
                           "Probe",
                           220,
                           170,
                           "MS Sans Serif",
                           8,
                           {{1008, ControlKind::Edit, "", WS_TABSTOP | ES_NUMBER, {},
                             DialogUnits(7, 7, 60, 12)},
                            {1009, ControlKind::Edit, "", WS_TABSTOP | ES_READONLY, {},
                             DialogUnits(7, 24, 60, 12)},
                            {1010, ControlKind::ComboBox, "",
                             WS_TABSTOP | CBS_DROPDOWNLIST | CBS_SORT, {"FMS", "CYCLE"},
                             DialogUnits(80, 7, 60, 12)},
                            {1012, ControlKind::Edit, "", WS_TABSTOP | ES_READONLY, {},
                             DialogUnits(80, 24, 20, 12)},
                            {1011, ControlKind::UpDown, "",
                             UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ARROWKEYS, {},
                             DialogUnits(100, 24, 10, 12)},
                            {7, ControlKind::PushButton, "&Add", WS_TABSTOP, {},
                             DialogUnits(150, 7, 50, 14)},
                            {IDOK, ControlKind::PushButton, "OK", WS_TABSTOP | BS_DEFPUSHBUTTON,
                             {}, DialogUnits(150, 150, 30, 14)},
                            {IDCANCEL, ControlKind::PushButton, "Cancel", WS_TABSTOP, {},
                             DialogUnits(185, 150, 30, 14)}}});
    }
    void TearDown() override {
        AfxSetResourceHandle(previous);
        win32ctl::reset();
    }

    HMODULE module = nullptr;
    HINSTANCE previous = nullptr;
};

mfcmodal::DialogView framework() {
    return mfcmodal::DialogView(*mfcmodal::activeDialog());
}

std::vector<int> drawnSelection(QWidget& window) {
    auto* table = qobject_cast<QTableWidget*>(&drawn::control(window, 1021));
    std::vector<int> rows;
    for (const QModelIndex& index : table->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    return rows;
}

TEST_F(DrawnViewTest, InputReachesTheDialogAsItsMessagesAndChangesShowAtOnce) {
    Probe dialog;
    drawn::Person person;
    person.at(kProbe, [&](QWidget& w) {
        drawn::type(w, 1008, "12ab3");  // digits only
        EXPECT_EQ(framework().text(1008), "123");
        drawn::type(w, 1009, "x");  // read-only
        EXPECT_EQ(framework().text(1009), "");

        drawn::pick(w, 1010, "FMS");  // sorted: CYCLE, FMS
        EXPECT_EQ(framework().selection(1010), 1);
        EXPECT_EQ(dialog.modeChanges, 2);  // Home selected CYCLE, Down FMS: each notifies

        auto* up = drawn::control(w, 1011).findChild<QToolButton*>("up");
        for (int k = 0; k < 3; ++k) {
            QTest::mouseClick(up, Qt::LeftButton);
        }
        EXPECT_EQ(framework().text(1012), "3");  // the range's upper end
        EXPECT_FALSE(up->isEnabled());
        QTest::keyClick(&drawn::control(w, 1012), Qt::Key_Down);  // arrow keys in the buddy
        EXPECT_EQ(qobject_cast<QLineEdit*>(&drawn::control(w, 1012))->text().toStdString(), "2");

        drawn::clickRow(w, 1021, "Row2");
        EXPECT_EQ(framework().selectedRows(1021), std::vector<int>{2});
        EXPECT_EQ(drawnSelection(w), std::vector<int>{2});
        const struct {
            Qt::Key key;
            int row;
        } keys[] = {{Qt::Key_End, 19}, {Qt::Key_Home, 0}, {Qt::Key_Down, 1}, {Qt::Key_Up, 0},
                    {Qt::Key_Up, 0}};
        for (const auto& k : keys) {
            QTest::keyClick(&drawn::control(w, 1021), k.key);
            EXPECT_EQ(framework().selectedRows(1021), std::vector<int>{k.row}) << k.key;
            EXPECT_EQ(drawnSelection(w), std::vector<int>{k.row}) << k.key;
        }

        drawn::click(w, 7);
        EXPECT_EQ(dialog.adds, 1);
        EXPECT_EQ(qobject_cast<QLineEdit*>(&drawn::control(w, 1009))->text().toStdString(),
                  "added");
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    person.start();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(person.left(), 0u);
}

// The template of a list dialog as the configuration's are: 410 by 207 units, a group
// box that the list fills, Add below it on the left and Cancel in the lower right.
void registerListDialog(UINT id, const char* title) {
    AfxRegisterDialogTemplate(
        kModule, DialogTemplate{id,
                                title,
                                410,
                                207,
                                "MS Sans Serif",
                                8,
                                {{7, ControlKind::PushButton, "&Add", WS_TABSTOP, {},
                                  DialogUnits(7, 170, 50, 14)},
                                 {IDCANCEL, ControlKind::PushButton, "Cancel", WS_TABSTOP, {},
                                  DialogUnits(353, 188, 50, 14)},
                                 {1012, ControlKind::GroupBox, "Model", 0, {},
                                  DialogUnits(7, 7, 396, 159)}}});
}

// A list dialog as the configuration dialogs make it: a group box of the template, and
// in it a list made at its pixel rectangle, with pixel column widths, both for the
// platform's base units of MS Sans Serif 8 (6 by 13).
constexpr UINT kFramed = 502;

class Framed : public CDialog {
  public:
    Framed() : CDialog(kFramed) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        m_list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS,
                      CRect(20, 35, 590, 260), this, 1021);
        for (int k = 0; k < 3; ++k) {
            m_list.InsertColumn(k, ("Column" + std::to_string(k)).c_str(), LVCFMT_LEFT,
                                kWidths[k]);
        }
        m_list.InsertItem(0, "Row0");
        return TRUE;
    }
    static constexpr int kWidths[3] = {70, 55, 85};
    CListCtrl m_list;
};

TEST_F(DrawnViewTest, AListFillsItsGroupBoxAndItsColumnsScaleWithTheFont) {
    registerListDialog(kFramed, "Framed");
    Framed dialog;
    drawn::Person person;
    person.at(kFramed, [](QWidget& w) {
        QWidget& group = drawn::control(w, 1012);
        auto* table = qobject_cast<QTableWidget*>(&drawn::control(w, 1021));
        ASSERT_NE(table, nullptr);
        // The base units of the font, as the template's dialog units use them.
        QFontMetrics metrics(w.font());
        const double meanWidth =
            metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") /
            52.0;
        const int baseX = static_cast<int>(meanWidth + 0.5);
        const int baseY = metrics.height();
        const QRect frame = group.geometry();
        const QRect list = table->geometry();
        EXPECT_TRUE(frame.contains(list));
        // Fills it: no more than a character to each side, a line and a half above (the
        // title) and half a line below.
        EXPECT_LE(list.left() - frame.left(), baseX + 1);
        EXPECT_LE(frame.right() - list.right(), baseX + 1);
        EXPECT_LE(list.top() - frame.top(), baseY * 3 / 2 + 1);
        EXPECT_LE(frame.bottom() - list.bottom(), baseY / 2 + 1);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(table->columnWidth(k), Framed::kWidths[k] * baseX / 6.0, 1.0) << k;
        }
        // The framework keeps the dialog's own figures.
        EXPECT_EQ(framework().columnWidths(1021), (std::vector<int>{70, 55, 85}));
        const CRect given = framework().listRect(1021);
        EXPECT_EQ(std::vector<LONG>({given.left, given.top, given.right, given.bottom}),
                  std::vector<LONG>({20, 35, 590, 260}));
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    person.start();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(person.left(), 0u);
}

// The control that has the keyboard focus, by its control id; 0 for none.
int focusedId() {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus->objectName().toInt() : 0;
}

// A dialog whose list is a Tab stop beside edits, a read-only field, the buddy of an
// up-down and buttons.
constexpr UINT kWalk = 503;

class Walk : public CDialog {
  public:
    Walk() : CDialog(kWalk) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        m_list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT |
                          LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                      CRect(10, 120, 300, 260), this, 1021);
        m_list.InsertColumn(0, "Name", LVCFMT_LEFT, 100);
        m_list.InsertColumn(1, "Number", LVCFMT_LEFT, 60);
        for (int k = 0; k < 4; ++k) {
            m_list.InsertItem(k, ("Row" + std::to_string(k)).c_str());
            m_list.SetItemText(k, 1, std::to_string(k).c_str());
        }
        m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
        return TRUE;
    }
    CListCtrl m_list;
};

TEST_F(DrawnViewTest, TabStopsOnceAtEachControlAndLeavesAListArrowsMoveInIt) {
    AfxRegisterDialogTemplate(
        kModule,
        DialogTemplate{kWalk,
                       "Walk",
                       220,
                       170,
                       "MS Sans Serif",
                       8,
                       {{1008, ControlKind::Edit, "", WS_TABSTOP, {}, DialogUnits(7, 7, 60, 12)},
                        {1009, ControlKind::Edit, "", WS_TABSTOP | ES_READONLY, {},
                         DialogUnits(7, 24, 60, 12)},
                        {1012, ControlKind::Edit, "", WS_TABSTOP | ES_READONLY, {},
                         DialogUnits(80, 24, 20, 12)},
                        {1011, ControlKind::UpDown, "",
                         UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ARROWKEYS, {},
                         DialogUnits(100, 24, 10, 12)},
                        {7, ControlKind::PushButton, "&Add", WS_TABSTOP, {},
                         DialogUnits(150, 7, 50, 14)},
                        {IDOK, ControlKind::PushButton, "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, {},
                         DialogUnits(150, 150, 30, 14)},
                        {IDCANCEL, ControlKind::PushButton, "Cancel", WS_TABSTOP, {},
                         DialogUnits(185, 150, 30, 14)}}});
    Walk dialog;
    drawn::Person person;
    person.at(kWalk, [](QWidget& w) {
        ASSERT_NE(drawn::focusIn(w), nullptr);  // once the window is active
        ASSERT_EQ(focusedId(), 1008);  // the first control
        // Twice round: the read-only field is passed over, the up-down's buddy is not,
        // and the list is one stop however many cells it has.
        const std::vector<int> round = {1012, 7, IDOK, IDCANCEL, 1021, 1008};
        std::vector<int> expected = round;
        expected.insert(expected.end(), round.begin(), round.end());
        std::vector<int> walked;
        for (std::size_t k = 0; k < expected.size(); ++k) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked.push_back(focusedId());
        }
        EXPECT_EQ(walked, expected);
        // Backwards likewise.
        std::vector<int> back;
        for (int k = 0; k < 6; ++k) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            back.push_back(focusedId());
        }
        EXPECT_EQ(back, (std::vector<int>{1021, IDCANCEL, IDOK, 7, 1012, 1008}));
        // In the list the arrows move the selection and keep the focus there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        ASSERT_EQ(focusedId(), 1021);
        for (int row : {0, 1, 2}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            EXPECT_EQ(focusedId(), 1021);
            EXPECT_EQ(framework().selectedRows(1021), std::vector<int>{row});
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(focusedId(), 1008);
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    person.start();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(person.left(), 0u);
}

// A list whose columns are wider than its place, as the model list's are at the
// platform's base units.
constexpr UINT kWide = 504;

class Wide : public CDialog {
  public:
    Wide() : CDialog(kWide) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        m_list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS,
                      CRect(20, 35, 590, 260), this, 1021);
        for (int k = 0; k < 7; ++k) {
            m_list.InsertColumn(k, ("Column" + std::to_string(k)).c_str(), LVCFMT_LEFT, 100);
        }
        for (int k = 0; k < 30; ++k) {  // more rows than show: a vertical scroll bar
            m_list.InsertItem(k, ("Row" + std::to_string(k)).c_str());
        }
        return TRUE;
    }
    CListCtrl m_list;
};

TEST_F(DrawnViewTest, AListShowsEveryColumnAtTheOpeningSize) {
    registerListDialog(kWide, "Wide");
    Wide dialog;
    drawn::Person person;
    person.at(kWide, [](QWidget& w) {
        auto* table = qobject_cast<QTableWidget*>(&drawn::control(w, 1021));
        ASSERT_NE(table, nullptr);
        int columns = 0;
        for (int k = 0; k < table->columnCount(); ++k) {
            columns += table->columnWidth(k);
        }
        EXPECT_GT(columns, w.width() * 9 / 10);  // wider than the template's list
        EXPECT_LE(columns, table->viewport()->width());
        EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
        EXPECT_TRUE(table->verticalScrollBar()->isVisible());
        EXPECT_TRUE(drawn::control(w, 1012).geometry().contains(table->geometry()));
        EXPECT_TRUE(w.rect().contains(drawn::control(w, 1012).geometry()));
        EXPECT_TRUE(w.rect().contains(drawn::control(w, IDCANCEL).geometry()));
        // The framework keeps the dialog's figures.
        const CRect given = framework().listRect(1021);
        EXPECT_EQ(given.right, 590);
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    person.start();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(person.left(), 0u);
}

// A number field takes digits only and says so at the character it does not take.
TEST_F(DrawnViewTest, ANumberFieldSaysSoWhenItRefusesACharacter) {
    Probe dialog;
    drawn::Person person;
    person.at(kProbe, [&](QWidget& w) {
        QToolTip::hideText();
        drawn::type(w, 1008, "12");
        EXPECT_FALSE(QToolTip::isVisible());  // digits: nothing to say
        QTest::keyClicks(&drawn::control(w, 1008), "a");
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text().toStdString(), "Only digits can be typed here.");
        QTest::keyClicks(&drawn::control(w, 1008), "3");
        EXPECT_EQ(framework().text(1008), "123");  // the letter was not taken
        QToolTip::hideText();
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    person.start();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(person.left(), 0u);
}

// The template's layout holds at the opening size, widened for the list's columns, and
// when the person makes the dialog larger: the list, its frame and the button row
// follow the width, so the buttons end where the frame ends.
TEST_F(DrawnViewTest, TheDialogGrowsAndTheListAndButtonsFollowItsWidth) {
    registerListDialog(kWide, "Wide");
    Wide dialog;
    drawn::Person person;
    person.at(kWide, [](QWidget& w) {
        QWidget& frame = drawn::control(w, 1012);
        QWidget& cancel = drawn::control(w, IDCANCEL);
        QWidget& add = drawn::control(w, 7);
        auto* table = qobject_cast<QTableWidget*>(&drawn::control(w, 1021));
        ASSERT_NE(table, nullptr);
        EXPECT_LT(w.minimumWidth(), w.maximumWidth());  // it may grow
        EXPECT_LT(w.minimumHeight(), w.maximumHeight());
        const auto expectFollows = [&](const char* when) {
            // As in the template: the frame and the buttons end 7 units from the right,
            // the first button starts where the frame does.
            EXPECT_NEAR(cancel.geometry().right(), frame.geometry().right(), 2) << when;
            EXPECT_NEAR(add.geometry().left(), frame.geometry().left(), 1) << when;
            EXPECT_TRUE(frame.geometry().contains(table->geometry())) << when;
            EXPECT_NEAR(w.width() - 1 - frame.geometry().right(), frame.geometry().left(), 2)
                << when;
            EXPECT_TRUE(w.rect().contains(cancel.geometry())) << when;
            EXPECT_GT(cancel.geometry().top(), frame.geometry().bottom()) << when;
            int columns = 0;
            for (int k = 0; k < table->columnCount(); ++k) {
                columns += table->columnWidth(k);
            }
            EXPECT_LE(columns, table->viewport()->width()) << when;
        };
        expectFollows("at the opening size");
        const QSize opening = w.size();
        const int listWidth = table->width();
        const int listHeight = table->height();
        const int buttonHeight = cancel.height();
        w.resize(opening + QSize(200, 120));
        EXPECT_EQ(w.size(), opening + QSize(200, 120));
        expectFollows("grown");
        EXPECT_GT(table->width(), listWidth + 150);
        EXPECT_GT(table->height(), listHeight + 80);
        EXPECT_EQ(cancel.height(), buttonHeight);  // buttons keep their height
        w.resize(opening - QSize(100, 50));  // never below the opening size
        EXPECT_EQ(w.size(), opening);
        expectFollows("back");
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    person.start();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(person.left(), 0u);
}

TEST_F(DrawnViewTest, DialogOnAnotherThreadThanTheViewsEndsAsCancel) {
    ASSERT_TRUE(mfcview::start());  // the view is this thread's
    INT_PTR result = 0;
    testing::internal::CaptureStderr();
    std::thread other([&] {
        Probe dialog;
        result = dialog.DoModal();
    });
    other.join();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_NE(err.find("dialog 500 \"Probe\" has nobody to answer it (the drawn dialogs run on "
                       "another thread); it ends as Cancel"),
              std::string::npos)
        << err;
}

}  // namespace
