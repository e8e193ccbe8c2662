// Exports, with default visibility, a foundation function under its real
// name. Loaded with global symbols before a module, it would take the place
// of the module's own copy of that function unless the module keeps its
// foundation to itself.
#include "OXAThread.h"

OXASInt32 OXAThread::GetThreadCount()
{
    return 4242;
}
