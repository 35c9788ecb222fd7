// Identifiers of the sample model's resource library.
#pragma once
#define IDD_SAMPLE_STATUS 1500
#define IDC_SAMPLE_MESSAGE 1501
#define IDC_SAMPLE_DETAIL 1502
#define IDC_SAMPLE_INKGROUP 1503
#define IDC_SAMPLE_PROGRESS 1504
