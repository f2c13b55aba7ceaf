#include "core/clipboard/cutcmd.h"
#include "resource.h"
#include "core/shadow.h"

int CCutCmd::GetCommandId() { return IDM_EDIT_CUT; }

// The maps it removes from are the shadow's own copies, so Undo brings the
// removed entries back (a clip selection's shadow shares the song's maps).
BOOL CCutCmd::Prepare(CSelection*, CShadowSeq* pShadow)
{
    return (!m_bTempos || ShadowCopyTempoMap(pShadow)) && (!m_bMeters || ShadowCopyMeterMap(pShadow))
        && (!m_bMarkers || ShadowCopyMarkerMap(pShadow));
}

BOOL CCutCmd::Apply(CSelection* pWork)
{
    return TakeInto(pWork);
}
