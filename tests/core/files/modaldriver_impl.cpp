// the shared modal-dialog driver, compiled into this program
#include "../../shell/modaldriver.cpp"
