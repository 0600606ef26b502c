// Project files (".QGX": the magic line and the device line) and the operations that make a
// project the open one. A project is "<name>.QGX" plus its working data file "<name>.QGW" in
// the project folder.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kProjectMagic = "Yvor-ZRG-Tolq";

struct ProjectHeader {
  std::string deviceName;
  std::string packageName;
  int pinCount = 0;
};

// The two lines of a project file for a device line.
std::string ProjectFileText(const ProjectHeader& h);
// True when the text has the magic (exact letter case) and a complete device line, both
// ended by a line end.
bool ParseProjectHeader(std::string_view text, ProjectHeader& out);
bool ReadProjectHeader(const std::string& path, ProjectHeader& out);

// A project name without a final ".QGX" or ".QGW" (any letter case).
std::string StripProjectExtension(std::string_view name);
// The path of a project's file in the project folder; empty when the name cannot be a file name.
std::string ProjectPath(std::string_view name, std::string_view extension);

// The listed project file a new project's name stands for, in any letter case (the name as
// typed preferred); empty when none.
std::string ListedProjectNamed(std::string_view name);
// Why a name cannot be a new project's, for the engineer; empty when it can.
std::string ProjectNameProblem(std::string_view name);
// 0 go on; -1 overwrite refused; -2 the project folder cannot be made (reported with the
// system's reason); -3 the name is not one plain path component, holds a control character, or
// is too long for the folder.
int PrepareNewProject(std::string_view name);
// Starts an existing project by its file name (extension included). True when started;
// otherwise the reason was shown and the project that was open (if any) stays open.
bool OpenProject(std::string_view fileName);
// Makes the project the open one with the device at `device` of the device table (the current
// device when not given): project file written for that device, then device and paths set
// together (currentProject), after every message the start shows. An existing project is named
// by its listed file and keeps its letter case. A new project whose file cannot be written does
// not start (reported; false, nothing changed). A new project starts at the device's defaults:
// the working data file it replaces (of a project the engineer agreed to overwrite, or one
// without project file) is kept beside it.
bool StartProject(std::string_view name, bool isNew, int device);
bool StartProject(std::string_view name, bool isNew);
// How many times a project was started: a project started anew never keeps the settings the
// device object held, even under the same name.
int ProjectStarts();
// True when the file name (extension included) names the open project.
bool IsOpenProject(std::string_view fileName);
// Deletes both files of the project named by a file name (extension included). False when it
// is the open project (reported).
bool DeleteProject(std::string_view fileName);

class CDev_Parent;
// After the open project's working data file was loaded: a file that could not be read, or
// was read only in part, is reported.
void ReportProjectLoad(const CDev_Parent& device);
// Writes the open project's working data file. Empty when it was written (or there is nothing
// to write); otherwise what to tell the engineer: the file and the system's reason.
std::string SaveOpenProject();

struct ProjectFileInfo {
  std::string fileName;  // with its extension
  std::time_t written = 0;
};
// The project files of the project folder, newest first; equal times keep name order.
std::vector<ProjectFileInfo> ListProjects();
// "Date = %d.%d.%d (%02d:%02d)" in local time.
std::string ProjectDateText(std::time_t t);
