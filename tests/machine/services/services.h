// The package's three background services on a simulated machine, played by the package_service
// fixture and registered with the system's own sc, as the package's installer would.
//   kPackageServiceNames               "Pellorin", "Tarveqmodsvc", "Tarveqportsvc"
//   PackageServiceImageName(name)      name + ".exe", the image the service runs
//   InstallPackageServices(exe, dir[, problem])
//                                      copies the fixture program (exe, a Windows path) into dir
//                                      under the three image names and runs
//                                      `sc create <name> binPath= "<dir>\<name>.exe"` for each;
//                                      true when all three are registered, else *problem says
//                                      which step failed and how
//   StartPackageServices([problem])    StartService for each, then waits (at most a minute)
//                                      until each runs with its image; true when all three run,
//                                      else *problem says which did not and how
//   ServiceExists(name)                the service manager still knows the service
//   ServiceIsRunning(name)             its state is SERVICE_RUNNING
//   RunSystemTool(name, commandLine)   runs a system tool hidden through the harness's door, its
//                                      output kept, and waits at most kSystemToolBoundMs
#pragma once
#include <string>

#include "child_process.h"

extern const char* const kPackageServiceNames[3];

std::string PackageServiceImageName(const std::string& serviceName);
bool InstallPackageServices(const std::string& serviceExe, const std::string& imageDir,
                            std::string* problem = nullptr);
bool StartPackageServices(std::string* problem = nullptr);
bool ServiceExists(const std::string& name);
bool ServiceIsRunning(const std::string& name);
// A healthy tool ends within a second; through qemu on a loaded machine it can take many.
constexpr DWORD kSystemToolBoundMs = 60000;
ChildProcess RunSystemTool(const std::string& name, const std::string& commandLine);
