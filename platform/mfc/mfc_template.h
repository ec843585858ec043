// Dialog templates: a dialog's controls with their ids, kinds, styles and initial
// contents, registered in code by the module that owns them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "mfc_types.h"

enum class ControlKind {
    PushButton,  // BS_DEFPUSHBUTTON in the style for the default button
    GroupBox,
    Label,
    Edit,
    ComboBox,     // CBS_DROPDOWNLIST or CBS_DROPDOWN, CBS_SORT
    ListBox,      // LBS_NOTIFY, LBS_SORT
    UpDown,       // UDS_* styles
    ListControl,  // LVS_* styles
};

struct DialogControl {
    DialogControl(int id_, ControlKind kind_, std::string text_ = std::string(), DWORD style_ = 0,
                  std::vector<std::string> items_ = {}, CRect units_ = CRect())
        : id(id_),
          kind(kind_),
          text(std::move(text_)),
          style(style_),
          items(std::move(items_)),
          units(units_) {}

    int id;  // IDC_STATIC (-1) for labels and group boxes the code never names
    ControlKind kind;
    std::string text;                // caption or initial text
    DWORD style;                     // WS_VISIBLE is implied; WS_DISABLED starts disabled
    std::vector<std::string> items;  // combo and list boxes: entries, added in order
                                     // (so a sorted box sorts them)
    CRect units;                     // place in the dialog, dialog units (a drop-down
                                     // list: its closed field)
};

// A place in dialog units from its left, top, width and height, as templates give it.
inline CRect DialogUnits(int x, int y, int cx, int cy) {
    return CRect(x, y, x + cx, y + cy);
}

struct DialogTemplate {
    DialogTemplate() = default;
    DialogTemplate(UINT id_, std::string title_, int width_ = 0, int height_ = 0,
                   std::string fontName_ = "MS Sans Serif", int fontSize_ = 8,
                   std::vector<DialogControl> controls_ = {})
        : id(id_),
          title(std::move(title_)),
          width(width_),
          height(height_),
          fontName(std::move(fontName_)),
          fontSize(fontSize_),
          controls(std::move(controls_)) {}

    UINT id = 0;
    std::string title;
    int width = 0;  // dialog units: a quarter of the font's mean letter width, an eighth
                    // of its line height
    int height = 0;
    std::string fontName = "MS Sans Serif";
    int fontSize = 8;
    std::vector<DialogControl> controls;  // in tab order
};

// Adds the template to the module's resources (module as GetModuleHandle names it,
// e.g. "database.dll"); a template of the same id in that module is replaced.
// Throws std::invalid_argument for a duplicate control id (other than -1) in it.
KORV_MFC_API void AfxRegisterDialogTemplate(const char* moduleName, const DialogTemplate& dialog);
