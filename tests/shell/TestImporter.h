#pragma once
// The import entry of the shell's tests and of the Windows module: it reads no file, records the
// path it received and how often it ran, and with `triangle` set hands back a scene of one
// triangle built in code, else nothing.

#include <string>

namespace testImporter {
extern std::u16string importedPath;
extern int calls;
extern bool triangle;
}  // namespace testImporter
