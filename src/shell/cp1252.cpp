#include "shell/cp1252.h"
