// Ids of view framework, hints and window commands.
#pragma once
