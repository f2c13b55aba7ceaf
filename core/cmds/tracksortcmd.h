// Track Sort: the 256 track slots renumbered in the order of a key, at once
// and with an undo record holding the permutation.
#pragma once
#include <windows.h>
#include "core/undo.h"

class CTRACK;

enum { SORTKEY_NAME, SORTKEY_MUTED, SORTKEY_ARCHIVED, SORTKEY_SELECTED, SORTKEY_SIZE,
       SORTKEY_PORT, SORTKEY_CHANNEL };
enum { SORT_SLOTS = 256 };

class CSortTracksCmd : public CUndoable {
public:
    explicit CSortTracksCmd(const WORD* pawPerm);
    LPCSTR GetName() override;
    BOOL CanUndo() override;
    BOOL CanRedo() override;
    BOOL Undo() override;
    BOOL Redo() override;
    BOOL Perform();

    WORD m_nState;
    // entry i: the number that the track now numbered i had before the sort
    WORD m_awPerm[SORT_SLOTS];
    WORD m_awInverse[SORT_SLOTS];   // what Undo applies; the views' hint points at it
};

void TrackSortCmd();                            // menu 668
void SortTracks(int nKey, BOOL bAscending);
// the order of two slots (either track may be NULL): < 0 when J goes before B
int CompareTracksForSort(int nKey, BOOL bAscending, const CTRACK* pJ, const CTRACK* pB);
// the permutation of the selection sort over the current song
void MakeSortPermutation(int nKey, BOOL bAscending, WORD* pawPerm);
