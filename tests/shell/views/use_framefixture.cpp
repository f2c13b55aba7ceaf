#include "../framefixture.cpp"
