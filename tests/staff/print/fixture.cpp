// The Staff view fixture of the view's tests: a real frame, a song built in code.
#include "../view/staffviewtest.cpp"
