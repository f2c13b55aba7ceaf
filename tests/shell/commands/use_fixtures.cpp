#include "../framefixture.cpp"
#include "../modaldriver.cpp"
