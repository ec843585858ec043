#pragma once

#include <cstdint>

#include "CModelList.h"
#include "ModelRecords.h"
#include "mfc.h"

// The point map of the phase at current_phase of the model at current_model: its point
// numbers in running order, with adding a point of the model, deleting an entry and
// moving entries (in a cycle model of single-frame points). Return keeps the edits in
// the table; Cancel puts the map back as it was at opening. Nothing here writes a file.
class CModifyPointmapDialog : public CDialog {
  public:
    CModifyPointmapDialog();
    ~CModifyPointmapDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    std::int32_t m_phase_count = 0;
    CModelList m_list;
    PhaseInfo m_backup{};

  protected:
    afx_msg void OnUp();
    afx_msg void OnDown();
    afx_msg void OnAdd();
    afx_msg void OnDelete();

    DECLARE_MESSAGE_MAP()

  private:
    void fill();
};

// Chooses a point of the model that the map does not hold yet.
class CAddPointmapDiag : public CDialog {
  public:
    CAddPointmapDiag();
    ~CAddPointmapDiag() override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    // Slot index of the chosen point; NONE_OR_ALL when none was chosen.
    std::int32_t m_slot = 0;
};
