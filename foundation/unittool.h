// Unit conversion: single values between units named by short texts
// ("K", "100 Pa", "10^3 m", "-K"), by numeric prefixes and the rules of
// "units.lup" in the file_path directory; unit parts of "name (units)"
// labels.
#ifndef ZOR_UNITTOOL_H
#define ZOR_UNITTOOL_H

// A unit text holds at most 39 characters (buffers of 40): the units the
// calculator makes of its operands ("1e-10 kg/m^2/m^2") whole.
#define UNIT_LEN 40
// The name part of a label holds at most 127 characters (buffers of 128),
// as a grid's description does.
#define UNIT_NAME_LEN 128
// A whole "name (units)" label: name, " (", units, ")" and the terminator.
#define UNIT_LABEL_LEN (UNIT_NAME_LEN + UNIT_LEN + 3)

// value converted from iunit to ounit; value itself when nothing is to be
// converted (equal units, empty ounit); -9999 for a missing value, and,
// with a warning, when the rule file cannot be opened or no prefix or rule
// relates the two units.
float UNIT_cvt(float value, const char* iunit, const char* ounit);
// Whether a value in iunit converts to ounit, as UNIT_cvt would convert
// it, without a message: 1 it does (equal units, an empty ounit, the
// prefixes alone or a rule of the rule file), 0 nothing relates them, -1
// the rule file cannot be opened.
int UNIT_converts(const char* iunit, const char* ounit);
// Writes into out (UNIT_LEN bytes) the unit text `unit` with its name
// spelt as the rule file spells it ("c" gives "C", "100 pa" "100 Pa",
// "KNT" "knt"); the text as it is where the file does not name it or
// cannot be opened. Returns 0.
int UNIT_spell(const char* unit, char* out);
// Writes into out (UNIT_LEN bytes) the unit text of `in` multiplied by
// scale, followed by mstr ("%.0e %s%s"). Returns 0; -1 (with a warning,
// out empty) when the text does not fit, rather than a cut unit.
int UNIT_scale(const char* in, float scale, const char* mstr, char* out);
// Splits "name (units)" into var (UNIT_NAME_LEN bytes) and units
// (UNIT_LEN bytes). Returns 0.
int UNIT_parse(const char* str, char* var, char* units);
// Rewrites str (UNIT_LABEL_LEN bytes) as "name (units)". Returns 0.
int UNIT_change(char* str, const char* units);

#endif
