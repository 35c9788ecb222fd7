// Identifiers the status window takes from the model's resource library: its template, the
// controls of its panels, and the strings, bitmaps and icons the panels show. The marker
// controls that bound the panels are in window/view_panel.h.
#pragma once

namespace pm {

constexpr int IDD_STATUS_WINDOW = 102;

// Status panel.
constexpr int IDC_STATUS_HEADER = 377;       // header picture
constexpr int IDC_STATUS_PICTURE = 210;      // status picture with its overlay
constexpr int IDC_STATUS_TITLE = 212;        // the status's detail text
constexpr int IDC_STATUS_MESSAGE = 384;      // the status's message (headline)
constexpr int IDC_TROUBLE_SHOOT_ICON = 241;
constexpr int IDC_TROUBLE_SHOOT_BTN = 215;
constexpr int IDC_STATUS_DOCUMENT = 307;     // document name of the job being printed

// Progress panel.
constexpr int IDC_PROGRESS_HEADER = 378;
constexpr int IDC_PROGRESS_DOCUMENT = 300;
constexpr int IDC_PROGRESS_PAGES = 301;
constexpr int IDC_PROGRESS_REMAIN = 302;
constexpr int IDC_PROGRESS_ANIMATION = 304;
constexpr int IDC_PROGRESS_BAR = 305;
constexpr int IDC_PROGRESS_JOBINFO = 306;
constexpr int IDC_PRNSTOP_BTN = 308;
constexpr int IDC_PRNPAUSE_BTN = 309;
constexpr int IDC_PRNCANCEL_BTN = 310;
constexpr int IDC_PROGRESS_BUY_BTN = 389;
constexpr int IDC_PROGRESS_QUEUE_LINK = 411;

// Support panel.
constexpr int IDC_SUPPORT_BTN = 386;

// Ink panel: its controls are the ink view's (meters 390-397, labels 359-366, caption 311).

// Action panel: the main button is IDOK.
constexpr int IDC_SUB_BTN = 325;
constexpr int IDC_ACTION_BUY_BTN = 388;
constexpr int IDC_ACTION_QUEUE_LINK = 410;

// Tips panel.
constexpr int IDC_TIPS_BTN = 317;
constexpr int IDC_TIPS_TEXT = 318;
constexpr int IDC_TIPS_ICON = 319;
constexpr int IDC_TIPS_HELP_BTN = 320;

// Strings.
constexpr int IDS_STATUS_CAPTION = 1100;     // caption of the status window
constexpr int IDS_VERSION_MENU = 1131;       // system menu item of the version dialog
constexpr int IDS_SUPPORT_FAILED = 1225;     // "cannot open" text; " 3" or " 4" follows
constexpr int IDS_PAPER_SIZE = 1500;
constexpr int IDS_MEDIA_TYPE = 1560;
constexpr int IDS_CLOSE = 1600;              // button types 1600 to 1616 are captions too
constexpr int IDS_STOP = 1601;
constexpr int IDS_PAUSE = 1602;
constexpr int IDS_RESUME = 1603;
constexpr int IDS_DISCHARGE_PAPER = 1605;
constexpr int IDS_INK_CANCEL = 1606;
constexpr int IDS_INK_RETURN = 1608;
constexpr int IDS_SUPPORT_FAILED_CAPTION = 1609;
constexpr int IDS_SUPPORT_QUESTION = 1610;
constexpr int IDS_SUPPORT_QUESTION_CAPTION = 1611;
constexpr int IDS_INK_STOPRESET = 1612;
constexpr int IDS_INK_OFFLINE_CANCEL = 1614;
constexpr int IDS_PRINT = 1616;
constexpr int IDS_SHEETS = 1700;             // "%d" current sheet, "%d" total
constexpr int IDS_REMAIN_MINUTES = 1702;     // "%d" minutes
constexpr int IDS_REMAIN_SECONDS = 1703;     // "%d" seconds
constexpr int IDS_SPECIAL_TIP = 2201;
constexpr int IDS_SPECIAL_TIP_HELP = 2202;
constexpr int IDS_TIP_COUNT = 2203;
constexpr int IDS_TIP_FIRST = 2300;
constexpr int IDS_TIP_HELP_FIRST = 2400;
constexpr int IDS_BUY_INK = 31299;

// Pictures (bitmap module) and icons (resource module).
constexpr int IDB_HEADER = 595;
constexpr int IDB_PRINTING_FIRST = 589;      // 589, 590, 591
constexpr int IDI_TROUBLE_SHOOT = 631;
constexpr int IDI_PAUSE = 640;

}  // namespace pm
