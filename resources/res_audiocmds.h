// The audio commands: effects, fades, range edits, the envelope control.
#pragma once

#define IDS_AUDCMD_CANCELLED        1480
