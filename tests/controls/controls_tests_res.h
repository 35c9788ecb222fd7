// Identifiers of the control tests' own dialog templates.
#pragma once

#define IDD_TWO_TRACKBARS 200
#define IDC_TRACK_FIRST 1201
#define IDC_TRACK_SECOND 1202

#define IDD_INK_PANEL 102
#define IDD_GAUGE 201
#define IDC_GAUGE_PLACEHOLDER 1300
#define IDC_OTHER_BOTTOM 379
