#include "sites/testsite.h"
