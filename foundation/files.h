// File paths, tests and opening: joining directories and names, "~"
// expansion, standard-stream names, directory creation, file kinds by magic
// and the output-file decision; the one opener that runs a command.
#ifndef ZOR_FILES_H
#define ZOR_FILES_H

#include <cstdio>
#include <memory>

// File names hold at most 159 characters (buffers of 160).
#define FILE_NAME_LEN 160

// Kinds returned by FILE_type.
#define FILE_KIND_SFC 11
#define FILE_KIND_UPA 12
#define FILE_KIND_RAW 5
#define FILE_KIND_GRID 6
#define FILE_KIND_META 8
#define FILE_KIND_IMG 9

int FILE_fullpath(const char* filename);
// 1 when text names an existing file, as it stands or without a "#date"
// after its first character ("lax.txt#2020051800"): such a name is that
// file whatever it begins with, never a current-time or latest-file text.
int FILE_names_file(const char* text);
// Says that a name is longer than FILE_NAME_LEN - 1 characters and is not
// made: each name once, and after ten names no more.
void FILE_tell_too_long(const char* name);
// Writes the joined name into filename (160 bytes); returns filename, or
// NULL (filename emptied) when the result would not fit.
char* FILE_add_path(const char* path, const char* file, char* filename);
int FILE_add_path_delim(char* path);
// FILE_add_path for a name that a naming convention made: a name that
// already begins with the directory `path` (the template's own directory
// code put it there) is taken as it stands, not joined a second time.
char* FILE_add_path_once(const char* path, const char* file, char* filename);
// "~" expansion into filename (160 bytes); returns 0, or -1 (filename
// emptied) when the result would not fit.
int FILE_add_user_path(const char* file, char* filename);
int FILE_is_stdio(const char* file);
int FILE_exist(const char* file);
int FILE_is_dir(const char* file);
int FILE_is_file(const char* file);
int FILE_is_fifo(const char* file);
int FILE_is_device(const char* file);
long FILE_size(const char* file);
long FILE_modtime(const char* file);
int FILE_delete(const char* file);
int FILE_make_dir(const char* dir, int flag);
int ZOR_share(int mode);
// Opens a file, or "-" (and the other standard-stream names) as the
// standard input or output. A name beginning with "|" is never run: it is
// refused with a message and NULL (errno EPERM). A FIFO waits at most 10 s
// for a program at its other end (the wait told after a second): one that
// no program writes to (reading) or reads (writing) within it gives NULL
// with errno ETIMEDOUT, for reading after a message naming it.
FILE* FILE_open(const char* file, const char* access);
// Why an open failed with errno `err`, in words that follow the name: the
// system's text, or for a FIFO that FILE_open gave up on, what it waited
// for.
const char* FILE_why(int err);
// Why a stream opened for reading cannot serve as a lookup file (a colour
// table, font, font list, map file, station list, region, city or symbol
// file), in words that follow its name: "is a directory", "is a device,
// not a file", "is empty", or "cannot be read: " and what its first read
// says; NULL when it holds something to read. Reads at most one byte, and
// puts it back.
const char* FILE_lookup_fault(FILE* f);
// Runs "|command" (the text after the "|") through the shell and returns a
// pipe reading its output (access "r") or writing its input (any other
// access), or NULL; NULL too for a name that does not begin with "|". The
// only function that runs a command: it serves the device's output and the
// bulletin file named on the command line, nothing else. A pipe opened for
// writing is ended with FILE_close_out, one for reading with
// FILE_close_command.
FILE* FILE_open_command(const char* file, const char* access);
// Closes a pipe of FILE_open_command and waits for the command: its exit
// status, 128 + the signal that ended it, or -1 when it cannot be waited
// for.
int FILE_close_command(FILE* f);
// FILE_open for an output that is written whole or not at all. Written
// anew ("w", "wb"), a regular file or a new name is written under a
// temporary name in its own folder (through a symbolic link, existing or
// not: in the folder of the file it leads to, and the link stays) and
// FILE_close_out renames it onto its name once everything written reached
// it; a write that fails, a run that ends first or one that a signal ends
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ, SIGUSR1, SIGUSR2,
// SIGALRM) removes it, and what the name held before stays as it was. An
// append ("a") is cut back to its size before on failure. A device, FIFO,
// socket, standard stream or a command is written directly and never
// removed. Where no file can be made beside it, the output is refused and
// a file there is not touched; so is a file that another output of the
// run, still open, writes (errno EBUSY). The first output begun sets the
// handlers of those signals (one the run ignores or handles itself keeps
// that): they undo this process's unfinished outputs, say so on standard
// error, and end the run by the signal.
FILE* FILE_open_out(const char* file, const char* access);
// The name under which a library that writes a file by its name (netCDF)
// writes the output `file`, as FILE_open_out would: a new temporary file
// in the output's folder, or in the temporary folder for a device or FIFO;
// the name (at most size - 1 characters) goes into write_name. Returns
// the output's slot for FILE_stage_end, or -1 (errno set) when no such
// file can be made.
int FILE_stage(const char* file, char* write_name, int size);
// Ends the output of FILE_stage: once written whole (`ok`) the temporary
// file is renamed onto the output (copied into a device or FIFO); else it
// is removed. 0, or -1 after the message "who: Unable to write NAME: WHY"
// (`reason` for a write that was not `ok`; none when `who` is NULL) and
// the failure kept for the exit status.
int FILE_stage_end(int slot, int ok, const char* who, const char* reason);
// FILE_open_out for writing an output (access "w", "wb", "a" ...); when it
// fails (a name beginning with "|" among others), the message "who: Unable to create NAME: REASON" and the failure
// kept for the program's exit status (ZOR_set_status).
FILE* FILE_create(const char* file, const char* access, const char* who);
// Ends a stream that FILE_open or FILE_open_command opened for writing: a
// file is closed, a command's pipe closed and the command waited for, the
// standard output flushed. Returns 0 when everything written reached its end (the command
// ended with status 0) and `ok` is set (0: the writer itself knows the
// output is incomplete). Otherwise -1 after the message "who: Unable to
// write NAME: REASON", the failure kept for the program's exit status, and
// no file left that looks whole: a file the stream created or emptied is
// removed, one it appended to is cut back to its size before.
int FILE_close_out(FILE* f, const char* who, int ok);
// 1 for a stream that FILE_open or FILE_open_command opened for writing
// and that FILE_close_out has not ended yet.
int FILE_is_out(FILE* f);
// The run failed on its input (a file it was to draw or copy from could
// not be read): each output file open now or begun later is ended as
// incomplete (FILE_close_out, FILE_stage_end), `why` told as the reason,
// and what its name held stays. A device, FIFO, command or standard
// stream is written as before. For a tool, whose one run fails.
void FILE_input_failed(const char* why);

