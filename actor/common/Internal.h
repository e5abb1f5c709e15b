// Marks the shared helpers of the actors as the module's own: they are
// linked into each module but not added to the symbols it leaves visible,
// so a module shows the host and the loader exactly the names of its own
// callbacks and tables. (A Windows DLL exports only what is marked for
// export anyway.)
#pragma once

#include "platform/Export.h"
