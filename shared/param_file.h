// Parameter files: temporary UTF-16LE text files (no byte-order mark) through which a program
// hands a started program its switches (shared/command_line.h), naming only the file on the
// command line ("/FU").
//
// A parameter file is made with a unique name ("Q_S" + hexadecimal digits + ".tmp") in the user's
// temporary folder, and deleted by the program that reads it. Deleting goes through
// DeleteParamFile alone, which deletes nothing but a file of that form in that folder, so that a
// planted name (on a command line, in a Run entry) cannot make a reader delete another file.
#pragma once
#include <string>

#include "shared/command_line.h"

namespace pm {

// The user's temporary folder with its trailing separator; ".\" when it cannot be determined.
std::wstring ParamFileFolder();

// Writes strText into a new parameter file, as UTF-16LE without byte-order mark, followed by a
// zero character when bWithZero; the file carries the temporary attribute. strPath receives the
// full path. False (nothing left behind) when no file could be made or written.
bool WriteParamFileText(const std::wstring& strText, bool bWithZero, std::wstring& strPath);

// Writes strText into a new parameter file (with its zero character) and starts strProgram with
// the command line "<program>" /FU "<file>": the program is named to the platform as the program
// to run, so nothing in its path or the file's is read as a switch. The file belongs to the
// started program; when the start fails it is deleted. strCommand receives the command line,
// *pnError (may be null) the platform's error of a failed start. False when no file could be made
// or the program not started.
bool StartWithParamFile(const std::wstring& strProgram, const std::wstring& strText, std::wstring& strCommand,
                        unsigned long* pnError = nullptr);

// A parameter file with the switches of a command-line record (one per started program).
class CParamFile {
public:
    CCommandRecord& Record() { return m_record; }
    // Stores printer, port and model ID in the record and writes every set switch of it, values
    // with their lengths. False when no file could be made or written (nothing is left behind).
    bool CreateParamFile(const std::wstring& strPrinterName, const std::wstring& strPortName,
                         const std::wstring& strModelId);
    const std::wstring& Folder() const { return m_strFolder; }      // with its trailing separator
    const std::wstring& FileName() const { return m_strFileName; }  // without the folder
    std::wstring FullPath() const { return m_strFolder + m_strFileName; }

private:
    CCommandRecord m_record;
    std::wstring m_strFolder;
    std::wstring m_strFileName;
};

// Deletes a parameter file named as given (a full path, or a name relative to the current
// folder) or, when no such file can be opened, the file of that name in the temporary folder.
// Only a file directly in the temporary folder whose name has the form of a parameter file is
// deleted. True when a file was deleted.
bool DeleteParamFile(const std::wstring& strFileName);

// Reads a parameter file named as given or, failing that, in the temporary folder: its text up
// to the first zero character. strFoundPath receives the path that was read. False when neither
// can be read, or the file is larger than a parameter file can be (64 KiB).
bool ReadParamFile(const std::wstring& strFileName, std::wstring& strText, std::wstring& strFoundPath);

// Applies a command text to the record with its parameter-file indirection: after the switches
// of the text, a parameter file named by a "/FU" of that text is read and its text applied the
// same way; the file is then deleted unless the record says the start came from a Run entry
// (m_IconFrom). A file that cannot be read is deleted (when there is one) and ends the parsing.
// Files naming further files are followed up to a depth of four. m_szParamFile keeps the
// parameter file named by the outermost text.
void ParseCommandText(CCommandRecord& record, const std::wstring& strText);

}  // namespace pm
