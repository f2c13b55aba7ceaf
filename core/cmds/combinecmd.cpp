/*
 * Merges by visiting: the first clip becomes the target, later ones are merged into it and
 * destroyed, and a failed merge stops the walk, so Apply returns FALSE.
 */
#include "core/cmds/combinecmd.h"
#include "tarvek.h"
#include "resource.h"
#include "res_cmds.h"

static char s_szName[64];

CCombineClipsCmd::CCombineClipsCmd() : m_pTarget(NULL)
{
    m_visitor.m_pCmd = this;
}

CCombineClipsCmd::~CCombineClipsCmd() {}

LPCSTR CCombineClipsCmd::GetName()
{
    LoadString(GetModuleHandle(NULL), IDS_COMBINE_CLIPS, s_szName, sizeof s_szName);
    return s_szName;
}

LPCSTR CCombineClipsCmd::GetScriptName() { return ""; }
int CCombineClipsCmd::GetCommandId() { return IDM_CLIP_COMBINE; }

BOOL CCombineClipsCmd::Apply(CSelection* pWork)
{
    // Forgets the target of an earlier run, which would otherwise receive these clips.
    m_pTarget = NULL;
    return pWork->ForEachClip(&m_visitor);
}

int CCombineClipsCmd::CVisitor::Visit(CSelection*, CSTREAM* pClip)
{
    if (!m_pCmd->m_pTarget) {
        m_pCmd->m_pTarget = pClip;
        return VISIT_NEXT;
    }
    if (!m_pCmd->m_pTarget->MERGEFROM(pClip, pClip->GETCOUNT(), 0))
        return VISIT_STOP;
    m_pCmd->DropStreamClone(pClip);
    CSTREAM::DESTROY(pClip);
    // Tells the walk to stay at this slot, where the next clip now stands.
    return VISIT_REMOVED;
}
