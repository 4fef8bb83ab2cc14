// Must be refused: the host layer knows nothing of the conversion.
#include "convert/macro_table.h"
