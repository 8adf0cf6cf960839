// Test support of the MOS decoding module.
#ifndef ZOR_MOS_READ_INTERNAL_H
#define ZOR_MOS_READ_INTERNAL_H

// Forgets the remembered station and position and the printer options.
void MOS_reset_module();
// With true, rows of numbers are read by the plain loop even where the
// processor offers the wider one, so that tests compare the two.
void MOS_set_plain_rows(bool on);
// With true, every row is read by the careful reader, even one that the
// whole-row readers would take, so that tests compare them.
void MOS_set_careful_rows(bool on);

#endif
