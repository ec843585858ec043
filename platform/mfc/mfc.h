// The MFC subset (headless): everything the configuration dialogs include.
#pragma once

#include "mfc_app.h"
#include "mfc_controls.h"
#include "mfc_dialog.h"
#include "mfc_string.h"
#include "mfc_template.h"
#include "mfc_types.h"
#include "mfc_window.h"
