/*
 * Runs a song edit on a shadow copy and exchanges it with the song only when the edit succeeds.
 * Invoke or InvokeFromScript leads to Do, which makes the snapshot, calls Prepare and then Apply,
 * and swaps. The same shadow then serves Undo and Redo, so m_nState decides which of the two may
 * swap next.
 */
#include "core/editcmd.h"
#include <memory>
#include "tarvek.h"
#include "core/selection.h"
#include "core/shadow.h"
#include "shell/helpers/services.h"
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
    // After the swap the shadow holds the edited state, so the same call in Redo brings it back.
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

// A command that overrides neither Apply nor Do therefore fails and changes nothing.
BOOL CEditCmd::Apply(CSelection*) { return FALSE; }
BOOL CEditCmd::Prepare(CSelection*, CShadowSeq*) { return TRUE; }

// The song is never edited in place: the work runs on clones in the shadow,
// and only a complete edit is swapped in.
namespace {
// what Do changed around the work, given back also when a script error
// leaves the work early
class CDoGuard {
public:
    // The recording state has to be read before the body stops it.
    CDoGuard() : m_bResume(CTRANSPORT::ISRECORDING())
    {
        BeginWaitCursor(&m_cursor);
        if (m_bResume)
            CTRANSPORT::STOPRECORD();
    }
    ~CDoGuard()
    {
        if (m_bResume)
            CTRANSPORT::STARTRECORD();
        EndTempCursor(&m_cursor);
    }
    CDoGuard(const CDoGuard&) = delete;
    CDoGuard& operator=(const CDoGuard&) = delete;
private:
    CTempCursor m_cursor;
    BOOL m_bResume;
};
}

BOOL CEditCmd::Do(CSelection* pSel)
{
    // A command object runs once. After a failed edit the shadow stays until the destructor, so a
    // second Do is refused too.
    if (!pSel || m_nState != CMDSTATE_NEW || m_pShadow)
        return FALSE;
    // no recorded events may enter the song while it is being exchanged
    CDoGuard guard;
    BOOL bDone = FALSE;
    CShadowSeq* pShadow = NULL;
    CSelection* pWork = NULL;
    if (pSel->MakeSnapshot(&pShadow, &pWork)) {
        // Set before Prepare and Apply, because the Drop and Mark helpers do nothing without a
        // shadow.
        m_pShadow = pShadow;
        // The working selection is deleted at the end of this block, before the swap, and also
        // when a script error unwinds.
        std::unique_ptr<CSelection> work(pWork);
        bDone = Prepare(pSel, m_pShadow) && Apply(pWork);
    }
    if (bDone) {
        SwapShadowSeq(m_pShadow);
        m_nState = CMDSTATE_DONE;
    }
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
