// Tests stand above every floor.
#include "sound/high/High.h"
