#include "testrun/submission.h"
