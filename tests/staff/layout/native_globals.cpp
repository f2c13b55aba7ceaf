// The program's settings that the note spelling reads. The Win32 test program
// gets them from the shell library (settings.cpp); the native one has only
// the window-free sources, so they are defined here.
#ifndef _WIN32
int g_nBaseOctave;
#endif
