#include "sound/high/High.h"
#include "sound/low/Low.h"
