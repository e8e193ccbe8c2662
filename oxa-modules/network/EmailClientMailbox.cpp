#include "EmailClientMailbox.h"
