// Test support for the colour table.
#ifndef ZOR_COLORS_INTERNAL_H
#define ZOR_COLORS_INTERNAL_H

// Empties the table: no entries, no fill colours, no names.
void CLR_reset_module();

#endif
