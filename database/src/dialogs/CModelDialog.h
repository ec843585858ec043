#pragma once

#include "CModelList.h"
#include "mfc.h"

// The model list, where every configuration run starts: lists the models of the table
// and adds, copies and modifies them, opens a model's phase and point lists, and saves
// every model to "config" (Apply, Return) or puts the table back as it was at opening or
// at the last Apply (Cancel). Delete takes a model out of the table; its file is set
// aside by the next save.
class CModelDialog : public CDialog {
  public:
    CModelDialog();
    ~CModelDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    CModelList m_list;

  protected:
    afx_msg void OnAdd();
    afx_msg void OnCopy();
    afx_msg void OnModify();
    afx_msg LRESULT OnOpenRow(WPARAM, LPARAM);
    afx_msg void OnDelete();
    afx_msg LRESULT OnDeleteRow(WPARAM, LPARAM);
    afx_msg void OnPhase();
    afx_msg void OnPoint();
    afx_msg void OnApply();

    DECLARE_MESSAGE_MAP()

  private:
    void fill();
    // The row, or -1 after telling the user that none is selected.
    int selected_row();
};
