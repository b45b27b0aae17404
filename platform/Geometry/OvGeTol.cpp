/*
 * Defines the default tolerance, initially 1e-10 for points and vectors alike.
 */
#include "Geometry/OvGeTol.h"

OvGeTol OvGeContext::gTol;
