#include "engines/enginefile.h"
