// Identifiers of the control tests' own dialog templates.
#pragma once

#define IDD_TWO_TRACKBARS 200
#define IDC_TRACK_FIRST 1201
#define IDC_TRACK_SECOND 1202
