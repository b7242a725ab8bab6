#pragma once
// The probe dialog of modal_dialog_test.cpp: its template and controls.

#define IDD_PROBE 200
#define IDC_PROBE_LABEL 201
#define IDC_PROBE_WARNING 202
#define IDC_PROBE_CHECK 203
#define IDC_PROBE_EDIT 204
#define IDC_PROBE_THROWING 205  // every hook throws for this id
