// the shared frame fixture, compiled into this program
#include "../../shell/framefixture.cpp"
