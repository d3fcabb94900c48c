#pragma once
// The terminal tarvel-batch talks to: whether a standard stream is one, how
// wide it is, and whether it takes escape sequences (the progress line's
// "erase to the end of the line").

namespace tarvel::platform {

enum class Stream { Input, Output, Error };

// Readies the standard streams once, at start: a closed standard output
// becomes a failed write (no SIGPIPE); on Windows the console takes and
// gives UTF-8, output bytes pass unchanged (no CR added before LF), and
// escape sequences are switched on where the console has them.
void PrepareConsole();

bool IsTerminal(Stream stream);
// Columns of the terminal `stream` shows; 0 when it is none or not known.
int TerminalColumns(Stream stream);
// True when the terminal `stream` shows takes escape sequences.
bool TakesEscapes(Stream stream);

// Writes `text` to stderr at once, with nothing buffered or locked: for the
// last words of a process that quits from another thread.
void WriteToErrorAtOnce(const char* text);

// Ends the process at once with `status`, running no destructors.
[[noreturn]] void QuitProcess(int status);

}  // namespace tarvel::platform
