// Bulletin files: one file slot (index 0) holding a text file of WMO
// products, the product search by heading pattern and the line reader
// that applies the product-end and skip rules.
//
// This module owns the slot (file, date, position, pending heading,
// pending line, status) and every reading setting; the product printer
// (par_print) works through the accessors below.
#ifndef ZOR_PAR_TOOL_H
#define ZOR_PAR_TOOL_H

#include "bulletins.h"

// Longest line kept from a bulletin file (without terminator).
#define PAR_LINE_MAX 128

// Module settings.
int PAR_set_flag(int flag);     // search mode: -1 first, 1 last, 2 cont
int PAR_set_end(int flag);      // end-rule bits (replaces every bit)
int PAR_set_output(int flag);   // 1 deliver headings, 2 deliver text lines
int PAR_set_in_file(const char* str);
int PAR_set_skip(int flag);     // skip-rule bits: 0x10 first lines, 0x100 up to a blank line
int PAR_set_skip_lines(int n);  // lines held back by skip bit 0x10
int PAR_set_max_lines(int n);   // line limit of end bit 0x10
int PAR_get_flag();
int PAR_get_end();
int PAR_get_output();
int PAR_get_skip();

// The file slot. PAR_open opens the current file name when it is the file
// of `date` (or encodes no date), else the bulletin template's file of
// `date`; the header index file only beside the template's file. 0, or -1
// when the file cannot be opened.
int PAR_open(Date* date);
long PAR_tell(int ind);
long PAR_get_pos(int ind);
// 1 when the line last read from slot ind is the last of its file and
// ends without a line end, as a file cut off in the middle of a line
// does; else 0.
int PAR_line_cut(int ind);
int PAR_seek(int ind, long pos);
int PAR_rewind(int ind);
int PAR_close(int ind);
int PAR_search(int ind, const char* rhdr);
// What tells one state of a regular file from another: its device and
// inode, its size, and the times (ns) of its last change of contents and
// of status. A decoder that keeps what it decoded compares stamps to know
// whether the file is still the one it read.
struct PAR_stamp {
    unsigned long long dev = 0, ino = 0;
    long long size = 0, mtime = 0, ctime = 0;
    bool operator==(const PAR_stamp&) const = default;
};
// The stamp of the slot's file as it stands now: 1 for a regular file; 0
// (stamp cleared) for a pipe, the standard input, or no open file.
int PAR_get_stamp(int ind, PAR_stamp* stamp);
int PAR_cmp(const char* hdr, const char* line, const char* pat);
// Copies the date the slot's file was opened for. 1; 0 (date cleared)
// when ind is -1 or the slot is closed.
int PAR_get_date(int ind, Date* date);

// Reading products. `line` and `header` hold PAR_LINE_MAX + 1 characters;
// what a read leaves in line behind the text's NUL is undefined.
//
// PAR_read counts lines and blank-line runs, and applies the skip rules,
// across the calls of one product: a product starts at a search, after a
// product end, and at PAR_open, PAR_seek, PAR_rewind, PAR_set_line,
// PAR_set_header and PAR_reset_counts. Lines held back by the skip rules,
// and every text line when text lines are not delivered, are read past
// within the call. The end rules end a product whatever the skip rules.
int PAR_read(int ind, int flag, int num, char* line);
// PAR_read, and *len the length of the text it leaves in line (0 when it
// leaves none), so that a decoder need not measure the line again.
int PAR_read_len(int ind, int flag, int num, char* line, int* len);
// The line the last PAR_read delivered as the file holds it, when it held
// bytes that the delivered text shows as blanks (control bytes, NUL, bytes
// of 0x80 and above; carriage returns removed): 1 with the bytes in `text`
// (PAR_LINE_MAX + 1 characters) and their count in *len, at the columns of
// the delivered text. 0 when the line held printable characters only.
int PAR_line_raw(int ind, char* text, int* len);
// After a product that a blank line ended, before the next read: goes
// past the empty lines that follow but the last, each of which would start
// a product and end it at once; the next PAR_read reads the last, and the
// slot is left as reading them all would leave it. For readers that look
// for a line through runs of empty lines (a file of millions of them reads
// in one pass). 1 when lines were passed, else 0 (a pipe or the standard
// input, nothing to pass, the slot in another state, a trace on).
int PAR_skip_blank_products(int ind);
// Applies the end rules, then the skip rules, to `line` (which it cleans)
// and sets the slot's status to the end rule's value, 0 when none
// applies. Returns that value; for a line that ends nothing, 16 or 256
// when a skip rule lets it through, else 0.
unsigned long PAR_end(int ind, char* line);
int PAR_get_status(int ind);
int PAR_get_header(int ind, char* header);

// Slot access for the product printer.
// Copies the pending line into `line`. 1 when there was one, 0 when not.
int PAR_get_line(int ind, char* line);
// Replace the pending heading, pending line or status. 1; 0 when ind is
// not 0.
int PAR_set_header(int ind, const char* header);
int PAR_set_line(int ind, const char* line);
int PAR_set_status(int ind, int status);
// The next line of the file as it is, examined by no rule; the slot's
// position is where it begins. 1 read; at the end of the file the status
// is 4 and the result -1, or 0 after a one-second wait in mode "cont".
// -1 also when ind is -1 or the slot is closed.
int PAR_read_line(int ind, char* line);
// Starts a product afresh: line count and blank-line run 0, skip rules
// from the start. 1; 0 when ind is not 0.
int PAR_reset_counts(int ind);
// Reopens the product saved in mode "last" at its place, with its date,
// pending heading and pending line. 0 (the slot index); -1 when nothing
// was saved or its file cannot be opened.
int PAR_reopen_saved();

#endif
