// Ids of undo history, edit commands and snapshots.
#pragma once
