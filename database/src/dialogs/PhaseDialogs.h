#pragma once

#include <cstdint>

#include "CModelList.h"
#include "ModelRecords.h"
#include "mfc.h"

// The phase list of the model at current_model (a model holds at most one phase,
// numbered 0), with adding and modifying it and opening its point map. Return and Apply
// save this model's file; Cancel puts the phase back as it was at opening or at the last
// Apply.
class CPhaseDialog : public CDialog {
  public:
    CPhaseDialog();
    ~CPhaseDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    std::int32_t m_phase_count = 0;
    std::int32_t m_phase_count_at_opening = 0;
    CModelList m_list;

  protected:
    afx_msg void OnAdd();
    afx_msg void OnCopy();
    afx_msg void OnModify();
    afx_msg LRESULT OnOpenRow(WPARAM, LPARAM);
    afx_msg void OnPointMap();
    afx_msg void OnApply();

    DECLARE_MESSAGE_MAP()

  private:
    void fill();
    int selected_row();
};

// The name and number of a new phase, or of the phase at current_phase.
class CAddPhaseDialog : public CDialog {
  public:
    CAddPhaseDialog();
    ~CAddPhaseDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    std::int32_t m_phase_count = 0;
    char m_name[256] = {};
    std::int32_t m_number = 0;
};

class CModifyPhaseDialog : public CDialog {
  public:
    CModifyPhaseDialog();
    ~CModifyPhaseDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    std::int32_t m_phase_count = 0;
    char m_name[256] = {};
    std::int32_t m_number = 0;
};
