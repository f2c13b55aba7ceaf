// Table-driven dialogs: a dialog template plus a table of DlgField records,
// one per control, saying what kind of value the control holds. The framework
// fills the controls, gives typed edits their stepping keys and spin buttons,
// checks every value on OK and stores them back only when all are valid.
// The tables are the commands' static data: what was confirmed last is what
// the next run offers.
#pragma once
#include <windows.h>

// Field kinds: 0 to 14 the ValueType of an edit (values.h), then these.
enum {
    FK_TRACKLIST = 15,      // owner-drawn track list: a 0 combo box, else list box (1: double click = OK); b 1: "<none>" first
    FK_CHECK = 16,          // check box, 0 or 1
    FK_RADIO = 17,          // radio group a..b, the index from a
    FK_OWN18 = 18,          // handled by the dialog's hook only
    FK_OWN19 = 19
};

// Fixed control ids
enum { IDC_FIELD_HELP = 32536, IDC_FIELD_FROM = 32533, IDC_FIELD_THRU = 32534 };

struct DlgField {
    WORD wId;               // the control; for a radio group its first id
    WORD wKind;
    LONG_PTR lValue;        // the value (16-bit values with a zero high word), or the text buffer (kind 0)
    short a;                // kind-specific: minimum, key signature, small step, list style, first radio id
    short b;                // kind-specific: maximum, buffer size, large step, "<none>", last radio id
};

typedef LRESULT (CALLBACK* DLGFIELDHOOK)(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);

// What the dialog keeps in DWLP_USER.
struct DlgRecord {
    DlgField* pFields;
    int nFields;
    DLGFIELDHOOK pfnHook;
};

// TRUE for OK, FALSE for Cancel or after "Out of memory." when it cannot run.
BOOL DoFieldDialog(HWND hwndOwner, LPCSTR pszTemplate, DlgField* pFields, int nFields, DLGFIELDHOOK pfnHook);
// hTemplate: a GlobalAlloc'ed DLGTEMPLATE or DLGTEMPLATEEX (its font size is patched in place)
BOOL DoFieldDialogIndirect(HWND hwndOwner, HGLOBAL hTemplate, DlgField* pFields, int nFields, DLGFIELDHOOK pfnHook);
BOOL DoFieldDialogEx(HWND hwndOwner, LPCSTR pszTemplate, HGLOBAL hTemplate, BOOL bInMemory,
                     DlgField* pFields, int nFields, DLGFIELDHOOK pfnHook);

INT_PTR CALLBACK FieldDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
// what a hook calls for every message it does not handle itself
LRESULT DlgDefaultProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);

// Overwrites the point size of a DS_SETFONT template (either layout);
// FALSE when the template has no font. cb bounds the walk.
BOOL PatchTemplateFontSize(void* pTemplate, DWORD cb, int nPointSize);

void DlgInitFields(HWND hDlg, BOOL bSubclass, DlgField* pFields, int nFields);
// the first field whose text does not parse (nothing stored then), else NULL with all stored
DlgField* DlgReadFields(HWND hDlg, DlgField* pFields, int nFields);
// the first field that does not parse, storing nothing
DlgField* DlgCheckFields(HWND hDlg, DlgField* pFields, int nFields);
DlgField* DlgFindField(int id, DlgField* pFields, int nFields);
LONG DlgGetFieldValue(HWND hDlg, int id, BOOL* pbOk, int nKind, int a, int b);
void DlgSetFieldValue(HWND hDlg, int id, LONG lValue, int nKind, int a);
// the From field when the From and Thru controls hold times out of order, else NULL
DlgField* DlgCheckFromThru(HWND hDlg, const DlgRecord* pRec);
void DlgFieldError(HWND hDlg, int nKind, int a, int b);
// the first line and the "try again" line of the error text (at most 128 characters)
void FormatFieldError(int nKind, int a, int b, LPSTR pszOut, int cchOut);
// focus to the control and its whole text selected, after the current message
void DlgSelectField(HWND hDlg, int id);

// the record of a field dialog (during its creation, the pending one)
DlgRecord* DlgRecordOf(HWND hDlg);

// Subclassing of typed edits and check boxes (dlgedit.cpp).
void SubclassFieldEdit(HWND hwndEdit);
void SubclassFieldCheck(HWND hwndCheck);
// the step of a typed edit: parse (a failure counts as 0), step, rewrite, select
BOOL StepFieldEdit(HWND hwndEdit, int ch, int nKind, int a, int b);
// the edit's key for a spin scroll code: '+', '-', ']', '[' or 0
int SpinCodeToStepKey(int nCode);

// F5 in a time field: TRUE and the time of the marker (or Now, start, end) picked
BOOL PickMarkerTime(HWND hwndOwner, LONG* plTime);

// The script binding of one argument: the value held to its kind's type limits.
// Answers 0, 3 for a kind a script cannot set, 14 for a value out of the limits.
enum { FIELDBIND_OK = 0, FIELDBIND_BADKIND = 3, FIELDBIND_RANGE = 14 };
int DlgBindFieldValue(DlgField* pField, LONG_PTR lValue);
