// Must be refused: a relative path reaches a layer above all the same.
#include "../convert/macro_table.h"
