#pragma once
// Loading shared libraries that ship next to the plug-in.

#include <string>

namespace platform {

// Opens fileName from the folder of the module that holds addressInModule
// (symbols resolved now, kept local). Returns nullptr on failure and, when
// error is given, the loader's message.
void* loadLibraryBeside(const void* addressInModule, const std::string& fileName, std::string* error);

// Address of a symbol in a handle from loadLibraryBeside, or nullptr.
void* findSymbol(void* handle, const char* name);

// Closes a handle; nullptr is ignored.
void closeLibrary(void* handle);

}  // namespace platform
