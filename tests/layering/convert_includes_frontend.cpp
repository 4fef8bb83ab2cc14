// Must be refused: the conversion knows nothing of the command line.
#include "frontend/command_line.h"
