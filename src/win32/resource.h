// Resource and control identifiers, shared by offtide.rc, the window
// classes and the UI test.
#pragma once

// Resources. The application icon has the lowest number, so Explorer shows
// it for the .exe.
#define IDI_OFFTIDE_APP 1
#define IDI_OFFTIDE_QUESTION 2
#define IDI_OFFTIDE_INFO 3
#define IDB_OFFTIDE_BACKGROUND 10

// TForm1 (main window): controls and PopupMenu1's items.
#define IDC_FORM1_LABEL1 1001
#define IDC_FORM1_VRCLOCK1 1002
#define IDC_FORM1_VRNUM1 1003
#define IDM_SETTIME1 1101
#define IDM_ABOUT1 1102
#define IDM_PAUSE1 1103
#define IDM_EXIT1 1104

// TForm2 (set-time dialog). Button1 and Button2 are IDOK and IDCANCEL, so
// IsDialogMessage maps Enter and Escape onto them.
#define IDC_FORM2_BUTTON1 1 /* IDOK */
#define IDC_FORM2_BUTTON2 2 /* IDCANCEL */
#define IDC_FORM2_GROUPBOX1 2001
#define IDC_FORM2_LABEL1 2002
#define IDC_FORM2_LABEL2 2003
#define IDC_FORM2_EDIT1 2004
#define IDC_FORM2_EDIT2 2005
#define IDC_FORM2_RADIOGROUP1 2006
#define IDC_FORM2_RADIOBUTTON1 2011 /* ..2014, in PowerAction order */

// TForm3 (About box).
#define IDC_FORM3_BUTTON1 1 /* IDOK */
#define IDC_FORM3_IMAGE1 3001
#define IDC_FORM3_LABEL1 3011
#define IDC_FORM3_LABEL3 3013
#define IDC_FORM3_LABEL5 3015
#define IDC_FORM3_LABEL6 3016
#define IDC_FORM3_LABEL7 3017
#define IDC_FORM3_LABEL8 3018
