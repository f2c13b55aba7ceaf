// Ids of the current song and the file commands.
#pragma once
