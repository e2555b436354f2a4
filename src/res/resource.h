// SPDX-License-Identifier: AGPL-3.0-or-later
// Identifiers of the program's resources.
#pragma once

#define IDD_PAGECAST_DIALOG 102
#define IDR_MAINFRAME 128
#define IDC_EDIT_SOURCE 1000
#define IDC_BUTTON_BROWSE_SOURCE 1001
#define IDC_EDIT_OUTPUT_DIR 1002
#define IDC_BUTTON_BROWSE_OUTPUT 1003
#define IDC_CHECK_PDF 1004
#define IDC_CHECK_PICTURES 1005
#define IDC_EDIT_DPI 1006

#ifndef IDC_STATIC
// The guard keeps a definition made earlier by other headers; -1 suits static controls that need
// no identifier of their own.
#define IDC_STATIC (-1)
#endif
