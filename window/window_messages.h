// The custom window messages of the monitoring package, all in one place. Worker threads post
// these to the window that started them (the job-initialised notice alone is sent).
#pragma once
#include <windows.h>

namespace pm {

// Status window.
constexpr UINT WM_USERADDJOB = WM_USER + 5;            // 1029
constexpr UINT WM_USERDETAIL = WM_USER + 6;            // 1030
constexpr UINT WM_USERPOPUP = WM_USER + 7;             // 1031
// Answers of the setup program and of the agent library (bidirectional module check).
constexpr UINT WM_SETUPRESULT = WM_USER + 10;          // 1034
constexpr UINT WM_AGENTRESULT = WM_USER + 11;          // 1035
// Command channel reply.
constexpr UINT WM_BXSENDREV = WM_USER + 20;            // 1044
// Job progress meter: status read (lParam: Windows job ID), wait started (lParam: Windows job
// ID), job waiting for paper picked up (sent, no parameters).
constexpr UINT WM_PROGRESSIF_STATUS = WM_USER + 30;    // 1054
constexpr UINT WM_PROGRESSIF_WAIT = WM_USER + 31;      // 1055
constexpr UINT WM_NOTIFYJOBINIT = WM_USER + 32;        // 1056
// Status polling thread results.
constexpr UINT WM_RESULT_BXDEVICEID = WM_USER + 40;    // 1064
constexpr UINT WM_RESULT_BXSTCHANNEL = WM_USER + 41;   // 1065
constexpr UINT WM_RESULT_BXSTATUS = WM_USER + 42;      // 1066
// Job wait dialogs.
constexpr UINT WM_SETWAITDLG = WM_USER + 70;           // 1094
constexpr UINT WM_WAITDLG_ERROR = WM_USER + 71;        // 1095
// Tray program: notification-area callback and icon refresh.
constexpr UINT WM_TRAYNOTIFY = WM_USER + 100;          // 1124
constexpr UINT WM_TRAYICONREFRESH = WM_USER + 200;     // 1224

static_assert(WM_USERADDJOB == 1029 && WM_PROGRESSIF_STATUS == 1054 && WM_NOTIFYJOBINIT == 1056 &&
              WM_RESULT_BXSTATUS == 1066 && WM_WAITDLG_ERROR == 1095 && WM_TRAYICONREFRESH == 1224);

}  // namespace pm
