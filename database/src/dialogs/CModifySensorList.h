#pragma once

#include <cstdint>

#include "mfc.h"

// The sensor list of the point at current_point of the model at current_model, edited
// in place: adds the sensor that the database knows, deletes sensors. OK keeps the
// edits; Cancel puts the list back as it was at opening.
class CModifySensorList : public CDialog {
  public:
    CModifySensorList();
    ~CModifySensorList() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    std::int32_t m_point_count = 0;

  protected:
    afx_msg void OnAdd();
    afx_msg void OnDelete();

    DECLARE_MESSAGE_MAP()

  private:
    void fill_list();
};
