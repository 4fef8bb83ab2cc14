// Must pass: a host's file includes its own folder's headers and the
// shared runtime/, by the path from src/ or beside it, and the system's.
#include "../cp437.h"
#include "runtime/console.h"
#include "runtime/posix/terminal_hand_over.h"
#include "terminal_hand_over.h"
#include <string>
#include <unistd.h>