// ---- the standard output ----
// The standard output is an output like any file: every program and tool
// checks that what it wrote reached it.
// Tells "who: Unable to write the standard output: WHY" (the text of errno
// `err`) and keeps the output status for the program's end; returns -1.
// The one message of a standard output that failed.
int FILE_stdout_failed(const char* who, int err);
// Flushes the standard output, and closes it with `close`; 0 when every
// byte written to it reached it, else -1 after FILE_stdout_failed.
int FILE_check_stdout(const char* who, int close);
// Makes the program's end check and close its standard output
// (FILE_check_stdout): a failure ends it with the output status, or the
// failure status kept before. Set once, by the start-up of every program
// and tool (ZOR_init).
void FILE_guard_stdout();

// One output file written by one function: opened with FILE_create and
// ended with finish(); a file left unfinished (the writer gave up on it)
// is ended as incomplete by FILE_close_out when the object goes.
class FILE_output {
   public:
    FILE_output(const char* file, const char* access, const char* who)
        : f_(FILE_create(file, access, who)), who_(who) {}
    ~FILE_output() {
        if (f_ != nullptr) FILE_close_out(f_, who_, 0);
    }
    FILE_output(const FILE_output&) = delete;
    FILE_output& operator=(const FILE_output&) = delete;
    FILE* get() const { return f_; }
    // Ends the file; true when everything written reached it and `ok`.
    bool finish(bool ok = true) {
        FILE* f = f_;
        f_ = nullptr;
        return f != nullptr && FILE_close_out(f, who_, ok ? 1 : 0) == 0;
    }

   private:
    FILE* f_;
    const char* who_;
};
int FILE_type(const char* filename);
// What becomes of an output file that exists: 1 write it anew (also for a
// file that does not exist, or one this run wrote itself), 2 append, 3
// keep it; the policy of flag 15, else batch mode keeps it, else the
// question `flag` chooses (0: none asked).
int FILE_overwrite(const char* filename, int flag);
// Notes that this run has written the output file `filename` (made or
// replaced it), as it stands once written: the run's own file is never
// taken for one that was there before it.
void FILE_note_written(const char* filename);
// 1 when `filename` names a file this run has written, as the run left
// it, else 0.
int FILE_written(const char* filename);

// ---- naming conventions, matching and selection ----
// One current naming convention (file-name template, header template,
// minimum size, extension), one current file name and the date it encodes,
// and the file time override, shared by the whole process. Name buffers
// passed in or out hold FILE_NAME_LEN bytes; expanded names are cut (with a
// warning) at FILE_NAME_LEN - 1 characters.
struct Date;

