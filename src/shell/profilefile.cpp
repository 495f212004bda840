#include "shell/profilefile.h"
