#pragma once

#include <cstdint>

#include "CModelList.h"
#include "ModelRecords.h"
#include "mfc.h"

// The point list of the model at current_model: adds, copies and modifies points; a
// point that Add or Copy creates joins the point map of a single-phase model; Delete takes
// a point and its map entries out. Return and Apply save the model's file; Cancel puts
// the points and the phase back as they were at opening or at the last Apply.
class CPointDialog : public CDialog {
  public:
    CPointDialog();
    ~CPointDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    std::int32_t m_point_count = 0;
    std::int32_t m_point_count_at_opening = 0;
    CModelList m_list;
    PhaseInfo m_phase_backup{};

  protected:
    afx_msg void OnAdd();
    afx_msg void OnCopy();
    afx_msg void OnModify();
    afx_msg void OnDelete();
    afx_msg LRESULT OnDeleteRow(WPARAM, LPARAM);
    afx_msg void OnApply();

    DECLARE_MESSAGE_MAP()

  private:
    void fill();
    int selected_row();
    // Appends the number to the point map of a single-phase model; false when the map
    // has no room for it (the caller tells the user, outside the table lock).
    bool join_phase(std::int32_t number);
    static void tell_phase_full();
};
