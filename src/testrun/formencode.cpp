#include "testrun/formencode.h"
