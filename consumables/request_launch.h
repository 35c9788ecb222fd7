// Starting a program of the driver with a request file: the request text goes into a new
// parameter file (shared/param_file.h: "Q_S" name in the user's temporary folder, UTF-16LE with a
// terminating zero), and the program is started as the program to run, its path quoted, with the
// command line "<program>" /FU "<file>". The started program owns the file and deletes it.
#pragma once
#include <string>

namespace pm {

class CTraceScope;

// Writes strText to a new request file and starts strProgram with it. False (and a trace line)
// when the file cannot be written or the program cannot be started; the file is deleted again
// then. The program's handles are closed at once.
bool LaunchWithRequestFile(const std::wstring& strProgram, const std::wstring& strText, CTraceScope& trace);

}  // namespace pm
