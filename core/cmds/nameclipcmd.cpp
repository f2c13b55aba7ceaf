/*
 * Prompts for one text and gives it to each clip the selection visits. Invoke must fill m_strName
 * before it calls Do, because Apply only starts the walk and the visitor reads the name back
 * through m_pCmd.
 */
#include "core/cmds/nameclipcmd.h"
#include "resource.h"
#include "res_cmds.h"
#include "shell/helpers/services.h"
#include "shell/dialogs/values.h"
#include "shell/helpers/mainwnd.h"

static char s_szName[64];

CNameClipCmd::CNameClipCmd()
{
    m_visitor.m_pCmd = this;
}

CNameClipCmd::~CNameClipCmd() {}

LPCSTR CNameClipCmd::GetName()
{
    LoadString(GetModuleHandle(NULL), IDS_NAME_CLIPS, s_szName, sizeof s_szName);
    return s_szName;
}

LPCSTR CNameClipCmd::GetScriptName() { return ""; }
int CNameClipCmd::GetCommandId() { return IDM_CLIP_NAME; }

BOOL CNameClipCmd::Invoke(CSelection* pSel)
{
    // the prompt never shows the clips' present names
    char szName[128] = "";
    char szTitle[128];
    lstrcpyn(szTitle, GetMenuItemText((int)GetHelpContext()), sizeof szTitle);
    // A FALSE from the prompt returns before m_strName changes, so no clip is touched.
    if (!PromptValue(g_hwndFrame, szTitle, MAKEINTRESOURCE(IDS_CLIPNAME_PROMPT), szName, VT_TEXT,
                     0, sizeof szName, 0))
        return FALSE;
    if (!m_strName.SETTEXT(szName))
        return FALSE;
    return Do(pSel);
}

BOOL CNameClipCmd::Apply(CSelection* pWork)
{
    return pWork->ForEachClip(&m_visitor);
}

int CNameClipCmd::CVisitor::Visit(CSelection*, CSTREAM* pClip)
{
    // One failed SETNAME stops the walk, leaving later clips unvisited.
    return pClip->SETNAME(m_pCmd->m_strName.GETTEXT()) ? VISIT_NEXT : VISIT_STOP;
}
