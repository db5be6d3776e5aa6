// The korvander executable: it only hands its arguments to the library,
// which runs the program on this thread.
#include "app/shell/entry/StartLib.h"

int main(int argc, char** argv)
{
    return StartLib(argc, argv, 0);
}
