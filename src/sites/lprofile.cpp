#include "sites/lprofile.h"
