// Must not compile: the conversion knows nothing of the command line.
#include "frontend/command_line.h"
