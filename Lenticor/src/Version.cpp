/*
 * Defines a version number and a version string inside a C-linkage block.
 */
#include <Lenticor/Lenticor.h>

extern "C" {
const double LenticorVersionNumber = 1.0;
const unsigned char LenticorVersionString[] = "@(#)PROGRAM:Lenticor  PROJECT:Lenticor-1\n";
}
