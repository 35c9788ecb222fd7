// Identifiers of the sample model's resource library.
#pragma once
#define IDD_SAMPLE_STATUS 1500
#define IDC_SAMPLE_MESSAGE 1501
#define IDC_SAMPLE_DETAIL 1502
#define IDC_SAMPLE_INKGROUP 1503
#define IDC_SAMPLE_PROGRESS 1504

// Version information dialog: its value controls, the labels of the two rows that can be hidden,
// and the notice pair.
#define IDD_VERSION 104
#define IDC_VER_DRIVER 289
#define IDC_VER_HOST 290
#define IDC_VER_CORE 291
#define IDC_VER_LIBRARY 292
#define IDC_VER_PROGRAM 293
#define IDC_VER_NOTICE 294
#define IDC_VER_NOTICE_TEXT 295
#define IDC_VER_LIBRARY_LABEL 296
#define IDC_VER_PROGRAM_LABEL 297
