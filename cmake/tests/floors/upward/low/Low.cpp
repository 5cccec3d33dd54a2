#include "upward/high/High.h"
