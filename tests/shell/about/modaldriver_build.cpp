// The shell tests' modal-dialog driver, built into this program.
#include "../modaldriver.cpp"
