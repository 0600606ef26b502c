// Generated files and the Keil project. The files are assembled in memory from the source
// sections; the previews and the writer use the same assembly, so a written file always
// equals its preview. Writing is a separate, checked step (temporary file, then rename).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// 0 "func_def.h", 1 "main.c", 2 "interrupt.c", 3 "peripheral.c" (any letter case); -1 else.
int GeneratedFileKind(std::string_view name);
// The lines of a generated file as the sections hold them now, in the current file mode
// (B_isSingle); empty for a name that is no generated file.
std::vector<std::string> GeneratedFileLines(std::string_view name);
// The same lines, each followed by "\n": the file's exact content.
std::string GeneratedFileText(std::string_view name);

// The generated sources of the current file mode, in writing order: "func_def.h", "main.c"
// and, in multi-file mode, "interrupt.c" and "peripheral.c".
using GeneratedFiles = std::vector<std::pair<std::string, std::string>>;
GeneratedFiles BuildGeneratedFiles();

// The Keil project made from a template: the first line whose first token is "File" becomes
// the file list of the mode, later "File" lines are dropped, an "OutName" line names the
// project. Tokens are separated by blanks, tabs, '(' and ')'.
std::string RewriteKeilTemplate(std::string_view templ, std::string_view projectName, bool single);

// With warnings left from the last refresh, asks whether to go on. True to go on.
bool ConfirmWarnings();

// "Generate source file(s)": the warning gate, then GenerateProject.
void OnGenerateSource();
// "Call KEIL compiler": generate, then open the written project with the desktop.
void OnCallKeil();

// Asks for the Keil project's place, stores it in the device and writes the project and the
// sources. False when cancelled or when any file could not be written (then reported).
bool GenerateProject();

// Writes "<folder>/<name>.Uv2" from the device's template. False on failure; a missing
// template is reported here, other failures are left to the caller (`reason`: the system's).
bool WriteKeilProject(const std::string& folder, const std::string& name, std::string* reason = nullptr);
bool MakeKeilProject(const std::string& folder, const std::string& name, std::string* reason = nullptr);

// Copies "startup.a51" and the register header, then writes the generated sources into the
// folder. Returns the files that could not be written, each as "<name> : <system's reason>"
// (empty: all written).
std::vector<std::string> WriteProjectFiles(const std::string& folder);
// Copies a file of the current device's library folder into the folder. True when the file
// is there afterwards (a file is never copied onto itself); otherwise `reason` says why (the
// library file's path first when it could not be read).
bool CopyLibraryFile(std::string_view name, const std::string& folder, std::string* reason = nullptr);

// Everything GenerateProject writes, without the dialog: the Keil project and the project
// files. Returns the files that failed, as WriteProjectFiles does. Used by the compile check
// as well.
std::vector<std::string> WriteWholeProject(const std::string& folder, const std::string& name);
