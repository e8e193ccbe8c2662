#include "EmailClientPersonalities.h"
