// forEachEvent: a body expression run for every selected event, as one
// undoable edit through the shadow of the song.
#include "qel/win/winhost.h"
#include <memory>
#include <set>
#include <string.h>
#include <vector>
#include "tarvek.h"
#include "core/editcmd.h"
#include "core/selection.h"
#include "core/undo.h"
#include "shell/viewbase/view.h"

namespace {

LONG Clamp(LONG l, LONG lMin, LONG lMax) { return l < lMin ? lMin : l > lMax ? lMax : l; }

class CForEachEventCmd : public CEditCmd, public IEventVisitor {
public:
    LPCSTR GetName() override { return "forEachEvent"; }
    LPCSTR GetScriptName() override { return NULL; }
    int GetCommandId() override { return 0; }
    BOOL Invoke(CSelection*) override { return FALSE; }
    QelValue InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pScope) override;
    BOOL Apply(CSelection* pWork) override;
    int Visit(CSelection* pSel, CSTREAM* pClip, int nIndex) override;

private:
    void SetVar(LPCSTR pszName, WORD wType, LONG l);
    BOOL GetVar(LPCSTR pszName, LONG* pl);
    void SetEventVars(const CEVENT& e);
    void GetEventVars(CEVENT& e);

    QelItem** m_ppItems = NULL;
    QelScope* m_pScope = NULL;
    LPCSTR m_pszBody = NULL;
    std::set<CSTREAM*> m_touched;       // the clips with an event changed or removed
    struct Given { LPCSTR pszName; LONG l; };
    std::vector<Given> m_given;         // what the body was given of the current event
};

QelValue CForEachEventCmd::InvokeFromScript(CSelection* pSel, int, QelItem** ppItems, QelContext* pScope)
{
    m_ppItems = ppItems;
    m_pScope = pScope;
    m_pszBody = ppItems[1];
    Do(pSel);
    return g_qvNil;
}

// FALSE when no event changed: nothing is swapped in, filed or marked changed
BOOL CForEachEventCmd::Apply(CSelection* pWork)
{
    pWork->ForEachEvent(this);
    // times may have changed: each clip in time order again
    for (CSTREAM* pClip : m_touched)
        pClip->TEMPORALSORT();
    return !m_touched.empty();
}

// a variable the body removed is left alone
void CForEachEventCmd::SetVar(LPCSTR pszName, WORD wType, LONG l)
{
    if (QelLookupVar(0, pszName, m_pScope).wType == QELV_NOVAR)
        return;
    QelAssignVar(QelMakeValue(wType, (DWORD)l), pszName, m_pScope);
    m_given.push_back({ pszName, l });
}

// FALSE for a variable that is gone, or still holds what the body was given:
// a field the body did not change is not written (setting a key would drop the
// note's spelling)
BOOL CForEachEventCmd::GetVar(LPCSTR pszName, LONG* pl)
{
    QelValue v = QelLookupVar(0, pszName, m_pScope);
    if (v.wType > QELV_DWORD) {
        QelFreeValue(&v);
        return FALSE;
    }
    *pl = QelValueAsLong(v);
    for (const Given& g : m_given)
        if (strcmp(g.pszName, pszName) == 0)
            return g.l != *pl;
    return TRUE;
}

void CForEachEventCmd::SetEventVars(const CEVENT& e)
{
    int nKind = e.GETKIND();
    SetVar("Event.Time", QELV_DWORD, e.GETTIME());
    SetVar("Event.Kind", QELV_INT, nKind);
    if (!e.ISMIDI())
        return;
    SetVar("Event.Chan", QELV_INT, e.GETCHANNEL());
    switch (nKind) {
    case EVK_NOTE:
        SetVar("Note.Key", QELV_INT, e.GETKEY());
        SetVar("Note.Vel", QELV_INT, e.GETVELOCITY());
        SetVar("Note.Dur", QELV_WORD, e.GETDURATION());
        break;
    case EVK_KEYAFT:
        SetVar("KeyAft.Key", QELV_INT, e.GETKEY());
        SetVar("KeyAft.Val", QELV_INT, e.m_bData2 & 0x7F);
        break;
    case EVK_CONTROL:
        SetVar("Control.Num", QELV_INT, e.m_bData1 & 0x7F);
        SetVar("Control.Val", QELV_INT, e.m_bData2 & 0x7F);
        break;
    case EVK_PATCH:
        SetVar("Patch.Num", QELV_INT, e.GETPATCH());
        SetVar("Patch.Bank", QELV_INT, e.GETBANK());
        break;
    case EVK_CHANAFT:
        SetVar("ChanAft.Val", QELV_INT, e.m_bData1 & 0x7F);
        break;
    case EVK_WHEEL:
        SetVar("Wheel.Val", QELV_INT, e.GETWHEEL() - 8192);
        break;
    }
}

