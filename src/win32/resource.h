// Resource and control identifiers, shared by offtide.rc, the window
// classes and the UI test.
#pragma once

// Resources. The application icon has the lowest number, so Explorer shows
// it for the .exe.
#define IDI_OFFTIDE_APP 1
#define IDI_OFFTIDE_QUESTION 2
#define IDI_OFFTIDE_INFO 3
#define IDB_OFFTIDE_BACKGROUND 10

// The main window: controls and the menu's items.
#define IDC_MAIN_TIMELEFT 1001
#define IDC_MAIN_CLOCK 1002
#define IDC_MAIN_SECONDS 1003
#define IDM_SETTIME 1101
#define IDM_ABOUT 1102
#define IDM_PAUSE 1103
#define IDM_EXIT 1104
#define IDM_SNOOZE 1105
#define IDM_SHOW_WINDOW 1106

// The set-time dialog. OK and Cancel are IDOK and IDCANCEL, so
// IsDialogMessage maps Enter and Escape onto them.
#define IDC_SETTIME_OK 1 /* IDOK */
#define IDC_SETTIME_CANCEL 2 /* IDCANCEL */
#define IDC_SETTIME_WHEN 2001
#define IDC_SETTIME_HOURS_LABEL 2002
#define IDC_SETTIME_MINUTES_LABEL 2003
#define IDC_SETTIME_HOURS 2004
#define IDC_SETTIME_MINUTES 2005
#define IDC_SETTIME_WHAT 2006
#define IDC_SETTIME_FIRST_ACTION 2011 /* ..2016, in PowerAction order */
#define IDC_SETTIME_TIME_RADIO 2020
#define IDC_SETTIME_FIRST_WAIT 2021 /* ..2023: the waits' radio buttons, in TriggerKind order */
#define IDC_SETTIME_PROGRAM 2031
#define IDC_SETTIME_QUIET 2032
#define IDC_SETTIME_AWAY 2033
#define IDC_SETTIME_QUIET_UNIT 2042
#define IDC_SETTIME_AWAY_UNIT 2043

// The About box.
#define IDC_ABOUT_OK 1 /* IDOK */
#define IDC_ABOUT_ICON 3001
#define IDC_ABOUT_VERSION 3011
#define IDC_ABOUT_COPYRIGHT 3013
#define IDC_ABOUT_LICENCE 3014
#define IDC_ABOUT_WEB_CAPTION 3015
#define IDC_ABOUT_MAIL_CAPTION 3016
#define IDC_ABOUT_WEB 3017
#define IDC_ABOUT_MAIL 3018