// Template keys hold at most 29 characters (buffers of 30).
#define FILE_KEY_LEN 30
// FILE_get_name_conv writes at most this many bytes.
#define FILE_NAME_CONV_LEN (2 * FILE_NAME_LEN + 16)
// FILE_get_ext_info: at most 39 characters.
#define FILE_EXT_INFO_LEN 40

// Naming conventions and templates.
int FILE_set_name(const char* type);
// 1 when resource `name` names a directory that file names are joined to
// and that templates expand (con_path, data_path, file_path, raw_path,
// grid_path, watch_path, image_path, text_path, model_path, sat_path).
int FILE_is_path_resource(const char* name);
int FILE_set_date(Date* datim, char* out_file);
int FILE_hdr_set_date(Date* datim, char* out_file);
int FILE_set_date_off(Date* datim, int offset, char* out_file);
int FILE_get_offset();
int FILE_set_filename(const char* str);
char* FILE_get_filename(char* str);
int FILE_set_name_conv(const char* str);
int FILE_get_name_conv(char* str);
int FILE_save_name_conv();
int FILE_restore_name_conv();
int FILE_set_late_off(int val);
int FILE_get_late_off();
int FILE_set_min_size(int val);
int FILE_get_min_size();
int FILE_set_time(Date* datim);
int FILE_get_time(Date* datim);
int FILE_reset_time();
// A text given for the file time override that makes no date ("-ho 36", a
// name's "#2026113124") is refused with a message and kept here: the text,
// or NULL while none was refused. FILE_reset_time forgets it.
int FILE_refuse_time(const char* text);
const char* FILE_time_refused();
// The date suffix ("#2026121006") of the last file spec that set the file
// time override, "" when none did.
const char* FILE_time_suffix();
int FILE_set_key(char key, const char* str);
int FILE_get_key(char key, char* str);
int FILE_set_type(int type);
char* FILE_get_ext_info();
int FILE_set_ext_info(const char* str);

// Matching file specs and listing data files.
int FILE_set_file(const char* file, char* out_file);
int FILE_list_file();
int FILE_extract_extra_info(char* file);

// Current and latest files, file sequences.
long FILE_set_current(const char* cur, char* filename);
int FILE_get_date(Date* date);
int FILE_set_def_hours(int hour);
int FILE_num_hour();
int FILE_get_skip();
int FILE_first(Date* datim);
int FILE_get_next(char* file);
int FILE_next_file(char* file);
int FILE_prev_file(char* file);
int FILE_get_num_file();
int FILE_get_nsecs();
int FILE_set_nsecs(int val);
int FILE_get_num_hour();
int FILE_print_first_date(const char* str);

// Input file selection.
int FILE_get_file(const char* prompt, char* outfile);
int FILE_get_file_only(const char* prompt, char* outfile);

// A naming convention held as a value. It starts as a copy of the module's
// state (keys, file time override, extension, current name) with the
// convention of `type` selected as FILE_set_name selects it (NULL: the
// current convention as it stands); its ":K=value" suffixes set keys of this
// value only. Its operations are those of the
// same FILE_* names, on the value: naming a file through it never changes
// the module's current convention, name, date or keys.
namespace zor_files {
struct NameState;
}
class FILE_namer {
   public:
    explicit FILE_namer(const char* type);
    ~FILE_namer();
    FILE_namer(const FILE_namer&) = delete;
    FILE_namer& operator=(const FILE_namer&) = delete;

    int set_date(const Date* datim, char* out_file);      // as FILE_set_date
    int hdr_set_date(const Date* datim, char* out_file);  // as FILE_hdr_set_date
    int set_filename(const char* str);                    // as FILE_set_filename
    int set_file(const char* file, char* out_file);       // as FILE_set_file
    long set_current(const char* cur, char* filename);    // as FILE_set_current
    const char* get_filename() const;                     // as FILE_get_filename
    void get_date(Date* date) const;                      // as FILE_get_date
    // The date of the last name made or matched becomes the module's file
    // date (FILE_get_date): for a caller that opens the file so named as
    // the current data file.
    void make_date_current() const;

   private:
    std::unique_ptr<zor_files::NameState> s_;
};

// The name of the file of naming convention `type` (NULL: the current one)
// for datim (NULL: the module's file date) in out_file (FILE_NAME_LEN bytes), as FILE_set_name
// then FILE_set_date would give it, without changing the module's current
// convention, name, date or keys. Returns what FILE_set_date returns.
// FILE_set_date, FILE_expand and FILE_namer::set_date return -1, with
// out_file empty, when the name would be longer than FILE_NAME_LEN - 1
// characters: such a name is refused whole, never cut (an empty name is
// the standard stream, so a caller must not open it).
int FILE_expand(const char* type, const Date* datim, char* out_file);
// ---- end naming conventions, matching and selection ----

#endif
