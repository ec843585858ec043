#pragma once

#include <cstdint>

#include "mfc.h"

// The fields of a new model (CAddModelDialog) or of the model at current_model
// (CModifyModelDialog), checked against the table. Neither changes the table: after OK
// the model list reads the members. Names are taken up to 255 characters.
class CAddModelDialog : public CDialog {
  public:
    CAddModelDialog();
    ~CAddModelDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    char m_name[256] = {};
    std::int32_t m_number = 0;
    std::int32_t m_control_mode = 0;
    std::int32_t m_process_type = 0;
    std::int32_t m_output = 0;
};

class CModifyModelDialog : public CDialog {
  public:
    CModifyModelDialog();
    ~CModifyModelDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    char m_name[256] = {};
    std::int32_t m_number = 0;
    std::int32_t m_control_mode = 0;
    std::int32_t m_process_type = 0;
    std::int32_t m_output = 0;

  protected:
    afx_msg void OnSelchangeControlMode();

    DECLARE_MESSAGE_MAP()
};
