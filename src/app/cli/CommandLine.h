#pragma once

#include <QStringList>

namespace orvanta::cli {

// Reads the whole command line (the program's name first), runs the command
// it names and returns the process's exit status: 0 for help and version,
// 2 for a command line that cannot be carried out, else the command's own.
int runCommandLine(const QStringList& arguments);

}  // namespace orvanta::cli
