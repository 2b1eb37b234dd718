#include <Dravik/Dravik.h>

extern "C" {
const double DravikVersionNumber = 1.0;
const unsigned char DravikVersionString[] = "@(#)PROGRAM:Dravik  PROJECT:Dravik-1\n";
}
