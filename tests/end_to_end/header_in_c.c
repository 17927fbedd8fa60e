/* Compiled as C, with nothing included before. */
#include "quandrel.h"

_Static_assert(sizeof *Calculate(u"{}", u"") == 2, "texts are UTF-16");
