// Ids of command dispatcher, enabling and menu upkeep.
#pragma once
