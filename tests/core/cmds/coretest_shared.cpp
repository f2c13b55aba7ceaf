// The editing-core test helpers, built into this program too.
#include "core/coretest.cpp"
