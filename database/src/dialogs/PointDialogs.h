#pragma once

#include <cstdint>

#include "mfc.h"

// The fields of a new point (CAddPointDialog, in the free slot at current_point that
// the point list prepared) or of the point at current_point (CModifyPointDialog),
// checked against the model's points and its cycle rule: a cycle model holds either
// single-frame points or one continuous point. The point list reads the members after
// OK and stores them (with the point-map entries of a new number) in one step; the only
// change made in the table here is the sensor list, edited in place through
// "&Sensor List ...". Names are taken up to 255 characters.
class CAddPointDialog : public CDialog {
  public:
    CAddPointDialog();
    ~CAddPointDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    std::int32_t m_point_count = 0;
    char m_name[256] = {};
    std::int32_t m_number = 0;
    std::int32_t m_acquisition_mode = 0;
    std::int32_t m_rate_code = 0;
    std::int32_t m_column_step = 0;
    std::int32_t m_display_sensor = 0;
    std::int32_t m_display_mode = 0;
    std::int32_t m_sensor_count = 0;

  protected:
    afx_msg void OnSelchangeAcquisitionMode();
    afx_msg void OnSelchangeDisplaySensor();
    afx_msg void OnSensorList();

    DECLARE_MESSAGE_MAP()
};

class CModifyPointDialog : public CDialog {
  public:
    CModifyPointDialog();
    ~CModifyPointDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    std::int32_t m_point_count = 0;
    char m_name[256] = {};
    std::int32_t m_number = 0;
    std::int32_t m_acquisition_mode = 0;
    std::int32_t m_rate_code = 0;
    std::int32_t m_column_step = 0;
    std::int32_t m_display_sensor = 0;
    std::int32_t m_display_mode = 0;

  protected:
    afx_msg void OnSelchangeAcquisitionMode();
    afx_msg void OnSelchangeDisplaySensor();
    afx_msg void OnSensorList();

    DECLARE_MESSAGE_MAP()
};
