// The shell tests' modal-dialog driver, for the history dialog.
#include "shell/modaldriver.cpp"
