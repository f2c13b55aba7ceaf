// Shell test set-up for the controls, colours and snap-grid tests: the fonts
// are made once; a start-up notice about the music font (missing beside the
// test program) is answered here, so no box waits for a user.
#pragma once
#include "support/modaldriver.h"

inline void EnsureShellSetupAnswered()
{
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    EnsureShellTestSetup();
}
