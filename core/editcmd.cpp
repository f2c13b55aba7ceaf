#include "core/editcmd.h"
#include "tarvek.h"
#include "core/selection.h"
#include "core/shadow.h"
#include "shell/commands/menus.h"
#include "shell/viewbase/tempcursor.h"

CEditCmd::CEditCmd() : m_pShadow(NULL), m_nState(CMDSTATE_NEW)
{
}

CEditCmd::~CEditCmd()
{
    DestroyShadowSeq(m_pShadow);
}

LPCSTR CEditCmd::GetName()
{
    return GetMenuItemText(GetCommandId());
}

BOOL CEditCmd::CanUndo() { return m_nState == CMDSTATE_DONE; }
BOOL CEditCmd::CanRedo() { return m_nState == CMDSTATE_UNDONE; }

BOOL CEditCmd::Undo()
{
    if (!m_pShadow || m_nState != CMDSTATE_DONE)
        return FALSE;
    SwapShadowSeq(m_pShadow);
    m_nState = CMDSTATE_UNDONE;
    return TRUE;
}

BOOL CEditCmd::Redo()
{
    if (!m_pShadow || m_nState != CMDSTATE_UNDONE)
        return FALSE;
    SwapShadowSeq(m_pShadow);
    m_nState = CMDSTATE_DONE;
    return TRUE;
}

LPCSTR CEditCmd::GetScriptName() { return ""; }

BOOL CEditCmd::Invoke(CSelection* pSel)
{
    return Do(pSel);
}

QelValue CEditCmd::InvokeFromScript(CSelection* pSel, int, QelItem**, QelContext*)
{
    Do(pSel);
    return g_qvNil;
}

BOOL CEditCmd::Apply(CSelection*) { return FALSE; }
BOOL CEditCmd::Prepare(CSelection*, CShadowSeq*) { return TRUE; }

// The song is never edited in place: the work runs on clones in the shadow,
// and only a complete edit is swapped in.
BOOL CEditCmd::Do(CSelection* pSel)
{
    if (!pSel || m_nState != CMDSTATE_NEW || m_pShadow)
        return FALSE;
    CTempCursor cursor;
    BeginWaitCursor(&cursor);
    // no recorded events may enter the song while it is being exchanged
    BOOL bResume = CTRANSPORT::ISRECORDING();
    if (bResume)
        CTRANSPORT::STOPRECORD();
    BOOL bDone = FALSE;
    CShadowSeq* pShadow = NULL;
    CSelection* pWork = NULL;
    if (pSel->MakeSnapshot(&pShadow, &pWork)) {
        m_pShadow = pShadow;
        bDone = Prepare(pSel, m_pShadow) && Apply(pWork);
        delete pWork;
    }
    if (bDone) {
        SwapShadowSeq(m_pShadow);
        m_nState = CMDSTATE_DONE;
    }
    if (bResume)
        CTRANSPORT::STARTRECORD();
    EndTempCursor(&cursor);
    return bDone;
}

void CEditCmd::DropTrackClone(CTRACK* pClone)
{
    if (m_pShadow) ShadowDropTrackClone(m_pShadow, pClone);
}

void CEditCmd::MarkTrackMoved(CTRACK* pTrack)
{
    if (m_pShadow) ShadowMarkTrackMoved(m_pShadow, pTrack);
}

void CEditCmd::DropStreamClone(CSTREAM* pClone)
{
    if (m_pShadow) ShadowDropStreamClone(m_pShadow, pClone);
}

void CEditCmd::MarkStreamMoved(CSTREAM* pClip)
{
    if (m_pShadow) ShadowMarkStreamMoved(m_pShadow, pClip);
}
