#include "sites/sitestore.h"