// every value is held to its field's range before it reaches the event
void CForEachEventCmd::GetEventVars(CEVENT& e)
{
    LONG l;
    if (GetVar("Event.Time", &l))
        e.SETTIME(Clamp(l, 0, SEQ_MAXTIME));          // a time that wrapped below 0 is 0
    // a MIDI kind changes only to another channel kind: the others carry data
    if (GetVar("Event.Kind", &l) && e.ISMIDI() && e.GETKIND() != EVK_SYSX && l != e.GETKIND()
        && l >= EVK_NOTE && l <= EVK_WHEEL && (l & 0x0F) == 0)
        e.SETTYPE((int)l);
    if (!e.ISMIDI())
        return;
    if (GetVar("Event.Chan", &l))
        e.SETCHANNEL((int)Clamp(l, 0, 15));
    switch (e.GETKIND()) {
    case EVK_NOTE:
        if (GetVar("Note.Key", &l)) e.SETKEY((int)Clamp(l, 0, 127));
        if (GetVar("Note.Vel", &l)) e.SETVELOCITY((int)Clamp(l, 0, 127));
        if (GetVar("Note.Dur", &l)) e.SETDURATION((int)Clamp(l, 0, 65535));
        break;
    case EVK_KEYAFT:
        if (GetVar("KeyAft.Key", &l)) e.SETKEY((int)Clamp(l, 0, 127));
        if (GetVar("KeyAft.Val", &l)) e.SETVELOCITY((int)Clamp(l, 0, 127));
        break;
    case EVK_CONTROL:
        if (GetVar("Control.Num", &l)) e.m_bData1 = (BYTE)Clamp(l, 0, 127);
        if (GetVar("Control.Val", &l)) e.SETVELOCITY((int)Clamp(l, 0, 127));
        break;
    case EVK_PATCH:
        if (GetVar("Patch.Num", &l)) e.SETPATCH((int)Clamp(l, 0, 127));
        if (GetVar("Patch.Bank", &l)) e.SETBANK((int)Clamp(l, -1, 16383));
        break;
    case EVK_CHANAFT:
        if (GetVar("ChanAft.Val", &l)) e.m_bData1 = (BYTE)Clamp(l, 0, 127);
        break;
    case EVK_WHEEL:
        if (GetVar("Wheel.Val", &l)) e.SETWHEEL((int)Clamp(l, -8192, 8191) + 8192);
        break;
    }
}

int CForEachEventCmd::Visit(CSelection*, CSTREAM* pClip, int nIndex)
{
    QelRunState* pRun = g_pQelRun;
    pRun->bInsideBody = TRUE;
    pRun->pCurStream = pClip;
    pRun->nCurIndex = nIndex;
    CEVENT e = pClip->GETAT(nIndex);
    m_given.clear();
    SetEventVars(e);
    QelValue v = QelEval(m_pszBody, m_pScope);
    QelFreeValue(&v);
    if (pRun->bDeleted) {
        m_touched.insert(pClip);
        pRun->bDeleted = FALSE;
        pRun->bInsideBody = FALSE;
        return VISIT_REMOVED;
    }
    // the event's own bytes (a payload keeps its handle): a body that only reads changes none
    BYTE abBefore[sizeof(CEVENT)];
    memcpy(abBefore, (const void*)&e, sizeof abBefore);
    GetEventVars(e);
    if (memcmp(abBefore, (const void*)&e, sizeof abBefore) != 0) {
        pClip->SETAT(nIndex, e);
        m_touched.insert(pClip);
    }
    pRun->bInsideBody = FALSE;
    return VISIT_NEXT;
}

}  // namespace

QelValue QelFnForEachEvent(int nItems, QelItem** ppItems, QelScope* pScope)
{
    // a body's state (its event, its clip, the shadow song) is the run's one: no body inside a body
    if (g_pQelRun && g_pQelRun->bInsideBody)
        QelThrow(QELE_NOTINBODY, ppItems[0]);
    CSelection* pSel = GetActiveSelection();
    if (!pSel || pSel->IsEmpty())
        return g_qvNil;
    std::unique_ptr<CForEachEventCmd> pCmd(new CForEachEventCmd);
    pCmd->InvokeFromScript(pSel, nItems, ppItems, pScope);
    // kept in the history, so that the edit can be undone like any other; a body
    // that changed nothing is no step
    if (pCmd->m_nState == CMDSTATE_DONE && AddToUndoHistory(pCmd.get()))
        pCmd.release();
    return g_qvNil;
}
