// Test support for the date module.
#ifndef ZOR_DATE_INTERNAL_H
#define ZOR_DATE_INTERNAL_H

// Label time zone back to "Z", offset 0, 24-hour clock.
void DATE_reset_module();

#endif
