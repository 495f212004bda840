#include "shell/listfile.h"
