#include "../modaldriver.cpp"
